#!/usr/bin/env bash
# Runs the built pelune-invoke against a temporary data directory and checks its exit codes,
# stdout and stderr: 0 with the answer, 1 with a body's error, 2 with a refusal.
set -uo pipefail
invoke=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS
failures=0

# expect CODE STDOUT STDERR_SUBSTRING -- ARGS...: STDOUT is matched whole, stderr by substring.
expect() {
  local code=$1 want_out=$2 want_err=$3
  shift 4
  local out err rc
  out=$("$invoke" "$@" 2>"$tmp/err"); rc=$?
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
expect 0 null "" -- hide_panel
expect 0 null "" -- set_session_active '{"active":true}'
expect 0 null "" -- resize_panel '{"width":400,"height":640.5,"extra":[]}'
expect 0 null "" -- cancel_snooze '{}'
snapshot='{"score":100,"interval_min":105,"label":"calm",'\
'"contextual_message":"A clean start. Settle into the breath.","in_meeting":false,'\
'"current_app":null,"continuous_screen_min":0,"cumulative_meeting_min_today":0,"after_hours":false}'
expect 0 "$snapshot" "" -- get_situational_snapshot
expect 0 null "" -- snooze_for_minutes '{"minutes":5}'
expect 0 null "" -- request_notification_permission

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
expect 2 "" "usage" --
expect 2 "" "usage" -- hide_panel '{}' extra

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
