#!/bin/sh
# Runs every fuzz target of a fuzz build for SECONDS each, from the seed corpus in
# tests/fuzz/corpus/TARGET (new inputs collect in BUILD/corpus/TARGET). A crash, a
# sanitizer report or a finding stops with its input in BUILD/artifacts/. A target uses
# the dictionary tests/fuzz/TARGET.dict where there is one, else free_format.dict. Each
# target ends with one line: executions, seconds, coverage (cov: edges, ft: features).
# Names after the seconds run only those targets.
#   tools/run-fuzz.sh build/fuzz 600
#   tools/run-fuzz.sh build/fuzz 120 fuzz_sms2dm fuzz_geojson
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/fuzz}
seconds=${2:-600}
[ $# -ge 2 ] && shift 2 || shift $#
only=" $* "
case "$build" in /*) ;; *) build="$top/$build" ;; esac
mkdir -p "$build/artifacts"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  [ "$only" = "  " ] || case "$only" in *" $name "*) ;; *) continue ;; esac
  seeds="$top/tests/fuzz/corpus/$name"
  work="$build/corpus/$name"
  mkdir -p "$work"
  dict="$top/tests/fuzz/$name.dict"
  [ -f "$dict" ] || dict="$top/tests/fuzz/free_format.dict"
  echo "== $name: $seconds s, $(basename "$dict")"
  started=$(date +%s)
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -dict="$dict" -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" \
       > "$build/$name.log" 2>&1; then
    echo "$name: FAILED, see $build/$name.log and $build/artifacts/" >&2
    tail -30 "$build/$name.log" >&2
    status=1
  fi
  ended=$(date +%s)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -1)
  last=$(grep -E "^#[0-9]+.*cov: " "$build/$name.log" | tail -1)
  cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  corpus=$(echo "$last" | sed -n 's/.* corp: \([0-9/a-zA-Z]*\).*/\1/p')
  echo "$name: execs ${execs:-?} seconds $((ended - started)) cov ${cov:-?} ft ${ft:-?} corpus ${corpus:-?}"
done
exit $status
