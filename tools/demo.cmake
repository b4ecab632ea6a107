# Demo exchange folder of a secondary school for Vorazo (scripts/run-vorazo.sh runs it).
add_executable(demo_escuela ${CMAKE_CURRENT_LIST_DIR}/demo_escuela.cpp)
target_include_directories(demo_escuela PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(demo_escuela PRIVATE vorazo_core)
