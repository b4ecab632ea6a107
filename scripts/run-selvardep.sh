#!/usr/bin/env bash
# Fresh machine to a running SelvarDep on the demo department.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
DEMO="$PWD/demo/run/departamento"
mkdir -p "$DEMO"
if [ -x build/tools/demo_departamento ]; then
  build/tools/demo_departamento "$DEMO"
fi
cd "$DEMO"
exec "$OLDPWD/build/selvardep/selvardep" "$@"
