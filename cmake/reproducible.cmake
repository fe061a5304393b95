# Two builds of one commit give the same wavedesk.exe byte for byte, whatever
# folder they are built in and whenever they are built:
# - no source or build folder in the program (__FILE__, assert texts, debug
#   information name files relative to the tree instead);
# - no link time in the PE header (the linker would put the clock there);
# - no symbols or debug information, of our code or of the C runtime linked in
#   from the compiler's packages (its file names are the compiler's build
#   machine's); a release is built without -g anyway.
# The resource compiler writes no time stamps of its own.
if(WIN32 AND NOT MSVC)
  # The last map given is tried first: the build tree may lie inside the source tree.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
  add_link_options(-Wl,--no-insert-timestamp "$<$<CONFIG:Release>:-s>")
endif()
# The native release (the Debian package) likewise: no folder in the
# programs; CPack strips them.
if(NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()
