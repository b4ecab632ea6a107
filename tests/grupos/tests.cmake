# A program that kills one of the program's crash-safe writes at random
# moments and checks the folder afterwards with the engine and with the
# independent readers of the compatibility check (Perl XBase's dbf_dump,
# TDbf's checker). A few dozen runs here; the same program takes a larger
# count for a longer search:
#   build/tests/PROGRAMA 1000 /tmp/corte build/tests/dbase-compat/tdbfcheck
function(vorazo_prueba_corte programa prueba)
  add_executable(${programa} ${CMAKE_CURRENT_LIST_DIR}/corte/${programa}.cpp)
  target_link_libraries(${programa} PRIVATE vorazo_core)
  target_include_directories(${programa} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(TARGET dbase_tdbf_tools)
    add_dependencies(${programa} dbase_tdbf_tools)
  endif()
  add_test(NAME ${prueba}
    COMMAND ${programa} 40 ${CMAKE_CURRENT_BINARY_DIR}/${programa}-trabajo
      ${CMAKE_CURRENT_BINARY_DIR}/dbase-compat/tdbfcheck)
  set_tests_properties(${prueba} PROPERTIES TIMEOUT 600 LABELS "grupos;corte")
endfunction()

# The import.
vorazo_prueba_corte(corte_importacion importacion_interrumpida)
# TIPOS and TIPGRUP, replaced as one by the renumbering when step 5 opens, the
# merge when it is left and the organiser's write.
vorazo_prueba_corte(corte_tipos tipos_interrumpidos)

# Nothing below the shell includes it, and the services include no step.
add_test(NAME capas_vorazo COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/capas.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(capas_vorazo PROPERTIES LABELS "grupos")
