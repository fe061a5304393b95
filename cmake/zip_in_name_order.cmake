# Run by cpack once it has packed (CPACK_POST_BUILD_SCRIPTS), before it copies
# the zip out and writes its .sha256. CPack's archive writer adds the files in
# the order the file system lists the folder (ext4 by a hash with a seed of
# its own, tmpfs newest first), so two trees could give zips with the same
# entries in different orders. The zip is written again, by CMake's own
# archive writer, with the same entries in the order of their names; the
# times come from SOURCE_DATE_EPOCH as before (package_times.cmake).
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder "${CPACK_TEMPORARY_DIRECTORY}" NAME)
  # file(GLOB) lists in name order.
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT entries)
  set(list_file "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt")
  string(REPLACE ";" "\n" lines "${entries}")
  file(WRITE "${list_file}" "${lines}\n")
  file(REMOVE "${zip}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip "--files-from=${list_file}"
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${zip} again in name order")
  endif()
endforeach()
