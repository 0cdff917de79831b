# Writes OUTPUT, a C++ file defining for each NAME=FILE pair of PICTURES the byte array
# tarnwick::NAME and its length tarnwick::NAMESize.
set(text "// Generated from the painted pictures; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nnamespace tarnwick {\n\n")
string(REPEAT "[0-9a-f]" 64 lineOfHex)
foreach(pair IN LISTS PICTURES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "(${lineOfHex})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND text "extern const uint8_t ${name}[];\nalignas(16) const uint8_t ${name}[] = {\n${hex}\n};\n"
    "extern const size_t ${name}Size;\nconst size_t ${name}Size = sizeof(${name});\n\n")
endforeach()
string(APPEND text "}  // namespace tarnwick\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
