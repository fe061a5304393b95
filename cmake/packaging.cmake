# The release for Windows users: cpack (or scripts/make-release) makes
# wavedesk-<version>-win32.zip and its .sha256 from the install() rules of the
# whole tree. The zip holds one folder, wavedesk-<version>-win32, with the
# programs at its top (each program's install() rule sits beside its target
# and installs to WAVEDESK_INSTALL_BINDIR), README.txt, SCPI.txt and
# LICENSE.txt.
set(WAVEDESK_INSTALL_BINDIR .)
# Folders made while installing get these rights, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The texts for Windows users: the user guide (docs/user-guide.txt, with the
# version filled in) as README.txt, the network instrument's commands and
# errors (docs/scpi-commands.txt) as SCPI.txt and the license as LICENSE.txt,
# so that a double click opens each in Notepad; CR LF line ends, which every
# Notepad shows as lines, and README.txt and SCPI.txt in UTF-8 with a
# byte-order mark, without which Notepad before Windows 10 reads them in the
# system's code page and garbles the Russian control names.
# scripts/check-release-texts checks them in the zip.
set(release_texts ${PROJECT_BINARY_DIR}/release-texts)
string(ASCII 239 187 191 utf8_bom)
foreach(pair "docs/user-guide.txt|README.txt|${utf8_bom}" "docs/scpi-commands.txt|SCPI.txt|${utf8_bom}"
             "LICENSE|LICENSE.txt|")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  list(GET pair 2 start)
  file(READ ${PROJECT_SOURCE_DIR}/${source} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${release_texts}/${target} "${start}${text}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
endforeach()
install(FILES ${release_texts}/README.txt ${release_texts}/SCPI.txt ${release_texts}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The wavedesk developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control panel for a two-channel DDS signal generator")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES OFF)   # the zip holds the very files the tests ran
set(CPACK_VERBATIM_VARIABLES ON)
# Entry times from the commit, not the clock: read when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_times.cmake)
# Entries in the order of their names, not the file system's.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_in_name_order.cmake)
set(CPACK_WAVEDESK_SOURCE_DIR ${PROJECT_SOURCE_DIR})   # where package_times.cmake asks git
include(CPack)
