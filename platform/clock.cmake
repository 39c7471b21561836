add_library(tessary_platform_clock STATIC ${CMAKE_CURRENT_LIST_DIR}/clock.cpp)
target_include_directories(tessary_platform_clock PUBLIC ${PROJECT_SOURCE_DIR})
