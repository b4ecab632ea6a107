#!/usr/bin/env bash
# Installs, on Debian 12, what the programs need. Needs root (or sudo); does
# nothing when all is there.
#
#   deps.sh            what building and running both programs need
#   deps.sh --pruebas  that, and what the tests, the compatibility checks, the
#                      fuzzing and the benchmarks need as well
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qt6-translations-l10n
  fonts-dejavu-core xdg-utils
)
if [ "${1:-}" = --pruebas ]; then
  PKGS+=(
    libgtest-dev googletest clang libclang-rt-14-dev
    libdbd-xbase-perl fpc fp-units-db poppler-utils
    libshp-dev
  )
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
