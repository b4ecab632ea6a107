#!/usr/bin/env bash
# Tables written by the engine, read back by two independent readers (TDbf and
# Perl XBase); then tables TDbf has appended to and changed, read by the engine,
# which writes to them once more for TDbf and Perl XBase to read.
#
#   compat.sh WORK DBASE_COMPAT TDBFCHECK TDBFAPPEND SAMPLES
#
# Exit 0 when all agree, 1 on a difference (the differing lines are printed),
# 77 when a reader or the sample tables are missing; with VORAZO_NO_SKIP set
# (the test command sets it) a missing one is a failure instead. A reader that
# fails inside a pipe fails the check there, not later as a puzzling difference.
set -u -o pipefail
WORK=$1 COMPAT=$2 TDBFCHECK=$3 TDBFAPPEND=$4 SAMPLES=$5
ADDED=200

# cannot_run WHY: ends the check, naming what is missing.
source "$(dirname "${BASH_SOURCE[0]}")/../../comun/no_saltar.sh"

for tool in dbf_dump index_dump iconv timeout diff; do
  command -v "$tool" >/dev/null 2>&1 || cannot_run "falta $tool"
done
for tool in "$TDBFCHECK" "$TDBFAPPEND"; do
  [ -x "$tool" ] || cannot_run "falta $(basename "$tool") de TDbf (lo compila fpc al configurar, con las fuentes de $SAMPLES/tools)"
done
[ -x "$COMPAT" ] || { echo "FALLO: no está $COMPAT (¿falló la compilación?)"; exit 1; }
# The checks run from other folders: make the paths absolute.
TDBFCHECK=$(readlink -f "$TDBFCHECK") TDBFAPPEND=$(readlink -f "$TDBFAPPEND") COMPAT=$(readlink -f "$COMPAT")
[ -d "$SAMPLES/reference-writer" ] || cannot_run "faltan las tablas de muestra en $SAMPLES"

rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
TABLES=$WORK/tables
E=$TABLES/expected
status=0
fail() { echo "FALLO: $*"; status=1; }

# compare LABEL EXPECTED ACTUAL: prints the differing lines.
compare() {
  if ! diff -u --label "$1 (esperado)" --label "$1 (leído)" "$2" "$3" >"$WORK/diff.txt"; then
    fail "$1 difiere:"
    head -n 40 "$WORK/diff.txt"
  fi
}

# TDbf wants lower-case extensions: links DIR/T.ext to the table's files.
links() {
  local t=$1 d=$2 f b
  mkdir -p "$d"
  while IFS= read -r f; do
    b=$(basename "$f")
    ln -sf "$f" "$d/$t.$(echo "${b##*.}" | tr '[:upper:]' '[:lower:]')"
  done < <(find "$TABLES" -maxdepth 1 -type f -iname "$t.*")
}

# The tags come from the engine's order files: expected/T.TAG.order.
tags_of() {
  local f
  for f in "$E/$1".*.order; do f=${f##*/}; f=${f#"$1".}; echo "${f%.order}"; done
}

# grep's status 1 means only that no line was left (an empty tag), not a failure.
keep() { grep "$@" || [ $? -eq 1 ]; }

# Visible rows only: drop the deleted record numbers.
visible() { keep -vxF -f "$E/$1.deleted"; }

# check_tdbf TABLE LOG EXIT_CODE: TDbf's walk and seeks went well.
check_tdbf() {
  local T=$1 log=$2 rc=$3 other
  sed 's/order:.*(/order: ... (/' "$log"
  if [ "$rc" -eq 124 ]; then
    fail "$T: TDbf no terminó (árbol del índice mal formado)"
  elif [ "$rc" -ne 0 ]; then
    # Seeks of decimal values TDbf cannot represent in a double are its own
    # fault (it builds the search key through a double); any other is ours.
    other=$(grep 'SEEK FAILED' "$log" | awk -v list="$E/$T.inexact" '
      BEGIN { while ((getline l < list) > 0) { split(l, p, " "); ok[p[1]] = ok[p[1]] " " p[2] } }
      { tag = $4; key = $6; gsub(/"/, "", key); found = 0
        n = split(ok[tag], vals, " ")
        for (i = 1; i <= n; i++) { d = vals[i] - key; if (d < 1e-9 && d > -1e-9) found = 1 }
        if (!found) print }')
    if [ -n "$other" ] || ! grep -q 'SEEK FAILED' "$log"; then
      fail "$T: TDbf falla (código $rc)"
      [ -n "$other" ] && echo "$other"
    else
      echo "   (búsquedas fallidas sólo en valores decimales inexactos en TDbf: aceptado)"
    fi
  fi
}

# tdbf_order LOG TAG: the record numbers of TAG as TDbf walked it.
tdbf_order() { sed -n "s/^tag $2 expr=.* order:\(.*\)  (.*/\1/p" "$1" | tr ' ' '\n' | keep -v '^$'; }

echo "== el motor escribe COMPAT (idioma 0x59) y PEOPLE (copia de una muestra, idioma 0x57)"
mkdir -p "$TABLES"
if ! "$COMPAT" write "$TABLES" "$SAMPLES"; then
  echo "FALLO: el motor no pudo escribir las tablas"
  exit 1
fi

for T in COMPAT PEOPLE; do
  case $T in COMPAT) LANG_ID=59 ;; PEOPLE) LANG_ID=57 ;; esac
  D=$WORK/lc-$T
  links "$T" "$D"

  echo "== $T: TDbf recorre cada etiqueta y busca cada clave"
  (cd "$D" && timeout 120 "$TDBFCHECK" "$T.dbf") >"$WORK/$T.tdbf" 2>&1
  check_tdbf "$T" "$WORK/$T.tdbf" $?
  grep -q "langid=\$$LANG_ID" "$WORK/$T.tdbf" || fail "$T: TDbf no ve el idioma \$$LANG_ID"
  for tag in $(tags_of "$T"); do
    tdbf_order "$WORK/$T.tdbf" "$tag" | visible "$T" >"$WORK/$T.$tag.tdbf-order" ||
      fail "$T: no se puede leer el orden de la etiqueta $tag en la salida de TDbf"
    compare "$T: orden de la etiqueta $tag en TDbf frente al motor" "$E/$T.$tag.order" "$WORK/$T.$tag.tdbf-order"
  done

  echo "== $T: Perl XBase (dbf_dump: filas y memos; index_dump: orden de cada etiqueta)"
  # dbf_dump reports a table it cannot open on its error output only, with status 0.
  if ! dbf_dump "$D/$T.dbf" 2>"$WORK/$T.dump.err" | iconv -f CP1252 -t UTF-8 >"$WORK/$T.dump" ||
    [ -s "$WORK/$T.dump.err" ]; then
    fail "$T: dbf_dump falla"
    cat "$WORK/$T.dump.err"
  fi
  compare "$T: filas según dbf_dump" "$E/$T.dump" "$WORK/$T.dump"
  for tag in $(tags_of "$T"); do
    index_dump "$D/$T.mdx" "$tag" 2>&1 | awk '{ print $NF }' | visible "$T" >"$WORK/$T.$tag.perl-order" ||
      fail "$T: index_dump falla en la etiqueta $tag"
    compare "$T: orden de la etiqueta $tag en index_dump frente al motor" "$E/$T.$tag.order" \
      "$WORK/$T.$tag.perl-order"
  done

  echo "== $T: TDbf añade $ADDED filas y cambia la primera; el motor la lee"
  A=$WORK/app-$T
  mkdir -p "$A"
  for f in "$D"/*; do cp -L "$f" "$A/"; done
  chmod u+w "$A"/*
  if ! (cd "$A" && timeout 120 "$TDBFAPPEND" "$T.dbf" "$ADDED") >"$WORK/$T.append" 2>&1; then
    fail "$T: tdbfappend falla"
    cat "$WORK/$T.append"
  elif ! "$COMPAT" verify "$A" "$T" "$E/$T.rows" "$ADDED"; then
    fail "$T: el motor no lee bien lo que escribió TDbf"
  else
    # Both ways in turn: the engine updates the index TDbf has just updated.
    # TDbf leaves equal keys out of record order, so orders are compared by key.
    echo "== $T: el motor escribe después de TDbf; TDbf y Perl XBase lo leen"
    if ! "$COMPAT" rewrite "$A" "$T"; then
      fail "$T: el motor no puede escribir después de TDbf"
    else
      (cd "$A" && timeout 120 "$TDBFCHECK" "$T.dbf") >"$WORK/$T.tdbf2" 2>&1
      check_tdbf "$T" "$WORK/$T.tdbf2" $?
      for tag in $(tags_of "$T"); do
        tdbf_order "$WORK/$T.tdbf2" "$tag" >"$WORK/$T.$tag.tdbf2-order" ||
          fail "$T: no se puede leer el orden de la etiqueta $tag en la salida de TDbf"
        "$COMPAT" sameorder "$A" "$T" "$tag" "$WORK/$T.$tag.tdbf2-order" ||
          fail "$T: TDbf recorre la etiqueta $tag en otro orden que el motor"
        if ! index_dump "$A/$T.mdx" "$tag" 2>&1 | awk '{ print $NF }' >"$WORK/$T.$tag.perl2-order"; then
          fail "$T: index_dump falla en la etiqueta $tag"
          continue
        fi
        "$COMPAT" sameorder "$A" "$T" "$tag" "$WORK/$T.$tag.perl2-order" ||
          fail "$T: index_dump recorre la etiqueta $tag en otro orden que el motor"
      done
    fi
  fi
done

[ $status -eq 0 ] && echo "== todo coincide"
exit $status
