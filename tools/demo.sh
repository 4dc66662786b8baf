#!/bin/sh
# Builds the example study from its DEM (tarn import dem, tarn new, tarn check), runs it with
# tarnrun in a scratch folder and prints a summary. Without Gmsh or GDAL it runs the
# hand-made study of the same valley instead.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/${1:-build/release}"
study="$top/examples/valley"
run="$top/build/demo-run"

rm -rf "$run"
mkdir -p "$run"
echo "Building the example study from its DEM in $run"
if ! "$study/from-dem/build.sh" "$build/tool/tarn" "$run" > "$run/build.log" 2>&1; then
  cat "$run/build.log" >&2
  echo "tarn could not build the study from its DEM; running the hand-made study of the same valley" >&2
  rm -rf "$run"
  mkdir -p "$run"
  for f in "$study"/*; do
    case "$f" in *.md | */from-dem) ;; *) cp "$f" "$run/" ;; esac
  done
else
  sed -n '/^Files/,$p' "$run/build.log"
fi
cd "$run"

name() { sed -n "${1}p" mymodel.run | cut -c1-140 | sed 's/ *$//'; }
echo "Running the example study in $run"
start=$(date +%s.%N)
status=0
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "%M" -o peak.kb "$build/batch/tarnrun" || status=$?
else
  "$build/batch/tarnrun" || status=$?
fi
end=$(date +%s.%N)
if [ "$status" -ne 0 ]; then
  echo "tarnrun stopped with status $status; see $run/$(name 12)" >&2
  exit "$status"
fi

steps=$(awk 'NR == 1 { printf "%d", $1 / $2 }' "$(name 3)")
awk -v t0="$start" -v t1="$end" -v steps="$steps" 'BEGIN {
  s = t1 - t0; printf "\nRun time            %.2f s for %d steps (%.0f steps per second)\n", s, steps, steps / s }'
[ -f peak.kb ] && awk '{ printf "Peak memory         %.1f MB\n", $1 / 1024 }' peak.kb && rm -f peak.kb
awk '{ if ($2 > q) { q = $2; t = $1 } } END { printf "Peak inflow         %.3f m3/s at %.0f s (hourly records)\n", q, t }' "$(name 7)"
awk '{ v = $4 < 0 ? -$4 : $4; if (v > q) { q = v; t = $1 } } END { printf "Peak section flow   %.3f m3/s at %.0f s\n", q, t }' "$(name 7)"
awk '{ if ($4 + 0 > h) { h = $4 + 0; n = $1 } } END { printf "Largest depth       %.3f m at node %d\n", h, n }' "$(name 6)"
awk 'NR > 5 && $4 > 0 { n++ } END { printf "Triangles flooded   %d\n", n }' "$(name 10)"
echo
echo "Results in $run:"
for k in 5 6 7 8 9 10 11 12; do echo "  $(name $k)"; done
# the pictures and the first page of the run report that docs/results.md shows
if "$build/tool/tarn" plot "$run" "$run/pictures" --north 54 --quiet 2>/dev/null &&
  "$build/tool/tarn" report "$run" "$run/report.pdf" --north 54 --point 2442.7,1481.3 2>/dev/null; then
  command -v pdftoppm > /dev/null &&
    pdftoppm -r 60 -png -f 1 -l 1 -singlefile "$run/report.pdf" "$run/pictures/report-page1"
  echo
  echo "Maps, hydrographs and the run report in $run/pictures and $run/report.pdf"
fi
echo
echo "Open the results in QGIS and ParaView, and draw maps for a report (docs/results.md):"
echo "  $build/tool/tarn export ugrid $run flood.nc"
echo "  $build/tool/tarn export vtu $run flood-vtu"
echo "  $build/tool/tarn plot $run pictures --north 54"
