#!/bin/sh
# The performance table in Markdown, in one run: streaming bandwidth, every study's step
# (split, passes, peak memory) at 1 and 2 threads, the bandwidth bound of a pass and of a
# step, and our solver beside Eigen's. Given several build folders (e.g. before and
# after a change), their runs alternate study by study and a last table gives the ratios
# of their step times to the first folder's.
#
#   tools/perf-table.sh [BUILD_DIR ...]          default: build/release
#   TARN_BENCH_LOCK=/tmp/lock tools/perf-table.sh  each run under flock on that file
#
# Needs bench/perf_table built in each folder (cmake --build DIR --target perf_table
# eigen_bench); eigen_bench is optional (built when Eigen 3.4 is found).
set -eu
[ $# -eq 0 ] && set -- build/release
for b in "$@"; do
  [ -x "$b/bench/perf_table" ] || { echo "perf-table: $b/bench/perf_table not built (cmake --build $b --target perf_table)" >&2; exit 1; }
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {  # run BUILD PROGRAM ARGS...: tagged lines, each with the build in front
  b=$1; shift
  if [ -n "${TARN_BENCH_LOCK:-}" ]; then set -- flock "$TARN_BENCH_LOCK" "$@"; fi
  "$@" | sed "s#^\([A-Z]*\) |#\1 | $b |#" >>"$out"
}

first=$1
# bandwidth from the first build folder: the machine's, not the code's
run "$first" "$first/bench/perf_table" triad
bw1=$(awk -F' [|] ' '$1=="TRIAD" && $3 ~ /128/ && $4==1 {print $5 + 0}' "$out")
bw2=$(awk -F' [|] ' '$1=="TRIAD" && $3 ~ /128/ && $4==2 {print $5 + 0}' "$out")
for b in "$@"; do run "$b" "$b/bench/perf_table" check strip --steps=50 || true; done
for study in strip 5k 20k 75k; do
  for t in 1 2; do
    bw=$bw1; [ "$t" = 2 ] && bw=$bw2
    for b in "$@"; do TARN_THREADS=$t run "$b" "$b/bench/perf_table" step $study --bandwidth="$bw"; done
  done
done
for study in 20k 75k; do
  for b in "$@"; do
    if [ -x "$b/bench/eigen_bench" ]; then run "$b" "$b/bench/eigen_bench" $study; fi
  done
done

rows() { grep "^$1 |" "$out" | sed "s/^$1 //"; }
echo "### Streaming bandwidth (triad a = b + s c, 24 bytes an element)"
echo
echo "| build | arrays | threads | GB/s |"
echo "|---|---|---|---|"
rows TRIAD
echo
echo "### One step (ms; the step split into its parts)"
echo
echo "| build | study | nodes | threads | steps timed | ms/step | passes/step | element laws + assembly | factor | iteration | update | inflows, balance, records | outside the passes | peak MB, steps | peak MB, with a record |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
rows STEP
echo
rows FRONT | sed 's/^| \([^|]*\) | strip | \([0-9]*\) | \(.*\) |$/Strip front (build \1, \2 threads): \3./'
rows CHECK | sed 's/^| \([^|]*\) | \([^|]*\) | \([^|]*\) | \(.*\) |$/Timed step check (build \1, \2, \3): \4./'
echo
echo "### Bandwidth bound (pass: iteration time over passes; bound: least bytes over the triad's GB/s at the same threads, $bw1 and $bw2 GB/s)"
echo
echo "| build | study | NTERM | threads | MB a pass, as written | MB a pass, least | ms a pass | bound ms | measured/bound | MB a step | step bound ms | measured/bound |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
rows BOUND
echo
echo "### One pass taken apart (ms; product and sweeps timed alone on the last step's system, the vector loops the rest of the pass; bounds from the bytes as written)"
echo
echo "| build | study | threads | product B = A P | two sweeps | vector loops | product bound | measured/bound | sweeps bound | measured/bound |"
echo "|---|---|---|---|---|---|---|---|---|---|"
rows PASS
if grep -q '^EIGEN' "$out"; then
  echo
  echo "### Beside Eigen 3.4 (one step's system; same start, |r| <= 1e-12; ratios: ours at 1 thread over this row, above 1 when ours is slower)"
  echo
  echo "| build | system | nodes | solver | threads | factor ms | passes | ms/solve | ms/pass | max abs b - Ax | ours/this per pass | ours/this per solve |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  rows EIGEN
fi
if [ $# -gt 1 ]; then
  echo
  echo "### Step time over the first build's ($first)"
  echo
  echo "| build | study | threads | ms/step | ratio |"
  echo "|---|---|---|---|---|"
  awk -F' [|] ' -v first="$first" '$1=="STEP" {
      key = $3 "|" $5
      if ($2 == first) base[key] = $7
      printf "| %s | %s | %s | %s | %.2f |\n", $2, $3, $5, $7, $7 / base[key]
    }' "$out"
fi
