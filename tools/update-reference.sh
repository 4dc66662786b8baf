#!/bin/sh
# Regenerates the reference results of the regression study with tarnrun. Shows the
# difference from the stored results first (time stamps masked) and overwrites them only
# when asked: --yes, or "y" at the question on a terminal. Every changed digit must be
# explained in the commit that stores them.
#
#   tools/update-reference.sh [--yes] [BUILD_DIR]     (BUILD_DIR defaults to build/release)
set -eu
yes=no
if [ "${1:-}" = "--yes" ]; then
  yes=yes
  shift
fi
top=$(cd "$(dirname "$0")/.." && pwd)
tarnrun="$top/${1:-build/release}/batch/tarnrun"
study="$top/tests/batch/regression"
files="depths.out maxdepth.out discharge.out velocity.out hvmax.out inundation.out wettimes.out report.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$study"/mesh.dat "$study"/event.dat "$study"/settings.dat "$study"/stage.dat "$study"/mymodel.run "$work"/
(cd "$work" && LC_ALL=C "$tarnrun" > /dev/null)

stamps='s/Calculation \(start :\|end   :\) [ 0-9/:]\{19\}/Calculation \1 STAMP/'
changed=0
mkdir -p "$work/old" "$work/new"
for f in $files; do
  if [ -f "$study/expected/$f" ]; then sed "$stamps" "$study/expected/$f" > "$work/old/$f"; else : > "$work/old/$f"; fi
  sed "$stamps" "$work/$f" > "$work/new/$f"
  if ! cmp -s "$work/old/$f" "$work/new/$f"; then
    changed=1
    (cd "$work" && diff -u "old/$f" "new/$f") || true
  fi
done
if [ "$changed" -eq 0 ]; then
  echo "the reference results in $study/expected are up to date"
  exit 0
fi
if [ "$yes" = no ]; then
  if [ -t 0 ]; then
    printf 'Overwrite the reference results with these? [y/N] '
    read -r answer
    case "$answer" in y | Y | yes) yes=yes ;; esac
  fi
fi
if [ "$yes" = no ]; then
  echo "reference results left as they were (rerun with --yes to overwrite them)" >&2
  exit 1
fi
mkdir -p "$study/expected"
for f in $files; do cp "$work/$f" "$study/expected/$f"; done
echo "reference results written to $study/expected"
