#!/bin/bash
# The instructions of each trick of the readers and writers and of its
# plain form, per item, on the pieces of the largest valid description
# (bench/tricks.cpp): one run of each form under callgrind, counting the
# form's work alone. Then the times in-process.
#
#     bench/tricks.sh [BUILD_DIR]
set -eu
build=${1:-build}
tricks=$build/bench/bench_tricks
[ -x "$tricks" ] || { echo "tricks.sh: $tricks is missing (build first)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "tricks.sh: valgrind is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null \
    "$tricks" "$1" >"$work/out.txt" 2>"$work/callgrind.txt"
  local ir items
  ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.txt")
  items=$(cut -d' ' -f2 "$work/out.txt")
  awk -v i="$ir" -v n="$items" 'BEGIN {printf "%.1f", i / n}'
}

printf '%-20s %12s %12s %7s  %s\n' trick "Ir/item" plain ratio items
"$tricks" --forms | while read -r form plain; do
  mine=$(count "$form")
  theirs=$(count "$plain")
  items=$(cut -d' ' -f3- "$work/out.txt" | sed 's/ ([0-9]*)$//')
  printf '%-20s %12s %12s %7s  %s\n' "$form" "$mine" "$theirs" \
    "$(awk -v a="$mine" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')" "$items"
done
echo
"$tricks"
