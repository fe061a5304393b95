# wavedesk for Linux as a Debian package: cpack (or scripts/make-release) in a
# native tree makes wavedesk_<version>_<arch>.deb from the install() rules,
# which `cmake --install build/host --prefix ~/.local` follows too: the
# sender and the virtual generator (each program's rule beside its target,
# to WAVEDESK_INSTALL_BINDIR), their manual pages made from their --help by
# help2man, the bash completion of the sender's commands and options made
# from its help pages, and the documents with the copyright and changelog
# Debian asks for. Two builds of one commit give the same package, byte for
# byte (SOURCE_DATE_EPOCH for every time; scripts/check-release compares).
include(GNUInstallDirs)
set(linux_texts ${PROJECT_BINARY_DIR}/linux-package)
file(MAKE_DIRECTORY ${linux_texts})
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# The manual pages and the completion, made from the built programs' help
# (the one place their commands and options are written).
set(man_pages ${linux_texts}/wavedesk-send.1.gz ${linux_texts}/wavedesk-vgen.1.gz)
set(completion ${linux_texts}/wavedesk-send.bash)
add_custom_command(
  OUTPUT ${man_pages} ${completion}
  COMMAND ${CMAKE_COMMAND} -DSENDER=$<TARGET_FILE:wavedesk-send> -DVGEN=$<TARGET_FILE:wavedesk-vgen>
          -DOUT=${linux_texts} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/help_pages.cmake
  DEPENDS wavedesk-send wavedesk-vgen ${PROJECT_SOURCE_DIR}/cmake/help_pages.cmake
          ${PROJECT_SOURCE_DIR}/cmake/wavedesk-send.bash.in
  COMMENT "manual pages and bash completion from the programs' help")
add_custom_target(wavedesk_help_pages ALL DEPENDS ${man_pages} ${completion})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME wavedesk-send)

# The documents, laid out as in the tree, so that the README's links hold.
install(FILES README.md DESTINATION ${package_doc})
install(FILES docs/design.md docs/instrument.md docs/response.md docs/sender.md docs/testing.md
              docs/troubleshooting.md docs/scpi-commands.txt docs/response-rc-lowpass.svg
              docs/panel.png docs/panel-100-to-150.png
        DESTINATION ${package_doc}/docs)

# Debian's copyright file (the machine-readable format) from LICENSE, and a
# changelog of this version, dated by the commit.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" copyright_line "${license}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holder "${copyright_line}")
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license}")
string(REGEX REPLACE "\n$" "" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(WRITE ${linux_texts}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n\n"
  "Files: *\nCopyright: ${copyright_holder}\nLicense: Expat\n ${license_body}\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${linux_texts}/copyright DESTINATION ${package_doc})
set(WAVEDESK_MAINTAINER "The wavedesk developers <dev@wavedesk.invalid>")
install(CODE "
  set(changelog \"${linux_texts}/changelog\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -DOUT=\${changelog} -DVERSION=${PROJECT_VERSION}
    -DNAME=${PROJECT_NAME} \"-DMAINTAINER=${WAVEDESK_MAINTAINER}\" -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"could not write the changelog\")
  endif()
  file(INSTALL \${changelog}.gz DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${package_doc}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The wavedesk developers")
set(CPACK_PACKAGE_CONTACT "${WAVEDESK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line tools for a two-channel DDS signal generator")
set(CPACK_PACKAGE_DESCRIPTION
  "wavedesk-send sends a DDS signal generator on a serial port the frames of the\n"
  "wavedesk panel: one frequency, sweeps and lists from a shell or a script,\n"
  "the generator as a network instrument for VISA programs (SCPI over a raw\n"
  "socket and VXI-11), and a frequency response read from an oscilloscope.\n"
  "wavedesk-vgen plays the generator at the far end of a pty, for trying it\n"
  "all without the hardware.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# serve's DNS-SD adverts go out through the system's mDNS daemon; it serves
# without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS avahi-daemon)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_times.cmake)
# Made again by dpkg-deb, with an Installed-Size that no file system changes.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_again.cmake)
set(CPACK_WAVEDESK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
