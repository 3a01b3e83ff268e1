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

# The usage: every command of the bridge once, with its arguments and where it runs.
help=$("$invoke" --help 2>"$tmp/err"); rc=$?
commands=(is_onboarded mark_onboarded claim_first_open_today hide_panel resize_panel
  set_session_active is_panel_above_tray record_session get_session_stats log_event submit_pss4 dismiss_pss4
  pss4_history should_show_pss4 set_analytics_consent analytics_consent_status
  get_situational_snapshot request_notification_permission snooze_for_minutes cancel_snooze)
listed=$(grep -oE '^  [a-z][a-z_0-9]*' <<<"$help" | tr -d ' ' | sort)
if [[ $rc != 0 || -s $tmp/err || $listed != "$(printf '%s\n' "${commands[@]}" | sort)" ]]; then
  echo "FAIL: pelune-invoke --help -> exit $rc, commands listed: $(echo $listed)"
  failures=$((failures + 1))
fi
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
  runner=(dbus-run-session --)
  expect 0 '{"completed":1,"total":1}' "" -- get_session_stats
  running_only
  runner=()
fi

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
