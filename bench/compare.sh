#!/usr/bin/env bash
# Times each whole mode of pendrel on the largest valid inputs against cat
# copying the same input to the same output, compares their peak memory
# (max RSS), and counts the instructions of each mode per input byte.
#
# Time: both sides run under LC_ALL=C (under a UTF-8 locale cat reads the
# locale's files at every start, which would flatter the ratio) in a
# scratch directory on tmpfs. A round is a batch of pendrel runs, then a
# batch of cat runs, then a batch of the floor (bench_floor: a program that
# reads the input whole with read(), touches one byte in each page of a
# result of pendrel's output size, writes it with one write() into a
# temporary file, fsyncs it and renames it, and does nothing per byte:
# what a run of pendrel does with its files, and nothing else). The
# figures are medians over the rounds of each round's ratio of times. Then
# the check of the largest description against its compile, in rounds of a
# batch of each.
#
# Instructions: one run of each mode under valgrind --tool=callgrind, the
# whole process from its first instruction (the dynamic loader's, about one
# instruction per input byte here) to its exit, divided by the input's
# size. A run takes a millisecond or two, so its time moves from run to
# run; its instruction count does not.
#
#     bench/compare.sh [BUILD_DIR [ROUNDS [RUNS_PER_ROUND]]]
#
# Targets, each reported as ok or MISSED (the script then exits 1): the
# compile, the text conversion and the list mode each within 1.4 x cat and
# at most 9 instructions per input byte; the check within 1.5 x the compile
# and at most 25 instructions per input byte; no mode's peak memory (median
# over the runs) above cat's by more than its input and its result (a run
# holds both whole) and 512 KiB of its own code, tables and buffers (the C
# library's formatted-print code among them, which cat never runs). The
# floor is shown for comparison, not checked.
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
above() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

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

# The instructions of one run of pendrel with the arguments given, after
# the output named first is removed (- for none), per byte of the input
# named second.
instructions() {
  local output=$1 input=$2
  shift 2
  [ "$output" = - ] || rm -f "$output"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$pendrel" "$@" \
    </dev/null >/dev/null 2>callgrind.txt || true
  local ir
  ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' callgrind.txt)
  [ -n "$ir" ] || { cat callgrind.txt >&2; echo "compare.sh: callgrind gave no count" >&2; exit 2; }
  awk -v i="$ir" -v n="$(stat -c %s "$input")" 'BEGIN {printf "%.1f\n", i / n}'
}
counting=yes
command -v valgrind >/dev/null || counting=
# A figure against its limit: judged is "ok", or "MISSED (...)" and the
# exit status becomes 1.
missed=0
judge() {
  local figure=$1 limit=$2 what=$3
  if [ -z "$figure" ]; then
    judged="MISSED ($what not measured)"
    missed=1
  elif above "$figure" "$limit"; then
    judged="MISSED ($what > $limit)"
    missed=1
  else
    judged=ok
  fi
}

# mode: its name, its output, its input and pendrel's arguments.
modes=(
  "pendrel NAME|p.prf|p.prt|p"
  "pendrel NAME t|t.prt|t.prf|t t"
  "pendrel NAME list|quilprn.cap|l.prf|l list"
)

printf 'inputs: largest.prt %d bytes, largest.prf %d bytes; %d rounds of %d runs\n\n' \
  "$(stat -c %s largest.prt)" "$(stat -c %s largest.prf)" "$rounds" "$batch"
printf '%-18s %10s %7s %9s %6s %6s %8s %8s  %-20s %-20s %s\n' mode "pendrel us" "cat us" \
  "ratio" floor "Ir/B" "RSS KiB" "cat KiB" time Ir memory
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
  ir=
  # shellcheck disable=SC2086
  [ -z "$counting" ] || ir=$(instructions "$output" "$input" $args)
  judge "$ratio" 1.4 ratio; time=$judged
  judge "$ir" 9 Ir/B; count=$judged
  judge "$rss" "$allowed" "RSS KiB"; memory=$judged
  printf '%-18s %10d %7d %9.2f %6.2f %6s %8d %8d  %-20s %-20s %s\n' "$name" "$us" "$cat_us" \
    "$ratio" "$floorRatio" "${ir:--}" "$rss" "$cat_rss" "$time" "$count" "$memory"
done

floorRun=()
mine=(--status=1 "$batch" - - "$pendrel" c check)
theirs=("$batch" p.prf - "$pendrel" p)
timeRounds
us=$(cut -d' ' -f1 mine.txt | median)
compile_us=$(cut -d' ' -f1 theirs.txt | median)
ratio=$(median <ratios.txt)
ir=
[ -z "$counting" ] || ir=$(instructions - c.prt c check)
printf '\n%-18s %10s %10s %16s %6s  %-20s %s\n' mode "pendrel us" "compile us" "ratio to compile" \
  "Ir/B" time Ir
judge "$ratio" 1.5 ratio; time=$judged
judge "$ir" 25 Ir/B; count=$judged
printf '%-18s %10d %10d %16.2f %6s  %-20s %s\n' "pendrel NAME check" "$us" "$compile_us" "$ratio" \
  "${ir:--}" "$time" "$count"
[ -n "$counting" ] || echo "valgrind is missing: no instruction counts" >&2
exit $missed
