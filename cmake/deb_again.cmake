# Run by cpack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS),
# before it copies it out and writes its .sha256. CPack's Installed-Size
# counts the folders' own sizes as the file system gives them (4 KiB on ext4,
# less on tmpfs), so two trees could give packages that differ in that one
# field. The package is made again by dpkg-deb from what CPack packed, with
# Installed-Size as dpkg counts it (each file's size in KiB, rounded up, and
# one for each folder); dpkg-deb writes the entries in name order and clamps
# their times to SOURCE_DATE_EPOCH (package_times.cmake), the owner root.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/deb-again")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/members" "${work}/tree/DEBIAN")
  file(CHMOD "${work}/tree" "${work}/tree/DEBIAN" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # CMake's archive reader takes the package's ar format too.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${deb}" WORKING_DIRECTORY "${work}/members"
                  RESULT_VARIABLE failed)
  file(GLOB data "${work}/members/data.tar.*")
  file(GLOB control "${work}/members/control.tar.*")
  if(failed OR NOT data OR NOT control)
    message(FATAL_ERROR "could not read ${deb} back")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${data}" WORKING_DIRECTORY "${work}/tree")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${control}" WORKING_DIRECTORY "${work}/tree/DEBIAN")

  file(GLOB_RECURSE files LIST_DIRECTORIES true "${work}/tree/*")
  set(kib 0)
  foreach(path IN LISTS files)
    if(path MATCHES "/tree/DEBIAN(/|$)")
      continue()
    endif()
    if(IS_DIRECTORY "${path}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${path}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${work}/tree/DEBIAN/control" fields)
  string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" fields "${fields}")
  file(WRITE "${work}/tree/DEBIAN/control" "${fields}")

  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${work}/tree" "${work}/again.deb"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not make ${deb} again")
  endif()
  file(RENAME "${work}/again.deb" "${deb}")
  file(REMOVE_RECURSE "${work}")
endforeach()
