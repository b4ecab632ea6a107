# Sourced by the checks that need outside tools: cannot_run WHY ends the check
# as skipped (77), or as failed when VORAZO_NO_SKIP is set (the test command
# sets it, so that a check that could not run never passes for one that did).
cannot_run() {
  if [ -n "${VORAZO_NO_SKIP:-}" ]; then
    echo "FALLO: $* (VORAZO_NO_SKIP: toda comprobación debe hacerse)"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
