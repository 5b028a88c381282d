# Installs the build tree into a scratch prefix and checks what landed where:
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P install-check.cmake
# The journeys of the installed program then run it from there.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(missing "")
foreach(file bin/eluvir bin/scrivex share/eluvir/table.tam share/eluvir/tamil.font
             share/man/man1/eluvir.1 share/man/man1/scrivex.1 share/doc/eluvir/README.md
             share/doc/eluvir/LICENSE)
  if(NOT EXISTS ${PREFIX}/${file})
    string(APPEND missing " ${file}")
  endif()
endforeach()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "not installed:${missing}")
endif()
