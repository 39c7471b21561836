add_library(tessary_platform_profile STATIC ${CMAKE_CURRENT_LIST_DIR}/profile.cpp)
target_include_directories(tessary_platform_profile PUBLIC ${PROJECT_SOURCE_DIR})
