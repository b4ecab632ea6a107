#!/usr/bin/env bash
# The rooms of Vorazo call downwards only: the shell uses the steps and the
# services, the steps use the services, and the services know neither.
set -euo pipefail
cd "$1"
fallos=$(
  grep -rn '#include "grupos/shell/' grupos/servicios grupos/editors grupos/types grupos/organiser || true
  grep -rnE '#include "grupos/(editors|types|organiser)/' grupos/servicios || true
)
if [ -n "$fallos" ]; then
  echo "Includes que suben de capa:" >&2
  echo "$fallos" >&2
  exit 1
fi
echo "capas: ok"
