# Checks one manual page against its program:
#   cmake -DPROGRAM=<built program> -DPAGE=<page.1> [-DGROFF=<groff>] -P check-manpage.cmake
# - the page formats without a single groff warning (when groff is there);
# - every option and every environment setting that `PROGRAM --help` names
#   is in the page;
# - the page's header names the version that `PROGRAM --version` prints.
cmake_minimum_required(VERSION 3.20)

file(READ ${PAGE} source)
# The page's source with its hyphen escapes undone, as a reader sees it.
string(REPLACE "\\-" "-" text "${source}")
set(failures "")

if(GROFF AND EXISTS ${GROFF})
  execute_process(COMMAND ${GROFF} -t -man -Tutf8 -ww -z ${PAGE}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND failures "groff: ${warnings}\n")
  endif()
else()
  message(STATUS "groff not found: formatting not checked")
endif()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(APPEND failures "${PROGRAM} --help exited with ${status}\n")
endif()
string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${help}")
string(REGEX MATCHALL "[A-Z][A-Z0-9]*_[A-Z0-9_]+|COMSPEC" settings "${help}")
list(REMOVE_DUPLICATES options)
list(REMOVE_DUPLICATES settings)
foreach(word IN LISTS options settings)
  string(FIND "${text}" "${word}" at)
  if(at EQUAL -1)
    string(APPEND failures "--help names ${word}, the page does not\n")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version_line)
string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" version "${version_line}")
string(REGEX MATCH "\n\\.TH [^\n]*" header "\n${source}")
string(FIND "${header}" " ${version}\"" at)
if(version STREQUAL "" OR at EQUAL -1)
  string(APPEND failures "the page header '${header}' does not name version '${version}'\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${PAGE}:\n${failures}")
endif()
list(LENGTH options option_count)
list(LENGTH settings setting_count)
message(STATUS "${PAGE}: formats cleanly; names ${option_count} options, ${setting_count} settings, version ${version}")
