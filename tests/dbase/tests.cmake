# Checks of the dBASE engine against other programs' readers and writers, and a
# run of the fuzz harnesses over their corpora.
set(DBASE_REFERENCE_DIR ${CMAKE_SOURCE_DIR}/../shared/reference)
set(DBASE_SAMPLES_DIR ${DBASE_REFERENCE_DIR}/samples)
set(DBASE_COMPAT_DIR ${CMAKE_CURRENT_BINARY_DIR}/dbase-compat)
set(FPC_FCL_DB_UNITS /usr/lib/x86_64-linux-gnu/fpc/3.2.2/units/x86_64-linux/fcl-db
    CACHE PATH "Free Pascal's fcl-db units (TDbf)")
find_program(FPC_EXECUTABLE fpc)

add_executable(dbase_compat ${CMAKE_CURRENT_LIST_DIR}/compat/compat.cpp)
target_link_libraries(dbase_compat PRIVATE dbase)

# TDbf's checker and appender, compiled from copies in the build folder (the
# reference folder is read-only and fpc writes its objects beside the source).
set(_tdbf_tools)
# The commands below run inside it; only some generators make it on their own.
file(MAKE_DIRECTORY ${DBASE_COMPAT_DIR})
if(FPC_EXECUTABLE AND EXISTS ${DBASE_SAMPLES_DIR}/tools/tdbfcheck.pas)
  foreach(_tool tdbfcheck tdbfappend)
    add_custom_command(
      OUTPUT ${DBASE_COMPAT_DIR}/${_tool}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DBASE_COMPAT_DIR}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${DBASE_COMPAT_DIR}/${_tool}.pas
      COMMAND ${CMAKE_COMMAND} -E copy ${DBASE_SAMPLES_DIR}/tools/${_tool}.pas ${DBASE_COMPAT_DIR}/${_tool}.pas
      COMMAND ${FPC_EXECUTABLE} -v0 -Fu${FPC_FCL_DB_UNITS} ${_tool}.pas
      WORKING_DIRECTORY ${DBASE_COMPAT_DIR}
      DEPENDS ${DBASE_SAMPLES_DIR}/tools/${_tool}.pas
      COMMENT "Compilando ${_tool} (TDbf) con fpc"
      VERBATIM)
    list(APPEND _tdbf_tools ${DBASE_COMPAT_DIR}/${_tool})
  endforeach()
  add_custom_target(dbase_tdbf_tools ALL DEPENDS ${_tdbf_tools})
elseif(NOT FPC_EXECUTABLE)
  message(WARNING "Sin fpc: no se compilan tdbfcheck ni tdbfappend; dbase_compat_readers no podrá hacerse")
else()
  message(WARNING "No está ${DBASE_SAMPLES_DIR}/tools/tdbfcheck.pas: dbase_compat_readers no podrá hacerse")
endif()

add_test(NAME dbase_compat_readers
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/compat/compat.sh
    ${DBASE_COMPAT_DIR}/work $<TARGET_FILE:dbase_compat>
    ${DBASE_COMPAT_DIR}/tdbfcheck ${DBASE_COMPAT_DIR}/tdbfappend ${DBASE_SAMPLES_DIR})
set_tests_properties(dbase_compat_readers PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS "dbase;compat")

# The harnesses are built with clang (libFuzzer) by the script itself, since
# the main build may use another compiler.
add_test(NAME dbase_fuzz_corpus
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz/run.sh --corpus ${CMAKE_CURRENT_BINARY_DIR}/dbase-fuzz)
set_tests_properties(dbase_fuzz_corpus PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS "dbase;fuzz")
