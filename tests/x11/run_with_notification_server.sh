#!/usr/bin/env bash
# Usage: run_with_notification_server.sh CAPABILITIES COMMAND...
# Runs COMMAND on a private session bus with the fake notification server on it, advertising the
# comma-separated CAPABILITIES. NOTIFY_LOG names the file where the server records what it was
# asked to show. Debian's python3 has python3-dbus and python3-gi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NOTIFY_LOG="$work/notifications.jsonl"
export NOTIFY_CAPS="$1"
shift
exec dbus-run-session -- bash -c '
  /usr/bin/python3 "$0" "$NOTIFY_LOG" "$NOTIFY_CAPS" &
  server=$!
  for _ in $(seq 100); do [ -e "$NOTIFY_LOG.ready" ] && break; sleep 0.1; done
  [ -e "$NOTIFY_LOG.ready" ] || { echo "notification server did not start" >&2; exit 1; }
  status=0
  "$@" || status=$?
  kill "$server" 2>/dev/null || true
  exit $status
' "$here/../support/notification_server.py" "$@"
