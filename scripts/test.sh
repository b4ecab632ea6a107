#!/usr/bin/env bash
# Fresh machine to green: installs what is needed, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --pruebas
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Every check must run here: a missing tool or missing sample tables fail the
# check that needs them (a plain `ctest` skips it), and a test that still did
# not run fails the command.
export VORAZO_NO_SKIP=1
log=build/ctest-salida.txt
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 2>&1 | tee "$log"
if grep -q '^The following tests did not run:' "$log"; then
  echo "FALLO: pruebas que no se hicieron:" >&2
  sed -n '/^The following tests did not run:/,/^$/p' "$log" | tail -n +2 >&2
  exit 1
fi
