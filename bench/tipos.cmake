# The types window's work on a course of 600 students, 100 subjects and 30 groups.
add_executable(tipos_bench ${CMAKE_CURRENT_LIST_DIR}/tipos_bench.cpp)
target_include_directories(tipos_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tipos_bench PRIVATE vorazo_core)
