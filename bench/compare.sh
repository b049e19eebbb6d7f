#!/usr/bin/env bash
# Times each whole mode of pendrel on the largest valid inputs side by side
# with cat copying the same input to the same output, over repeated runs,
# and prints the ratio of the medians; then compares each mode's peak memory
# (max RSS) with that of an empty C++ program. Exits 1 when a target is
# missed.
#
#     bench/compare.sh [BUILD_DIR [SAMPLES [RUNS_PER_SAMPLE]]]
#
# Targets: no mode slower than 1.5 x cat; peak memory within 1.2 x empty.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
samples=${2:-20}
batch=${3:-10}
pendrel=$build/bin/pendrel
watch=$build/bench/bench_stopwatch
cat=$(command -v cat)
for tool in "$pendrel" "$watch" "$build/bench/bench_inputs" "$build/bench/bench_empty"; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing (build first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_inputs" "$work"
cd "$work"
cp largest.prt p.prt   # pendrel p       p.prt -> p.prf
cp largest.prf t.prf   # pendrel t t     t.prf -> t.prt
cp largest.prf l.prf   # pendrel l list  l.prf -> quilprn.cap

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
maximum() { sort -n | tail -n 1; }

# mode: its name, its output, its input and pendrel's arguments.
modes=(
  "pendrel NAME|p.prf|p.prt|p"
  "pendrel NAME t|t.prt|t.prf|t t"
  "pendrel NAME list|quilprn.cap|l.prf|l list"
)

missed=0
printf 'inputs: largest.prt %d bytes, largest.prf %d bytes; %d x %d runs of each\n\n' \
  "$(stat -c %s largest.prt)" "$(stat -c %s largest.prf)" "$samples" "$batch"
printf '%-18s %11s %11s %7s %13s\n' mode "pendrel us" "cat us" ratio "max RSS KiB"
for m in "${modes[@]}"; do
  IFS='|' read -r name output input args <<<"$m"
  : >mine.txt; : >theirs.txt
  # Side by side: a batch of each in turn, so that both see the same machine.
  for ((s = 0; s < samples; s++)); do
    # shellcheck disable=SC2086
    "$watch" "$batch" "$output" - "$pendrel" $args >>mine.txt
    "$watch" "$batch" "$output" "$output" "$cat" "$input" >>theirs.txt
  done
  us=$(cut -d' ' -f1 mine.txt | median)
  cat_us=$(cut -d' ' -f1 theirs.txt | median)
  rss=$(cut -d' ' -f2 mine.txt | maximum)
  ratio=$(awk -v a="$us" -v b="$cat_us" 'BEGIN {printf "%.2f", a / b}')
  verdict=ok
  if awk -v r="$ratio" 'BEGIN {exit !(r > 1.5)}'; then verdict="MISSED (> 1.5)"; missed=1; fi
  printf '%-18s %11d %11d %7s %13d  %s\n' "$name" "$us" "$cat_us" "$ratio" "$rss" "$verdict"
  eval "rss_${args%% *}=$rss"
done

empty=$("$watch" $((samples * batch)) - - "$build/bench/bench_empty" | cut -d' ' -f2 | maximum)
printf '\n%-18s %11s %7s\n' "peak memory" "max RSS KiB" "ratio"
printf '%-18s %11d\n' "empty C++ program" "$empty"
for m in "${modes[@]}"; do
  IFS='|' read -r name output input args <<<"$m"
  rss_var="rss_${args%% *}"
  rss=${!rss_var}
  ratio=$(awk -v a="$rss" -v b="$empty" 'BEGIN {printf "%.2f", a / b}')
  verdict=ok
  if awk -v r="$ratio" 'BEGIN {exit !(r > 1.2)}'; then verdict="MISSED (> 1.2)"; missed=1; fi
  printf '%-18s %11d %7s  %s\n' "$name" "$rss" "$ratio" "$verdict"
done
exit $missed
