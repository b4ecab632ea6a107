# Import from and export to the exchange folder on a school of 5,000 students.
add_executable(intercambio_bench ${CMAKE_CURRENT_LIST_DIR}/intercambio_bench.cpp)
target_include_directories(intercambio_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(intercambio_bench PRIVATE vorazo_core)
