add_library(tessary_platform_dynload STATIC ${CMAKE_CURRENT_LIST_DIR}/dynload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dynload_elf.cpp)
target_include_directories(tessary_platform_dynload PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tessary_platform_dynload PUBLIC ${CMAKE_DL_LIBS} tessary_platform_regular_file)
