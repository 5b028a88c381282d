# The whole program under a pseudo-terminal: start-up, the edit-to-Tamil
# cycle and memory, beside vim. Needs the terminal tests' libvterm harness
# (built with the tests where Debian's libvterm-dev is found). A timed
# command of its own, never registered with CTest.
if(TARGET eluvir_pty_harness)
  add_executable(session_bench ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp)
  target_link_libraries(session_bench PRIVATE eluvir_pty_harness eluvir_warnings)
  target_compile_definitions(session_bench PRIVATE ELUVIR_PATH="$<TARGET_FILE:eluvir>")
  add_dependencies(session_bench eluvir scrivex)
endif()
