# Writes a C++ source that implements picture_data.h: one constant byte array
# per picture file and pictureBlock() mapping picture numbers onto them.
# Run with cmake -P and
#   PICTURES     picture number and file name, alternating, comma-separated
#   PICTURE_DIR  the folder holding the files
#   OUTPUT       the source to write
cmake_minimum_required(VERSION 3.20)

foreach(var PICTURES PICTURE_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_pictures.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "," ";" entries "${PICTURES}")
list(LENGTH entries count)
math(EXPR odd "${count} % 2")
if(count EQUAL 0 OR odd)
  message(FATAL_ERROR "embed_pictures.cmake: PICTURES must pair numbers with files")
endif()

set(arrays "")
set(cases "")
set(embedded "")
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET entries ${i} number)
  list(GET entries ${j} file)
  string(MAKE_C_IDENTIFIER "${file}" name)

  if(NOT file IN_LIST embedded)
    list(APPEND embedded "${file}")
    file(READ "${PICTURE_DIR}/${file}" hex HEX)
    if(hex STREQUAL "")
      message(FATAL_ERROR "embed_pictures.cmake: ${PICTURE_DIR}/${file} is empty")
    endif()
    # Sixteen bytes to a line.
    string(REPEAT "[0-9a-f]" 32 line_pattern)
    string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
    string(REPLACE ", \n" ",\n    " bytes "${bytes}")
    string(STRIP "${bytes}" bytes)
    string(APPEND arrays "// ${file}\nconst unsigned char ${name}[] = {\n    ${bytes}\n};\n\n")
  endif()
  string(APPEND cases "    case ${number}:\n      return {${name}, sizeof ${name}};\n")
endforeach()

file(WRITE "${OUTPUT}"
"// Made at build time by ui/images/embed_pictures.cmake from the picture
// files in ui/images; edit those (through generate_images.py), not this.
#include \"ui/images/picture_data.h\"

namespace {

${arrays}}  // namespace

PictureBlock pictureBlock(int number) {
  switch (number) {
${cases}    default:
      return {nullptr, 0};
  }
}
")
