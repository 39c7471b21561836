# Build helpers shared by every part of the tree.

# tessary_module(<name> SOURCES ... [LIBRARIES ...])
# A plug-in module: build/modules/<name>.so, hidden visibility so that only
# the TESSARY_EXPORT symbols show, no undefined symbols left for the host.
function(tessary_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TESSARY_MODULE_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE tessary_plugin ${ARG_LIBRARIES})
  # Static libraries linked in stay private: nm -D shows only the exports.
  target_link_options(${name} PRIVATE -Wl,-z,defs -Wl,--exclude-libs,ALL)
endfunction()

# tessary_6502(<target> SOURCES a.s ... CONFIG file.cfg OUTPUT path
#              [INCLUDES dir ...] [DEFINES SYM=VAL ...])
# Assembles 6502 sources with ca65 and links them with ld65 into OUTPUT.
function(tessary_6502 target)
  cmake_parse_arguments(ARG "" "CONFIG;OUTPUT" "SOURCES;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  find_program(CA65 ca65 REQUIRED)
  find_program(LD65 ld65 REQUIRED)
  set(objects)
  set(include_flags)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND include_flags -I ${dir})
  endforeach()
  set(define_flags)
  foreach(def ${ARG_DEFINES})
    list(APPEND define_flags -D ${def})
  endforeach()
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(base ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_${base}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CA65} --cpu 65C02 ${include_flags} ${define_flags} -o ${obj} ${abs}
      DEPENDS ${abs} ${ARG_DEPENDS}
      IMPLICIT_DEPENDS ASM ${abs}
      COMMENT "ca65 ${src}")
    list(APPEND objects ${obj})
  endforeach()
  get_filename_component(cfg ${ARG_CONFIG} ABSOLUTE)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${LD65} -C ${cfg} -o ${ARG_OUTPUT} ${objects}
    DEPENDS ${objects} ${cfg}
    COMMENT "ld65 ${target}")
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# tessary_embed(<target> BINARY file SYMBOL name HEADER out.h)
# Turns an assembled binary into a C++ header holding
#   inline constexpr unsigned char <name>[] = {...};
# so a module carries bytes assembled from our own source, never typed in.
function(tessary_embed target)
  cmake_parse_arguments(ARG "" "BINARY;SYMBOL;HEADER" "DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${ARG_HEADER}
    COMMAND ${CMAKE_COMMAND} -DBINARY=${ARG_BINARY} -DSYMBOL=${ARG_SYMBOL} -DHEADER=${ARG_HEADER}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${ARG_BINARY} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake ${ARG_DEPENDS}
    COMMENT "embed ${ARG_SYMBOL}")
  add_custom_target(${target} DEPENDS ${ARG_HEADER})
endfunction()
