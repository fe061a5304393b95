# Turns the page's source files (page/index.html, page.css, page.js) into
# constant data of the program, and the style's and script's SHA-256 into
# the base64 that the page's Content-Security-Policy names them by.
# Plain CMake, run at build time: -DPAGE_DIR=... -DOUTPUT=...

set(base64_digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# The base64 of the bytes a hexadecimal text spells.
function(hex_to_base64 hex out)
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    math(EXPR left "${length} - ${at}")
    if(left GREATER_EQUAL 6)
      set(take 6)
    else()
      set(take ${left})
    endif()
    string(SUBSTRING "${hex}" ${at} ${take} group)
    # Pad the group to three bytes; the padding's digits become "=".
    set(padded "${group}")
    string(LENGTH "${padded}" plength)
    while(plength LESS 6)
      string(APPEND padded "0")
      string(LENGTH "${padded}" plength)
    endwhile()
    math(EXPR value "0x${padded}")
    math(EXPR digits "(${take} / 2) + 1")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      if(digits GREATER 0)
        string(SUBSTRING "${base64_digits}" ${index} 1 digit)
        string(APPEND text "${digit}")
      else()
        string(APPEND text "=")
      endif()
      math(EXPR digits "${digits} - 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A C++ array of the file's bytes, named NAME, and NAME_SIZE.
function(embed_file file name out)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  set(${out} "extern const char ${name}[] = {\n${bytes}0};\nextern const std::size_t ${name}Size = ${size};\n" PARENT_SCOPE)
endfunction()

embed_file("${PAGE_DIR}/index.html" kPageHtml html)
embed_file("${PAGE_DIR}/page.css" kPageCss css)
embed_file("${PAGE_DIR}/page.js" kPageScript script)
file(SHA256 "${PAGE_DIR}/page.css" css_sha)
file(SHA256 "${PAGE_DIR}/page.js" script_sha)
hex_to_base64("${css_sha}" css_hash)
hex_to_base64("${script_sha}" script_hash)

file(WRITE "${OUTPUT}.new"
  "// Made by tools/web/embed_page.cmake from tools/web/page/: do not edit.\n"
  "#include <cstddef>\n\n"
  "${html}\n${css}\n${script}\n"
  "extern const char kPageCssHash[] = \"sha256-${css_hash}\";\n"
  "extern const char kPageScriptHash[] = \"sha256-${script_hash}\";\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
