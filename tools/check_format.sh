#!/usr/bin/env bash
# The C++ sources against the project's .clang-format: prints each drift and exits 1 when there is
# one. With --fix, reformats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = --fix ] && mode=(-i)
find src tests tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z \
  | xargs -0 -r "${CLANG_FORMAT:-clang-format}" "${mode[@]}"
