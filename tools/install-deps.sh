#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when missing.
set -eu
PKGS="g++ cmake ninja-build make googletest libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev \
qt6-base-dev qt6-svg-dev poppler-utils fonts-liberation xvfb xauth time locales clang libclang-rt-14-dev valgrind \
libcli11-dev libnetcdf-dev netcdf-bin zlib1g-dev libgdal-dev libgmsh-dev gdal-bin \
python3-qgis qgis-providers python3-vtk9 python3-gdal python3-xarray python3-netcdf4 \
slurm-wlm munge parallel dpkg-dev clang-format \
petsc-dev libmetis-dev libopenmpi-dev openmpi-bin pkg-config"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages:$missing" >&2
  echo "install them as root: apt-get install -y$missing" >&2
  exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q || true
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
