#!/bin/sh
# Installs the Debian packages the build needs, and those named as arguments (the test
# command's checkers), only when some are missing.
set -e
packages="build-essential cmake pkg-config qt6-base-dev libgl1-mesa-dev libcfitsio-dev
libopencv-core-dev libopencv-imgproc-dev libopencv-calib3d-dev libgtest-dev xvfb xauth
clang libclang-rt-dev libomp-dev $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
