#!/usr/bin/env bash
# A full disk and a read-only data folder, on a small tmpfs in a private mount namespace:
# every write command fails with the system's error text, nothing crashes, and no file is left
# half-written. Usage: unshare -m --propagation private disk_faults.sh PELUNE_INVOKE
set -uo pipefail
invoke="$1"
root=$(mktemp -d)
trap 'umount "$root" 2>/dev/null; rmdir "$root"' EXIT
mount -t tmpfs -o size=64k,mode=0700 tmpfs "$root" || { echo "cannot mount a tmpfs"; exit 1; }
export XDG_DATA_HOME="$root" HOME="$root" XDG_RUNTIME_DIR="$root"
# No session bus: a Pelune running in the caller's session would answer from its own data folder.
unset DBUS_SESSION_BUS_ADDRESS
data="$root/com.pelune.breathing"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# call NAME ARGS EXPECTED_EXIT EXPECTED_STDERR_PART
call() {
  local out err code
  out=$("$invoke" "$1" "$2" 2>"$root.err"); code=$?
  err=$(cat "$root.err"); rm -f "$root.err"
  [ "$code" = "$3" ] || fail "$1: exit $code, want $3 (stderr: $err)"
  [ -z "$4" ] || [[ "$err" == *"$4"* ]] || fail "$1: stderr '$err' lacks '$4'"
  echo "$1 -> exit $code ${err:+stderr: $err}"
}
session='{"sessionId":"s","startedAt":"2026-03-02T10:00:00+00:00","techniqueName":"Box","techniqueKind":"breathing","intendedDurationSec":60,"actualDurationSec":60,"completed":true}'
snapshot() { (cd "$data" && sha256sum pelune_config.json sessions.jsonl events.jsonl 2>/dev/null); }
# An append on a full disk may still fit the file's last page; then it must be whole.
# append NAME ARGS FILE
append() {
  local lines_before code err
  lines_before=$(wc -l <"$data/$3")
  "$invoke" "$1" "$2" >/dev/null 2>"$root.err"; code=$?
  err=$(cat "$root.err"); rm -f "$root.err"
  echo "$1 -> exit $code ${err:+stderr: $err}"
  if [ $code = 0 ]; then
    [ "$(wc -l <"$data/$3")" = $((lines_before + 1)) ] || fail "$1: not one whole line more"
  else
    [ $code = 1 ] && [ "$err" = "$text" ] || fail "$1: exit $code, stderr '$err'"
    [ "$(wc -l <"$data/$3")" = "$lines_before" ] || fail "$1: failed but wrote"
  fi
  python3 -c 'import json,sys; [json.loads(l) for l in open(sys.argv[1], "rb")]' "$data/$3" \
    || fail "$1: $3 holds a broken line"
}

call mark_onboarded '{}' 0 ""
call record_session "$session" 0 ""
call log_event '{"eventType":"before"}' 0 ""

for phase in full read-only; do
  if [ $phase = full ]; then
    dd if=/dev/zero of="$root/fill" bs=1k 2>/dev/null
    text="No space left on device (os error 28)"
  else
    rm -f "$root/fill"
    mount -o remount,ro "$root" || { fail "remount read-only"; break; }
    text="Read-only file system (os error 30)"
  fi
  echo "== $phase"
  config_before=$(sha256sum <"$data/pelune_config.json")
  call set_analytics_consent '{"granted":true}' 1 "$text"
  call submit_pss4 '{"answers":[1,2,3,4]}' 1 "$text"
  [ "$(sha256sum <"$data/pelune_config.json")" = "$config_before" ] || fail "$phase: config changed"
  if [ $phase = full ]; then
    append record_session "$session" sessions.jsonl
    append log_event '{"eventType":"during"}' events.jsonl
    # Fill what is left of the files' last pages: then nothing more fits.
    for i in $(seq 64); do "$invoke" log_event '{"eventType":"filler"}' >/dev/null 2>&1; done
    for i in $(seq 64); do "$invoke" record_session "$session" >/dev/null 2>&1; done
    append log_event '{"eventType":"after"}' events.jsonl
    call record_session "$session" 1 "$text"
    before=$(snapshot)
  else
    call record_session "$session" 1 "$text"
    call log_event '{"eventType":"during"}' 1 "$text"
    [ "$(snapshot)" = "$before" ] || fail "$phase: the records changed"
  fi
  call get_session_stats '{}' 0 ""
  call is_onboarded '{}' 0 ""
  ls "$data" | grep -v -x -e pelune_config.json -e sessions.jsonl -e events.jsonl -e pelune.lock \
    && fail "$phase: a stray file was left"
done
[ "$("$invoke" is_onboarded 2>/dev/null)" = true ] || fail "the saved config no longer loads"
echo "failures: $failures"
[ $failures = 0 ]
