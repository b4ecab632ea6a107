# The organiser window driven offscreen over a large course: the longest time
# the event loop waits during a run, the label updates and the observer's cost.
add_executable(organizar_bench ${CMAKE_CURRENT_LIST_DIR}/organizar_bench.cpp)
target_include_directories(organizar_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(organizar_bench PRIVATE vorazo_core Qt6::Test)
