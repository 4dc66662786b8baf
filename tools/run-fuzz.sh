#!/bin/sh
# Runs every fuzz target of a fuzz build for SECONDS each, from the seed corpus in
# tests/fuzz/corpus/TARGET (new inputs collect in BUILD/corpus/TARGET). A crash, a
# sanitizer report or a finding stops with its input in BUILD/artifacts/.
#   tools/run-fuzz.sh build/fuzz 600
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/fuzz}
seconds=${2:-600}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
mkdir -p "$build/artifacts"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$top/tests/fuzz/corpus/$name"
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -dict="$top/tests/fuzz/free_format.dict" -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" \
       > "$build/$name.log" 2>&1; then
    echo "$name: FAILED, see $build/$name.log and $build/artifacts/" >&2
    tail -30 "$build/$name.log" >&2
    status=1
  fi
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|cov: " "$build/$name.log" | tail -4
done
exit $status
