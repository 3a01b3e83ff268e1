#!/usr/bin/env bash
# The dependency rule of the source tree: core → interfaces ← backends ← main.
#  - only src/backends/ includes a toolkit header (GTK, GDK, GLib/GIO, WebKit, X11, curl, libnotify);
#  - the interfaces (src/platform/) include nothing of the core or the backends;
#  - the core includes no backend;
#  - inside the core, a folder includes only folders on a lower level (LEVELS, bottom first; the
#    folders of one level include none of each other), so no two folders include each other;
#  - only the roof (src/app/), main.cpp, services.* and src/invoke/ include src/app/.
# Prints every offending line and exits 1 when there is one.
set -u  # no pipefail: grep finding nothing is the good case
src="${1:-$(dirname "$0")/../src}"
cd "$src" || exit 2

toolkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtk|gdk|glib|gio|gobject|webkit2|jsc|X11|curl|libnotify)/'
core_dirs=(app base placement storage config analytics telemetry situational reminder updater bridge json assets
  platform)
core_modules='app|base|placement|storage|config|analytics|telemetry|situational|reminder|updater|bridge|json|assets'
LEVELS=(
  "platform"
  "json assets base placement storage"
  "config"
  "telemetry"
  "analytics situational"
  "updater reminder"
  "bridge"
  "app"
)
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

for ((i = 0; i < ${#LEVELS[@]}; i++)); do
  above=()
  for ((j = i; j < ${#LEVELS[@]}; j++)); do
    for dir in ${LEVELS[j]}; do above+=("$dir"); done
  done
  for dir in ${LEVELS[i]}; do
    [ -d "$dir" ] || continue
    others=$(printf '%s\n' "${above[@]}" | grep -vx "$dir" | paste -sd'|')
    [ -z "$others" ] && continue
    grep -rnE --include='*.h' --include='*.cpp' "#[[:space:]]*include[[:space:]]*\"($others)/" \
      "$dir" | report "core folder includes one on its own level or above" || status=1
  done
done

find . \( -name '*.h' -o -name '*.cpp' \) -not -path './app/*' -not -path './invoke/*' \
  -not -path './main.cpp' -not -path './services.cpp' -not -path './services.h' -print0 \
  | xargs -0 grep -nE '#[[:space:]]*include[[:space:]]*"app/' /dev/null | sed 's|^\./||' \
  | report "only the roof, main.cpp, services.* and src/invoke include app/" || status=1
exit $status
