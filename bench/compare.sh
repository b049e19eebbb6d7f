#!/usr/bin/env bash
# Times each whole mode of pendrel on the largest valid inputs against cat
# copying the same input to the same output, and compares their peak memory
# (max RSS). Both sides run under LC_ALL=C (under a UTF-8 locale cat reads
# the locale's files at every start, which would flatter the ratio). A round
# is a batch of pendrel runs and then a batch of cat runs, so both see the
# same machine; the figure is the median over the rounds of each round's
# ratio. Each round also times the floor (bench_floor): a program that only
# reads the same input whole into memory and writes a result of the same
# size from memory, which is the least any run of pendrel does with its
# files; its ratio to cat is shown for comparison, not checked. Then the
# check of the largest description against its compile, in
# rounds of a batch of each, measured the same way. Exits 1 when a target is
# missed.
#
#     bench/compare.sh [BUILD_DIR [ROUNDS [RUNS_PER_ROUND]]]
#
# Targets: in every mode, pendrel's own work, the time it takes beyond the
# floor's, at most half of cat's time (ratio - floor <= 0.5; with a floor
# level with cat this is the 1.5 x cat it stands for); no mode's peak
# memory (median over the runs) above cat's by more than its input and
# its result (a run holds both whole) and 512 KiB of its own code, tables
# and buffers (the C library's formatted-print code among them, which cat
# never runs); the check no slower than 2 x the compile of the same
# description.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
rounds=${2:-101}
batch=${3:-10}
pendrel=$build/bin/pendrel
watch=$build/bench/bench_stopwatch
floor=$build/bench/bench_floor
cat=$(command -v cat)
for tool in "$pendrel" "$watch" "$floor" "$build/bench/bench_inputs"; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing (build first)" >&2; exit 2; }
done

work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_inputs" "$work"
cd "$work"
cp largest.prt p.prt   # pendrel p       p.prt -> p.prf
cp largest.prf t.prf   # pendrel t t     t.prf -> t.prt
cp largest.prf l.prf   # pendrel l list  l.prf -> quilprn.cap
cp largest.prt c.prt   # pendrel c check c.prt, its findings (status 1)

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
total() { awk '{t += $1} END {print t}'; }

# The rounds: a batch of the stopwatch with the arguments in mine, then
# one with those in theirs, and one with those in floorRun when it is set;
# every run's figures go to mine.txt and theirs.txt, each round's ratio of
# the batches' times to ratios.txt (and the floor's to floors.txt).
timeRounds() {
  : >ratios.txt; : >floors.txt; : >mine.txt; : >theirs.txt
  for ((r = 0; r < rounds; r++)); do
    "$watch" "${mine[@]}" >round-mine.txt
    "$watch" "${theirs[@]}" >round-theirs.txt
    cat round-mine.txt >>mine.txt
    cat round-theirs.txt >>theirs.txt
    local b
    b=$(cut -d' ' -f1 round-theirs.txt | total)
    awk -v a="$(cut -d' ' -f1 round-mine.txt | total)" -v b="$b" 'BEGIN {printf "%.4f\n", a / b}' \
      >>ratios.txt
    if [ ${#floorRun[@]} -gt 0 ]; then
      "$watch" "${floorRun[@]}" >round-floor.txt
      awk -v a="$(cut -d' ' -f1 round-floor.txt | total)" -v b="$b" 'BEGIN {printf "%.4f\n", a / b}' \
        >>floors.txt
    fi
  done
}

# mode: its name, its output, its input and pendrel's arguments.
modes=(
  "pendrel NAME|p.prf|p.prt|p"
  "pendrel NAME t|t.prt|t.prf|t t"
  "pendrel NAME list|quilprn.cap|l.prf|l list"
)

missed=0
printf 'inputs: largest.prt %d bytes, largest.prf %d bytes; %d rounds of %d runs\n\n' \
  "$(stat -c %s largest.prt)" "$(stat -c %s largest.prf)" "$rounds" "$batch"
printf '%-18s %11s %9s %7s %7s %9s %9s %9s\n' mode "pendrel us" "cat us" ratio floor "own work" \
  "RSS KiB" "cat KiB"
for m in "${modes[@]}"; do
  IFS='|' read -r name output input args <<<"$m"
  # The result's size, for the floor: one run makes it.
  # shellcheck disable=SC2086
  "$watch" 1 "$output" - "$pendrel" $args >/dev/null
  size=$(stat -c %s "$output")
  # shellcheck disable=SC2206
  mine=("$batch" "$output" - "$pendrel" $args)
  theirs=("$batch" "$output" "$output" "$cat" "$input")
  floorRun=("$batch" floor.out - "$floor" "$input" floor.out "$size")
  timeRounds
  us=$(cut -d' ' -f1 mine.txt | median)
  cat_us=$(cut -d' ' -f1 theirs.txt | median)
  ratio=$(median <ratios.txt)
  floorRatio=$(median <floors.txt)
  rss=$(cut -d' ' -f2 mine.txt | median)
  cat_rss=$(cut -d' ' -f2 theirs.txt | median)
  allowed=$((cat_rss + ($(stat -c %s "$input") + 1023) / 1024 + (size + 1023) / 1024 + 512))
  own=$(awk -v r="$ratio" -v f="$floorRatio" 'BEGIN {printf "%.2f", r - f}')
  verdict=ok
  if awk -v o="$own" 'BEGIN {exit !(o > 0.5)}'; then verdict="MISSED (own work > 0.5)"; missed=1; fi
  if [ "$rss" -gt "$allowed" ]; then verdict="$verdict, MISSED (memory > $allowed KiB)"; missed=1; fi
  printf '%-18s %11d %9d %7.2f %7.2f %9.2f %9d %9d  %s\n' "$name" "$us" "$cat_us" "$ratio" \
    "$floorRatio" "$own" "$rss" "$cat_rss" "$verdict"
done

floorRun=()
mine=(--status=1 "$batch" - - "$pendrel" c check)
theirs=("$batch" p.prf - "$pendrel" p)
timeRounds
us=$(cut -d' ' -f1 mine.txt | median)
compile_us=$(cut -d' ' -f1 theirs.txt | median)
ratio=$(median <ratios.txt)
verdict=ok
if awk -v r="$ratio" 'BEGIN {exit !(r > 2)}'; then verdict="MISSED (time > 2 x the compile)"; missed=1; fi
printf '\n%-18s %11s %11s %7s\n' mode "pendrel us" "compile us" ratio
printf '%-18s %11d %11d %7.2f  %s\n' "pendrel NAME check" "$us" "$compile_us" "$ratio" "$verdict"
exit $missed
