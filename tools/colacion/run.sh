#!/bin/sh
# Re-runs the collation experiment with TDbf and rewrites the recorded orders.
#   tools/colacion/run.sh [LANG]      (LANG in hex, default 59)
# Needs fpc and fp-units-db. Work files go to a temporary folder.
set -eu
LANG_ID=${1:-59}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
UNITS=/usr/lib/x86_64-linux-gnu/fpc/3.2.2/units/x86_64-linux/fcl-db
fpc -Fu"$UNITS" -FE"$WORK" "$HERE/orden.pas" >"$WORK/fpc.log" || { cat "$WORK/fpc.log"; exit 1; }

# Every byte 01..FF as a one-character key.
i=1
while [ $i -le 255 ]; do printf '%02X\n' $i; i=$((i + 1)); done >"$WORK/singles.txt"
# Two-character keys: every pair of letters in both cases and accented forms,
# plus space, hyphen, apostrophe and a digit. A per-byte collation sorts them
# as the single-character order says; a multi-level one would not.
set -- 61 41 E1 C1 E0 62 42 63 43 6E 4E F1 D1 6F 7A 5A 20 65 E9 2D 27 31
for a in "$@"; do for b in "$@"; do echo "$a$b"; done; done >"$WORK/pairs.txt"

for kind in singles pairs; do
  timeout 120 "$WORK/orden" "$LANG_ID" "$WORK/$kind.txt" "$WORK/t" >"$WORK/$kind.fwd"
  timeout 120 "$WORK/orden" "$LANG_ID" "$WORK/$kind.txt" "$WORK/t" reverse >"$WORK/$kind.rev"
  # TDbf keeps equal keys in record order: if reversing the rows changes the
  # order, some keys compare equal.
  if ! cmp -s "$WORK/$kind.fwd" "$WORK/$kind.rev"; then
    echo "warning: $kind: some keys compare equal (order depends on the row order)" >&2
  fi
done
{
  echo "# TDbf tag order of the one-byte keys 01..FF, language driver 0x$LANG_ID (tools/colacion/run.sh)"
  cat "$WORK/singles.fwd"
} >"$HERE/orden_0x$LANG_ID.txt"
{
  echo "# TDbf tag order of two-byte keys, language driver 0x$LANG_ID (tools/colacion/run.sh)"
  cat "$WORK/pairs.fwd"
} >"$HERE/pares_0x$LANG_ID.txt"
echo "written $HERE/orden_0x$LANG_ID.txt and $HERE/pares_0x$LANG_ID.txt"
