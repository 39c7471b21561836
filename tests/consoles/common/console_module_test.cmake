# Test executables on the SDL console module fixture (consoles_module_fixture,
# defined in tests/consoles/common), for this folder and the consoles' own.
include_guard(GLOBAL)

# console_module_executable(<target> <sources>...): the executable takes the
# module to test on its command line. It stands in for SDL_UpdateRect to
# count the module's window updates; exporting its symbols makes the module
# bind to that stand-in first.
function(console_module_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE consoles_module_fixture)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# console_module_run(<target> <module> <prefix>): runs the executable's tests
# against one SDL console module, as <prefix>.<suite>.<test>, labelled with
# the module's name as well as the folder's.
function(console_module_run target module prefix)
  add_dependencies(${target} ${module})
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}." NO_PRETTY_VALUES
    EXTRA_ARGS "--console-module=$<TARGET_FILE:${module}>"
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" LABELS ${module})
endfunction()
