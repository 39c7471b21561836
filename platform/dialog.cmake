# Modal dialogs for card configuration: an FLTK window when an X display can
# be opened, else the controlling terminal through ncursesw.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSARY_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
find_library(TESSARY_FLTK_LIBRARY fltk REQUIRED)
find_package(X11 REQUIRED)

add_library(tessary_platform_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_signal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_terminal_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_chooser_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_window.cpp)
target_include_directories(tessary_platform_dialog PUBLIC ${PROJECT_SOURCE_DIR})
# Both libraries are shared: ncursesw keeps one set of globals per process,
# which the terminal console and these dialogs must share.
target_link_libraries(tessary_platform_dialog PUBLIC
  PkgConfig::TESSARY_NCURSESW ${TESSARY_FLTK_LIBRARY} X11::X11)
# Linked into card modules, whose only exports are their own contract.
set_target_properties(tessary_platform_dialog PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
