#!/usr/bin/env bash
# The dependency rule of the source tree: core → interfaces ← backends ← main.
#  - only src/backends/ includes a toolkit header (GTK, GDK, GLib/GIO, WebKit, X11, curl, libnotify);
#  - the interfaces (src/platform/) include nothing of the core or the backends;
#  - the core includes no backend.
# Prints every offending line and exits 1 when there is one.
set -u  # no pipefail: grep finding nothing is the good case
src="${1:-$(dirname "$0")/../src}"
cd "$src" || exit 2

toolkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtk|gdk|glib|gio|gobject|webkit2|jsc|X11|curl|libnotify)/'
core_dirs=(app config analytics telemetry situational reminder updater bridge json assets platform)
core_modules='app|config|analytics|telemetry|situational|reminder|updater|bridge|json|assets'
status=0

report() {  # $1: rule, stdin: grep -n output
  local found
  found=$(sed "s|^|layout: $1: |")
  [ -z "$found" ] && return 0
  echo "$found"
  return 1
}

grep -rnE --include='*.h' --include='*.cpp' "$toolkit" "${core_dirs[@]}" \
  | report "toolkit header outside src/backends" || status=1
grep -rnE --include='*.h' --include='*.cpp' '#[[:space:]]*include[[:space:]]*"backends/' \
  "${core_dirs[@]}" | report "core or interface includes a backend" || status=1
grep -rnE --include='*.h' --include='*.cpp' "#[[:space:]]*include[[:space:]]*\"($core_modules)/" \
  platform | report "interface includes the core" || status=1
grep -rnE --include='*.h' --include='*.cpp' "#[[:space:]]*include[[:space:]]*\"($core_modules)/" \
  backends | report "backend includes the core (use an interface in src/platform)" || status=1
exit $status
