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
  # For tessary_run, which builds every module there is.
  set_property(GLOBAL APPEND PROPERTY TESSARY_MODULES ${name})
endfunction()

# tessary_card(<name> SOURCES ... [LIBRARIES ...]
#              [ROM <6502 sources .s> <one .cfg> ROM_SYMBOL <symbol>])
# A slot card in one call: its code as the object library <name>_card, so
# that the tests link the very objects the module is made of, and the module
# build/modules/<name>.so. ROM assembles the card's own 6502 code into
# <base>.bin in the card's build folder (<base>: the first source's name) and
# embeds it as `inline constexpr unsigned char <symbol>[]` in the header
# "<name>_<base>.h", for the card's sources to include.
function(tessary_card name)
  cmake_parse_arguments(ARG "" "ROM_SYMBOL" "SOURCES;LIBRARIES;ROM" ${ARGN})
  set(card ${name}_card)
  add_library(${card} OBJECT ${ARG_SOURCES})
  set_target_properties(${card} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${card} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${card} PUBLIC tessary_plugin ${ARG_LIBRARIES})

  if(ARG_ROM OR ARG_ROM_SYMBOL)
    set(rom_sources ${ARG_ROM})
    list(FILTER rom_sources INCLUDE REGEX "\\.s$")
    set(rom_config ${ARG_ROM})
    list(FILTER rom_config INCLUDE REGEX "\\.cfg$")
    list(LENGTH ARG_ROM given)
    list(LENGTH rom_sources source_count)
    list(LENGTH rom_config config_count)
    math(EXPR known "${source_count} + ${config_count}")
    if(source_count EQUAL 0 OR NOT config_count EQUAL 1 OR NOT known EQUAL given OR NOT ARG_ROM_SYMBOL)
      message(FATAL_ERROR "tessary_card(${name}): ROM takes 6502 sources (.s) and one linker "
                          "configuration (.cfg), and ROM_SYMBOL the name of the bytes in C++")
    endif()
    list(GET rom_sources 0 first_source)
    get_filename_component(base ${first_source} NAME_WE)
    set(binary ${CMAKE_CURRENT_BINARY_DIR}/${base}.bin)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/generated/${name}_${base}.h)
    tessary_6502(${name}_${base}_bin SOURCES ${rom_sources} CONFIG ${rom_config} OUTPUT ${binary})
    tessary_embed(${name}_${base} BINARY ${binary} SYMBOL ${ARG_ROM_SYMBOL} HEADER ${header})
    add_dependencies(${name}_${base} ${name}_${base}_bin)
    target_sources(${card} PRIVATE ${header})
    target_include_directories(${card} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endif()

  tessary_module(${name} LIBRARIES ${card})
  # For the tests that hold every card to the same contract.
  set_property(GLOBAL APPEND PROPERTY TESSARY_CARDS ${name})
endfunction()

# tessary_directory_targets(<variable> <source dir>)
# Every target defined in the directory and the directories it added.
function(tessary_directory_targets variable dir)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    tessary_directory_targets(more ${subdir})
    list(APPEND targets ${more})
  endforeach()
  set(${variable} ${targets} PARENT_SCOPE)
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
