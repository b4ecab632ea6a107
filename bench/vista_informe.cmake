# The grouped report view rebuilding, sorting and enumerating a group-subtype table of 600 rows.
add_executable(vista_informe_bench ${CMAKE_CURRENT_LIST_DIR}/vista_informe_bench.cpp)
target_include_directories(vista_informe_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vista_informe_bench PRIVATE widgets)
