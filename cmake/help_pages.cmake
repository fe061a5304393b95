# Run at build time (cmake -P) with SENDER and VGEN, the built programs, OUT
# and SOURCE_DIR: writes into OUT the manual pages wavedesk-send.1.gz and
# wavedesk-vgen.1.gz (help2man, from --help and --version; the sender's with
# each command's own page, wavedesk-send COMMAND --help) and the bash
# completion wavedesk-send.bash (cmake/wavedesk-send.bash.in with the
# commands and options of the help pages). The help is the one place the
# commands and options are written; nothing here repeats them.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")   # help2man's date
  endif()
endif()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C.UTF-8)

function(help_of out)
  execute_process(COMMAND "${SENDER}" ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${SENDER} ${ARGN} --help failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands: the words the short page's "Commands:" list begins its lines with.
help_of(main_page)
string(REGEX REPLACE ".*\nCommands:\n" "" listed "${main_page}")
string(REGEX REPLACE "\n\n.*" "" listed "${listed}")
string(REGEX MATCHALL "\n  [a-z]+ |^  [a-z]+ " command_lines "${listed}")
set(commands "")
foreach(line IN LISTS command_lines)
  string(STRIP "${line}" word)
  list(APPEND commands ${word})
endforeach()
list(REMOVE_DUPLICATES commands)
if(NOT commands)
  message(FATAL_ERROR "no commands found in ${SENDER} --help")
endif()

# Options: the common ones begin the short page's option lines; a command's
# are every option its page names. One followed by a word in capitals (or a
# number's choices) takes a value, FILE a file's, DEVICE a device's, CMD a
# command's.
function(options_of text out)
  string(REGEX MATCHALL "--[a-z][a-z0-9-]*" found "${text}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  string(REPLACE ";" " " found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
function(values_of text kind out)
  # Where an option is given with its value: an option line ("  --port
  # DEVICE", "--in N, --out N") or a usage line's brackets ("[--exec CMD]").
  string(REGEX MATCHALL "(\n  |, |\\[)--[a-z][a-z0-9-]*[ =]${kind}" found "${text}")
  string(REGEX REPLACE "(\n  |, |\\[)(--[a-z][a-z0-9-]*)[ =]${kind}" "\\2" found "${found}")
  set(all ${${out}} ${found})
  list(REMOVE_DUPLICATES all)
  list(SORT all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "\n  (--[a-z][a-z0-9-]*|-[a-z])" common_lines "${main_page}")
string(REGEX MATCHALL "--[a-z][a-z0-9-]*" common "${common_lines}")
string(REGEX MATCHALL "\n  --[a-z][a-z0-9-]*, -[a-z]" short_lines "${main_page}")
string(REGEX MATCHALL " -[a-z]" short "${short_lines}")
string(REPLACE " " "" short "${short}")
list(APPEND common ${short})
string(REPLACE ";" " " common "${common}")
set(all_pages "${main_page}")
set(command_cases "")
set(sections "")
foreach(command IN LISTS commands)
  help_of(page ${command})
  string(APPEND all_pages "${page}")
  options_of("${page} ${common}" own)
  string(APPEND command_cases "    ${command}) opts=\"${own}\" ;;\n")
  # The page in the manual as it is printed, each line as it stands.
  string(REPLACE "\\" "\\e" roff "${page}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" roff "\n${roff}")
  string(APPEND sections ".SS \"wavedesk-send ${command}\"\n.nf${roff}.fi\n")
endforeach()
set(file_values "")
set(device_values "")
set(command_values "")
set(other_values "")
values_of("${all_pages}" "FILE" file_values)
values_of("${all_pages}" "DEVICE" device_values)
values_of("${all_pages}" "CMD" command_values)
values_of("${all_pages}" "[A-Z0-9][A-Za-z0-9_:|.]*" other_values)
foreach(name file_values device_values command_values other_values)
  string(REPLACE ";" "|" ${name} "${${name}}")
  if(${name} STREQUAL "")
    set(${name} "--")   # a pattern no word given matches
  endif()
endforeach()
string(REPLACE ";" " " COMMANDS "${commands}")
set(COMMON_OPTIONS "${common}")
set(COMMAND_CASES "${command_cases}")
set(FILE_VALUES "${file_values}")
set(DEVICE_VALUES "${device_values}")
set(COMMAND_VALUES "${command_values}")
set(OTHER_VALUES "${other_values}")
configure_file("${SOURCE_DIR}/cmake/wavedesk-send.bash.in" "${OUT}/wavedesk-send.bash" @ONLY)

# The manual pages.
file(WRITE "${OUT}/wavedesk-send.h2m" "[COMMANDS]\n${sections}\n[SEE ALSO]\nwavedesk-vgen(1); the documents in /usr/share/doc/wavedesk.\n")
file(WRITE "${OUT}/wavedesk-vgen.h2m" "[SEE ALSO]\nwavedesk-send(1); the documents in /usr/share/doc/wavedesk.\n")
foreach(pair "${SENDER}|wavedesk-send|the DDS generator's frames from a shell or a script"
             "${VGEN}|wavedesk-vgen|a virtual DDS generator at the far end of a pty")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 program)
  list(GET pair 1 name)
  list(GET pair 2 summary)
  execute_process(COMMAND help2man --no-info "--name=${summary}" "--include=${OUT}/${name}.h2m"
                          "--output=${OUT}/${name}.1" "${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "help2man failed on ${program}")
  endif()
  execute_process(COMMAND gzip -9nf "${OUT}/${name}.1" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${OUT}/${name}.1")
  endif()
endforeach()
