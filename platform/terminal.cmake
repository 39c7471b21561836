# The text terminal as a character console (ncursesw): screen, colours and keys.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET GLOBAL ncursesw)
add_library(tessary_platform_terminal STATIC
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_cp437.cpp)
target_include_directories(tessary_platform_terminal PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tessary_platform_terminal PUBLIC PkgConfig::NCURSESW)
