# cmake -DBINARY=in -DSYMBOL=name -DHEADER=out.h -P embed.cmake
file(READ ${BINARY} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${HEADER}.tmp
  "// Generated from ${BINARY}; do not edit.\n#pragma once\n\n"
  "inline constexpr unsigned char ${SYMBOL}[${size}] = {\n    ${bytes}\n};\n")
file(COPY_FILE ${HEADER}.tmp ${HEADER} ONLY_IF_DIFFERENT)
