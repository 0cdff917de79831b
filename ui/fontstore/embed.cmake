# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed.cmake
# Writes a C++ source that defines nuvrel::fontstore::<name> as a span over the file's bytes.
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "fontstore: font file ${INPUT} is missing")
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "fontstore: font file ${INPUT} is empty")
endif()
# 32 bytes to a line keeps the generated file readable by tools that dislike huge lines.
string(REPEAT "[0-9a-f][0-9a-f]" 32 lineOfBytes)
string(REGEX REPLACE "(${lineOfBytes})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"ui/fontstore/fontstore.h\"\n\n"
  "namespace nuvrel::fontstore {\n"
  "namespace {\n"
  "alignas(16) const unsigned char data[${size}] = {\n${bytes}\n};\n"
  "}  // namespace\n"
  "constinit const std::span<const uint8_t> ${SYMBOL}{data, ${size}};\n"
  "}  // namespace nuvrel::fontstore\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
