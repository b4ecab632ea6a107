# The import killed at random moments: afterwards every table of the folder
# opens with the engine and with the independent readers of the compatibility
# check (Perl XBase's dbf_dump, TDbf's checker). A few dozen runs here; the
# same program takes a larger count for a longer search:
#   build/tests/corte_importacion 1000 /tmp/corte build/tests/dbase-compat/tdbfcheck
add_executable(corte_importacion ${CMAKE_CURRENT_LIST_DIR}/corte/corte_importacion.cpp)
target_link_libraries(corte_importacion PRIVATE vorazo_core)
target_include_directories(corte_importacion PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
if(TARGET dbase_tdbf_tools)
  add_dependencies(corte_importacion dbase_tdbf_tools)
endif()
add_test(NAME importacion_interrumpida
  COMMAND corte_importacion 40 ${CMAKE_CURRENT_BINARY_DIR}/corte-importacion
    ${CMAKE_CURRENT_BINARY_DIR}/dbase-compat/tdbfcheck)
set_tests_properties(importacion_interrumpida PROPERTIES TIMEOUT 600 LABELS "grupos;corte")

# The same for TIPOS and TIPGRUP, replaced as one by the renumbering when step 5
# opens, the merge when it is left and the organiser's write:
#   build/tests/corte_tipos 1000 /tmp/corte-tipos build/tests/dbase-compat/tdbfcheck
add_executable(corte_tipos ${CMAKE_CURRENT_LIST_DIR}/corte/corte_tipos.cpp)
target_link_libraries(corte_tipos PRIVATE vorazo_core)
target_include_directories(corte_tipos PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
if(TARGET dbase_tdbf_tools)
  add_dependencies(corte_tipos dbase_tdbf_tools)
endif()
add_test(NAME tipos_interrumpidos
  COMMAND corte_tipos 40 ${CMAKE_CURRENT_BINARY_DIR}/corte-tipos
    ${CMAKE_CURRENT_BINARY_DIR}/dbase-compat/tdbfcheck)
set_tests_properties(tipos_interrumpidos PROPERTIES TIMEOUT 600 LABELS "grupos;corte")

# Nothing below the shell includes it, and the services include no step.
add_test(NAME capas_vorazo COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/capas.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(capas_vorazo PROPERTIES LABELS "grupos")
