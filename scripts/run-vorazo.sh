#!/usr/bin/env bash
# Fresh machine to a running Vorazo on the demo school: installs, builds,
# makes the demo exchange folder and program folder, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
DEMO="$PWD/demo/run"
mkdir -p "$DEMO/programa" "$DEMO/VTEMP"
if [ -x build/tools/demo_escuela ]; then
  build/tools/demo_escuela "$DEMO/VTEMP" "$DEMO/programa"
fi
export VORAZO_VTEMP="$DEMO/VTEMP"
cd "$DEMO/programa"
exec "$OLDPWD/build/grupos/vorazo" "$@"
