#!/usr/bin/env bash
# Runs the built pelune-invoke against a temporary data directory, with no Pelune running, and
# checks its exit codes, stdout and stderr: 0 with the answer, 1 with a body's error or for a
# command that needs the running program, 2 with a refusal; and its usage.
set -uo pipefail
invoke=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
# No session bus at all (a private one is tried further down).
unset DBUS_SESSION_BUS_ADDRESS
failures=0
runner=()  # what pelune-invoke runs under

# expect CODE STDOUT STDERR_SUBSTRING -- ARGS...: STDOUT is matched whole, stderr by substring.
expect() {
  local code=$1 want_out=$2 want_err=$3
  shift 4
  local out err rc
  out=$("${runner[@]}" "$invoke" "$@" 2>"$tmp/err"); rc=$?
  err=$(<"$tmp/err")
  if [[ $rc != "$code" || $out != "$want_out" || $err != *"$want_err"* ]]; then
    echo "FAIL: pelune-invoke $* -> exit $rc, stdout '$out', stderr '$err'" \
      "(wanted exit $code, stdout '$want_out', stderr containing '$want_err')"
    failures=$((failures + 1))
  fi
  if [[ $code == 2 && $(wc -l <"$tmp/err") != 1 ]]; then
    echo "FAIL: pelune-invoke $* -> refusal is not one line: '$err'"
    failures=$((failures + 1))
  fi
}

# Answers.
expect 0 false "" -- is_onboarded
expect 0 null "" -- mark_onboarded '{"ignored":true}'
expect 0 true "" -- is_onboarded
expect 0 true "" -- claim_first_open_today
expect 0 false "" -- claim_first_open_today
expect 0 null "" -- analytics_consent_status
expect 0 '{"completed":0,"total":0}' "" -- get_session_stats
session='{"sessionId":"a","startedAt":"b","techniqueName":"c","techniqueKind":"d",'\
'"intendedDurationSec":60,"actualDurationSec":58,"completed":true}'
expect 0 null "" -- record_session "$session"
expect 0 '{"completed":1,"total":1}' "" -- get_session_stats
expect 0 16 "" -- submit_pss4 '{"answers":[4,0,0,4]}'

# What only the running program can do: refused with nothing written.
files() { (cd "$XDG_DATA_HOME/com.pelune.breathing" && sha256sum -- * 2>/dev/null); }
running_only() {
  local before
  before=$(files)
  expect 1 "" "Pelune is not running" -- hide_panel
  expect 1 "" "Pelune is not running" -- set_session_active '{"active":true}'
  expect 1 "" "Pelune is not running" -- resize_panel '{"width":400,"height":640.5,"extra":[]}'
  expect 1 "" "Pelune is not running" -- cancel_snooze '{}'
  expect 1 "" "Pelune is not running" -- get_situational_snapshot
  expect 1 "" "Pelune is not running" -- snooze_for_minutes '{"minutes":60}'
  expect 1 "" "Pelune is not running" -- request_notification_permission
  expect 1 "" "Pelune is not running" -- is_panel_above_tray
  if [[ $(files) != "$before" ]]; then
    echo "FAIL: a command for the running program changed the data folder${runner:+ (${runner[*]})}"
    failures=$((failures + 1))
  fi
}
running_only

# Refusals.
expect 2 "" "Hide_panel" -- Hide_panel
expect 2 "" "hide_panel " -- "hide_panel "
expect 2 "" "not valid JSON" -- hide_panel '{"active":'
expect 2 "" "JSON object" -- hide_panel '[1]'
expect 2 "" "JSON object" -- hide_panel '"x"'
expect 2 "" "\`active\`" -- set_session_active
expect 2 "" "\`active\`" -- set_session_active '{"active":1}'
expect 2 "" "\`minutes\`" -- snooze_for_minutes '{"minutes":30.0}'
expect 2 "" "\`actualDurationSec\`" -- record_session "${session/58/12.5}"
expect 0 '{"completed":1,"total":1}' "" -- get_session_stats
expect 2 "" "usage" -- hide_panel '{}' extra

# Arguments over a limit are refused before anything is parsed or sent; just within, accepted.
# sized BYTES: log_event's arguments, BYTES long. nested LEVELS: with LEVELS levels in all.
sized() { local head='{"eventType":"big","meta":"' tail='"}'; printf '%s%*s%s' "$head" \
  $(($1 - ${#head} - ${#tail})) '' "$tail" | tr ' ' a; }
nested() { printf '{"eventType":"deep","meta":%s%s}' "$(printf '[%.0s' $(seq 2 "$1"))" \
  "$(printf ']%.0s' $(seq 2 "$1"))"; }
events() { wc -l <"$XDG_DATA_HOME/com.pelune.breathing/events.jsonl" 2>/dev/null || echo 0; }
logged=$(events)
expect 2 "" "ARGS_JSON is larger than the limit of 64 KiB" -- log_event "$(sized 65537)"
expect 2 "" "ARGS_JSON is larger than the limit of 64 KiB" -- log_event "$(nested 60000)"
expect 2 "" "ARGS_JSON is nested deeper than the limit of 64 levels" -- log_event "$(nested 65)"
expect 2 "" "nested deeper" -- hide_panel "$(printf '[%.0s' $(seq 65))"
if [[ $(events) != "$logged" ]]; then
  echo "FAIL: arguments over a limit wrote an event"
  failures=$((failures + 1))
fi
expect 0 null "" -- log_event "$(sized 65536)"
expect 0 null "" -- log_event "$(nested 64)"
if [[ $(events) != $((logged + 2)) ]]; then
  echo "FAIL: arguments just within the limits were not all logged"
  failures=$((failures + 1))
fi

# The usage: every command of the bridge once, with its arguments and where it runs.
help=$("$invoke" --help 2>"$tmp/err"); rc=$?
listed=$(grep -cE '^  [a-z][a-z_0-9]*  \[' <<<"$help")
if [[ $rc != 0 || -s $tmp/err || $listed == 0 ]]; then
  echo "FAIL: pelune-invoke --help -> exit $rc, $listed commands listed"
  failures=$((failures + 1))
fi
# Every command listed is one that pelune-invoke takes, and runs where the usage says: one with a
# required argument is refused for its own missing key (never as an unknown name), one without
# runs here against a data folder of its own, or says that it needs the running Pelune.
name="" tag="" required=""
check_listed() {
  [[ -z $name ]] && return
  local code want
  if [[ -n $required ]]; then
    code=2 want="invalid args \`$required\` for command \`$name\`: missing required key"
  elif [[ $tag == "[data folder]" ]]; then
    code=0 want=""
  else
    code=1 want="Pelune is not running"
  fi
  local got
  XDG_DATA_HOME=$tmp/each/$name "$invoke" "$name" '{}' >/dev/null 2>"$tmp/err"; got=$?
  if [[ $got != "$code" || $(<"$tmp/err") != *"$want"* ]]; then
    echo "FAIL: listed command $name $tag -> exit $got, stderr '$(<"$tmp/err")'" \
      "(wanted exit $code, stderr containing '$want')"
    failures=$((failures + 1))
  fi
}
while IFS= read -r line; do
  if [[ $line =~ ^\ \ ([a-z][a-z_0-9]*)\ \ (\[.*\])$ ]]; then
    check_listed
    name=${BASH_REMATCH[1]} tag=${BASH_REMATCH[2]} required=""
  elif [[ -n $name && -z $required && $line =~ ^\ {6}\"([A-Za-z]+)\": && $line != *"(may be left out)" ]]; then
    required=${BASH_REMATCH[1]}
  elif [[ ! $line =~ ^\ {6} ]]; then
    check_listed
    name=""
  fi
done <<<"$help"
check_listed
for want in '  get_session_stats  [data folder]' '  snooze_for_minutes  [running Pelune only]' \
  '      "minutes": an unsigned integer' '      "answers": a list of integers from 0 to 255' \
  '      "meta": any JSON value (may be left out)'; do
  if ! grep -qxF -- "$want" <<<"$help"; then
    echo "FAIL: pelune-invoke --help lacks the line '$want'"
    failures=$((failures + 1))
  fi
done
for want in '"Pelune is not running"' '  2  the call was refused'; do
  if ! grep -qF -- "$want" <<<"$help"; then
    echo "FAIL: pelune-invoke --help does not say '$want'"
    failures=$((failures + 1))
  fi
done
# Without arguments the same usage goes to standard error.
out=$("$invoke" 2>"$tmp/err"); rc=$?
if [[ $rc != 2 || -n $out || $(<"$tmp/err") != "$help" ]]; then
  echo "FAIL: pelune-invoke without arguments -> exit $rc, stdout '$out'"
  failures=$((failures + 1))
fi

# A session bus on which no Pelune runs: the same as no bus.
if command -v dbus-run-session >/dev/null; then
  # The tests' own bus, which can start nothing of the machine's.
  runner=(dbus-run-session --config-file="$(dirname "$0")/../support/session_bus.conf" --)
  expect 0 '{"completed":1,"total":1}' "" -- get_session_stats
  running_only
  runner=()
fi

# A session bus that cannot be used is an error that says so, never a write here: a malformed
# address, and a socket that takes the connection and never speaks (within the client's time
# limit of 5 s to connect).
changes_nothing() {  # CODE STDERR_SUBSTRING -- ARGS...
  local before
  before=$(files)
  expect "$@"
  if [[ $(files) != "$before" ]]; then
    echo "FAIL: pelune-invoke ${*:4} changed the data folder (${runner[*]})"
    failures=$((failures + 1))
  fi
}
runner=(env DBUS_SESSION_BUS_ADDRESS=unix:path)
changes_nothing 1 "" 'the session bus address "unix:path" is malformed' -- mark_onboarded
changes_nothing 1 "" "is malformed" -- hide_panel
python3 - "$tmp/silent" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(8)
held = []
while True:
    held.append(server.accept()[0])
PY
silent=$!
for _ in $(seq 100); do [[ -S $tmp/silent ]] && break; sleep 0.1; done
runner=(env DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/silent)
changes_nothing 1 "" "did not answer within 5 s; nothing was sent" -- set_analytics_consent \
  '{"granted":true}'
kill $silent
# A stale address: no bus, so no Pelune on it, and nobody holds the folder.
runner=(env DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/gone)
expect 0 '{"completed":1,"total":1}' "" -- get_session_stats
# A Pelune that holds the folder but cannot be reached here (flock stands in for it): nothing is
# written, and the message says why.
runner=(flock --exclusive "$XDG_DATA_HOME/com.pelune.breathing/pelune.lock" env)
changes_nothing 1 "" "Pelune is running but cannot be reached on this session bus; nothing was" \
  -- mark_onboarded
changes_nothing 1 "" "cannot be reached" -- get_session_stats
changes_nothing 1 "" "cannot be reached" -- snooze_for_minutes '{"minutes":5}'
runner=()

# A body error: the data directory cannot be created under a regular file.
touch "$tmp/file"
XDG_DATA_HOME=$tmp/file/data HOME=$tmp/file expect 1 "" "Could not resolve config directory" -- \
  mark_onboarded
XDG_DATA_HOME=$tmp/file/data HOME=$tmp/file expect 1 "" "Could not resolve sessions path" -- \
  record_session "$session"
XDG_DATA_HOME=$tmp/file/data HOME=$tmp/file expect 1 "" "PSS-4 requires exactly 4 answers" -- \
  submit_pss4 '{"answers":[]}'

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "pelune-invoke exit codes: all passed"
