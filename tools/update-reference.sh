#!/bin/sh
# Regenerates the reference results of the regression study with tarnrun. Read the diff
# before committing: every changed digit must be explained.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tarnrun="$top/${1:-build/release}/batch/tarnrun"
study="$top/tests/batch/regression"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$study"/mesh.dat "$study"/event.dat "$study"/settings.dat "$study"/stage.dat "$study"/mymodel.run "$work"/
(cd "$work" && "$tarnrun" > /dev/null)
mkdir -p "$study/expected"
for f in depths.out maxdepth.out discharge.out velocity.out hvmax.out inundation.out wettimes.out report.txt; do
  cp "$work/$f" "$study/expected/$f"
done
echo "reference results written to $study/expected"
