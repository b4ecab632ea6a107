# Demo department folder for SelvarDep.
add_executable(demo_departamento ${CMAKE_CURRENT_LIST_DIR}/demo_departamento.cpp)
target_link_libraries(demo_departamento PRIVATE selvardep_core)
