add_library(tessary_platform_joystick STATIC ${CMAKE_CURRENT_LIST_DIR}/joystick.cpp)
target_include_directories(tessary_platform_joystick PUBLIC ${PROJECT_SOURCE_DIR})
