#!/usr/bin/env bash
# Usage (on a private session bus): run_with_notification_server.sh SERVER COMMAND...
# Runs COMMAND beside the fake notification server. SERVER is "CAPABILITIES" (comma-separated,
# for a server that answers at once), "CAPABILITIES@SECONDS" (one that answers each call only that
# long after it came) or "none" (no server started here). NOTIFY_LOG names the file where the
# server records what it was asked to show; XDG_DATA_HOME is a fresh folder. Debian's python3 has
# python3-dbus and python3-gi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
export NOTIFY_LOG="$work/notifications.jsonl" XDG_DATA_HOME="$work/data" NOTIFY_SERVER="$1"
shift
# A service the bus starts on demand notes its start in the same place.
dbus-update-activation-environment NOTIFY_LOG
if [ "$NOTIFY_SERVER" != none ]; then
  caps=${NOTIFY_SERVER%@*}
  delay=0
  [[ $NOTIFY_SERVER == *@* ]] && delay=${NOTIFY_SERVER#*@}
  /usr/bin/python3 "$here/../support/notification_server.py" "$NOTIFY_LOG" "$caps" "$delay" &
  server=$!
  for _ in $(seq 300); do [ -e "$NOTIFY_LOG.ready" ] && break; sleep 0.1; done
  [ -e "$NOTIFY_LOG.ready" ] || { echo "notification server did not start" >&2; exit 1; }
fi
status=0
"$@" || status=$?
exit $status
