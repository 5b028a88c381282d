# The command line of eluvir outside a terminal: --help and --version answer,
# an unknown argument is refused, and without a terminal the program draws
# nothing, says why in one line on standard error and exits with 1.
set(failures "")

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Usage: eluvir")
  string(APPEND failures "--help: status ${status}\n")
endif()

execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^eluvir [0-9]+\\.[0-9]+")
  string(APPEND failures "--version: status ${status}, '${out}'\n")
endif()

execute_process(COMMAND ${PROGRAM} --frobnicate OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err MATCHES "frobnicate")
  string(APPEND failures "unknown argument: status ${status}, '${err}'\n")
endif()

# Standard input and output are files here, not a terminal.
execute_process(COMMAND ${PROGRAM} INPUT_FILE ${CMAKE_CURRENT_LIST_FILE}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(REGEX MATCHALL "\n" breaks "${err}")
list(LENGTH breaks lines)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT lines EQUAL 1 OR NOT err MATCHES "^eluvir: ")
  string(APPEND failures "without a terminal: status ${status}, stdout '${out}', stderr '${err}'\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
