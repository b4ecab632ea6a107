# The automatic organiser on generated typical and limit-sized courses.
add_executable(organizador_bench ${CMAKE_CURRENT_LIST_DIR}/organizador_bench.cpp)
target_include_directories(organizador_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(organizador_bench PRIVATE vorazo_organizador)
