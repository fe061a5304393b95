# Writes OUT.gz: a Debian changelog of VERSION, dated SOURCE_DATE_EPOCH (else
# the time of the commit the tree SOURCE_DIR is at), gzip'ed without a name
# or time of its own, so that two packings of one commit give the same bytes.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 0)
endif()
execute_process(COMMAND date -u -R -d @${epoch} OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE "${OUT}"
  "${NAME} (${VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${VERSION}; what changed is in the project's history.\n\n"
  " -- ${MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9nf "${OUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUT}")
endif()
