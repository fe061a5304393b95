# The program's version is set once, by project(VERSION) in the top-level
# CMakeLists.txt. Everything else that shows it (the window title, the version
# resource, the manifest, the release zip's name) takes it from the header and
# manifest made here.
set(WAVEDESK_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(WAVEDESK_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(WAVEDESK_VERSION_PATCH ${PROJECT_VERSION_PATCH})
if("${WAVEDESK_VERSION_PATCH}" STREQUAL "")
  set(WAVEDESK_VERSION_PATCH 0)
endif()
set(WAVEDESK_VERSION_TEXT ${PROJECT_VERSION})

set(WAVEDESK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wavedesk_version.h.in ${WAVEDESK_GENERATED_DIR}/wavedesk_version.h @ONLY)
# The application manifest wants four numbers.
configure_file(${PROJECT_SOURCE_DIR}/app/win32/wavedesk.manifest ${WAVEDESK_GENERATED_DIR}/wavedesk.exe.manifest
  @ONLY)
include_directories(${WAVEDESK_GENERATED_DIR})
