#!/usr/bin/env bash
# Installs, on Debian 12, everything the build, the tests and the compatibility
# checks need. Needs root (or sudo); does nothing when all is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libgtest-dev googletest
  libdbd-xbase-perl fpc fp-units-db poppler-utils
  libxbase64-dev libshp-dev
  fonts-dejavu-core xdg-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
