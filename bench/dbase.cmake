# The engine's benchmark, with shapelib alongside when installed.
add_executable(dbase_bench ${CMAKE_CURRENT_LIST_DIR}/dbase_bench.cpp)
target_link_libraries(dbase_bench PRIVATE dbase)

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SHAPELIB QUIET IMPORTED_TARGET shapelib)
endif()
if(SHAPELIB_FOUND)
  target_link_libraries(dbase_bench PRIVATE PkgConfig::SHAPELIB)
  target_compile_definitions(dbase_bench PRIVATE HAVE_SHAPELIB)
else()
  message(STATUS "dbase_bench: shapelib not found, compared without it")
endif()
