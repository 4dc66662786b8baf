#!/bin/sh
# The tutorial's study, built from its DEM by the commands of its build.sh, passes the
# study check, is the same wherever it is written, and runs its first hour through tarnrun
# to a normal end.
# Usage: tutorial_study.sh TARN TARNRUN SOURCE_DIR
set -eu
tarn=$1
tarnrun=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/examples/valley/from-dem/build.sh" "$tarn" "$work/study" > "$work/build.log" 2>&1 || {
  cat "$work/build.log" >&2
  exit 1
}
fail() { echo "$1" >&2; cat "$work/build.log" >&2; exit 1; }
grep -Eq '^Embankment: [1-9][0-9]* crest nodes, [1-9][0-9]* landward triangles' "$work/build.log" || fail "no embankment"
grep -q '^Roughness class 4: map class 4, n 0.040' "$work/build.log" || fail "land-use classes missing"
grep -Eq '^Inflow 1: nodes [0-9]+ [0-9]+ [0-9]+ [0-9]+$' "$work/build.log" || fail "inflow nodes"
grep -Eq '^Control section: nodes [0-9 ]+ \(left bank first\)$' "$work/build.log" || fail "control section"
grep -q '^Result                tarnrun would start its time loop' "$work/build.log" || fail "study check"
# the same mesh wherever it is written (Gmsh's own node order follows heap addresses)
deep="$work/a-folder-with-a-long-name/and-another-one-below-it/study"
"$src/examples/valley/from-dem/build.sh" "$tarn" "$deep" > "$work/again.log" 2>&1 || fail "second build"
cmp "$work/study/valley.msh" "$deep/valley.msh" || fail "the mesh depends on where it is written"
cd "$work/study"
# the first hour only
sed -i '1s/^ *86400 / 3600 /' settings.dat
"$tarnrun" > console.txt 2> errors.txt || { cat errors.txt >&2; exit 1; }
tail -n 1 errors.txt | grep -q "Normal program termination" || { cat errors.txt >&2; exit 1; }
awk 'NR == 1 && $2 + 0 > 0 { ok = 1 } END { exit !ok }' "$(sed -n 7p mymodel.run)" || {
  echo "no inflow recorded after the first hour" >&2
  exit 1
}
echo "tutorial study built and run for an hour"
