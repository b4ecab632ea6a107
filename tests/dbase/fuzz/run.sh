#!/usr/bin/env bash
# Builds the dBASE engine's libFuzzer harnesses with clang (address and
# undefined-behaviour sanitizers) and runs them.
#
#   run.sh --corpus OUT                 build into OUT, run each harness once over its corpus
#   run.sh --fuzz OUT [SECONDS] [H...]  fuzz for real (default 600 s per harness; H = dbf dbt mdx mdxraw recorrido);
#                                       new inputs go to OUT/corpus-H, crashes to OUT/crash-H-*
#
# Exit 0 when no harness found anything, 1 on a finding or a build failure,
# 77 when clang's libFuzzer is not installed (1 with VORAZO_NO_SKIP set, as the
# test command sets it).
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "${DBASE_FUZZ_ROOT:-$HERE/../../..}" && pwd)  # DBASE_FUZZ_ROOT: fuzz a copy of the sources
MODE=${1:-}
OUT=${2:-}
if [ -z "$OUT" ] || { [ "$MODE" != --corpus ] && [ "$MODE" != --fuzz ]; }; then
  sed -n '2,11p' "$0"
  exit 2
fi
SECONDS_EACH=${3:-600}
shift $(($# < 3 ? $# : 3))
HARNESSES=("$@")
[ ${#HARNESSES[@]} -eq 0 ] && HARNESSES=(dbf dbt mdx mdxraw recorrido)
mkdir -p "$OUT/obj" && OUT=$(cd "$OUT" && pwd) || exit 1

# cannot_run WHY: ends the check, naming what is missing.
source "$(dirname "${BASH_SOURCE[0]}")/../../comun/no_saltar.sh"

CXX=${CLANGXX:-$(command -v clang++ || command -v clang++-14 || true)}
[ -n "$CXX" ] || cannot_run "falta clang++ (paquete clang)"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$OUT/probe.cpp"
if ! "$CXX" -fsanitize=fuzzer "$OUT/probe.cpp" -o "$OUT/probe" 2>"$OUT/probe.log"; then
  cannot_run "falta libFuzzer para $CXX (paquete libclang-rt-14-dev)"
fi

FLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -Wall -Wextra -I"$ROOT")
# Extra compiler flags, e.g. DBASE_FUZZ_CXXFLAGS=-fno-sanitize=signed-integer-overflow to look past a known finding.
read -r -a EXTRA <<<"${DBASE_FUZZ_CXXFLAGS:-}"
FLAGS+=("${EXTRA[@]}")

# stale OUTPUT SOURCE: true when OUTPUT is missing or older than SOURCE or any engine/harness header.
stale() {
  [ ! -e "$1" ] || [ "$2" -nt "$1" ] ||
    [ -n "$(find "$ROOT/dbase" "$HERE" -maxdepth 1 -name '*.h' -newer "$1" -print -quit)" ]
}

# The engine again, with clang: the main build may use another compiler.
objs=()
running=0
failed=0
for src in "$ROOT"/dbase/*.cpp; do
  obj=$OUT/obj/$(basename "${src%.cpp}").o
  objs+=("$obj")
  if stale "$obj" "$src"; then
    "$CXX" "${FLAGS[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    running=$((running + 1))
    if [ $running -ge 3 ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ $failed -ne 0 ]; then
  echo "FALLO: el motor no compila con $CXX"
  exit 1
fi

# An archive: each harness links only the parts of the engine it reaches.
rm -f "$OUT/libdbase-fuzz.a" && ar rcs "$OUT/libdbase-fuzz.a" "${objs[@]}" || exit 1

for h in "${HARNESSES[@]}"; do
  bin=$OUT/fuzz_$h
  if stale "$bin" "$HERE/fuzz_$h.cpp" || [ -n "$(find "$OUT/obj" -name '*.o' -newer "$bin" -print -quit)" ]; then
    if ! "$CXX" "${FLAGS[@]}" -fsanitize=fuzzer -DDBASE_FUZZ_FIXED="\"$HERE/fixed\"" "$HERE/fuzz_$h.cpp" \
      "$OUT/libdbase-fuzz.a" -o "$bin"; then
      echo "FALLO: no se puede enlazar fuzz_$h"
      exit 1
    fi
  fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Before fuzzing, every valid starting file must open and be walked
# completely: one that stops at the first check only exercises the error path.
# corpus/damaged.txt lists the ones damaged on purpose.
for h in "${HARNESSES[@]}"; do
  valid=()
  for f in "$HERE/corpus/$h"/*; do
    grep -qxF "$h/$(basename "$f")" "$HERE/corpus/damaged.txt" || valid+=("$f")
  done
  if [ ${#valid[@]} -eq 0 ]; then
    echo "FALLO: corpus/$h no tiene ningún fichero de partida válido"
    exit 1
  fi
  if ! DBASE_FUZZ_MUST_OPEN=1 "$OUT/fuzz_$h" -artifact_prefix="$OUT/no-valido-$h-" "${valid[@]}" >"$OUT/$h-validos.log" 2>&1; then
    echo "FALLO: un fichero de partida válido de corpus/$h no se abre o no se recorre entero:"
    grep -E '^(Running: |FALLO)' "$OUT/$h-validos.log" | tail -n 2
    exit 1
  fi
  echo "== corpus/$h: ${#valid[@]} ficheros de partida válidos se abren y se recorren enteros"
done

status=0
for h in "${HARNESSES[@]}"; do
  log=$OUT/$h.log
  if [ "$MODE" = --corpus ]; then
    echo "== fuzz_$h sobre corpus/$h ($(ls "$HERE/corpus/$h" | wc -l) ficheros)"
    "$OUT/fuzz_$h" -timeout=60 -rss_limit_mb=2048 -artifact_prefix="$OUT/crash-$h-" "$HERE/corpus/$h"/* >"$log" 2>&1
  else
    echo "== fuzz_$h durante $SECONDS_EACH s (corpus de trabajo: $OUT/corpus-$h)"
    mkdir -p "$OUT/corpus-$h"
    "$OUT/fuzz_$h" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$OUT/crash-$h-" "$OUT/corpus-$h" "$HERE/corpus/$h" >"$log" 2>&1
  fi
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FALLO: fuzz_$h terminó con código $rc; final del registro $log:"
    tail -n 60 "$log"
    ls "$OUT"/crash-"$h"-* 2>/dev/null | sed 's/^/  entrada que lo provoca: /'
    status=1
  elif [ "$MODE" = --corpus ]; then
    echo "   $(grep -c '^Executed' "$log") entradas, ningún fallo"
  else
    grep -E '^(#[0-9]+|Done)' "$log" | tail -n 1 | sed 's/^/   /'
  fi
done
exit $status
