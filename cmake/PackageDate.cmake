# Read by cpack before it makes a package: every file in the package, and the
# package's own members, carry one date, SOURCE_DATE_EPOCH. A date given in
# the environment is kept; otherwise it is the time of the commit checked out
# in the source directory, read now, so that a commit made after configuring
# dates its own package. Outside a git checkout (a source archive) with no
# date given, the files keep the times they have.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_ELUVIR_GIT)
  execute_process(COMMAND ${CPACK_ELUVIR_GIT} -C ${CPACK_ELUVIR_SOURCE_DIR} log -1 --format=%ct
                  RESULT_VARIABLE eluvir_git_status OUTPUT_VARIABLE eluvir_commit_time
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(eluvir_git_status EQUAL 0 AND eluvir_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${eluvir_commit_time})
  endif()
endif()
