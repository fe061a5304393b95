# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). Every time in the
# zip is SOURCE_DATE_EPOCH, which CPack's archive writer honours: when the
# caller has not set it, it is the time of the commit the tree is at, so two
# packings of one commit give the same zip. Zip entries keep their times as
# local time: the packing runs in UTC so that the machine's zone does not show.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY "${CPACK_WAVEDESK_SOURCE_DIR}"
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "not a git checkout and SOURCE_DATE_EPOCH is not set: the zip takes the files' own times")
  endif()
endif()
set(ENV{TZ} "UTC")
