# Debian's header-only libraries for both builds: Boost (Beast's HTTP parser,
# the serial number's name-based UUID) and nlohmann-json. The cross compiler must not see all of /usr/include (the
# system's C headers are not mingw's), so each library's own folder is linked
# into an include folder of the build tree that holds nothing else.
#
# wavedesk_system_headers(TARGET FOLDER HEADER): an interface target whose
# include folder holds FOLDER (/usr/include/FOLDER), checked by HEADER.
set(WAVEDESK_SYSTEM_HEADERS ${PROJECT_BINARY_DIR}/system-headers)

function(wavedesk_system_headers target folder header)
  find_path(wavedesk_${folder}_root ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT wavedesk_${folder}_root)
    message(FATAL_ERROR "${header} not found in /usr/include: run scripts/install-deps.sh")
  endif()
  set(dir ${WAVEDESK_SYSTEM_HEADERS}/${target})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${wavedesk_${folder}_root}/${folder} ${dir}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${dir})
endfunction()

wavedesk_system_headers(wavedesk_boost_headers boost boost/beast/http/parser.hpp)
wavedesk_system_headers(wavedesk_json_headers nlohmann nlohmann/json.hpp)
