# Installs the build tree into a scratch prefix and checks what landed where:
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> [-DSCREEN_FONT=ON] -P install-check.cmake
# With SCREEN_FONT the screen fonts, their fontconfig snippet and its link in
# the prefix's conf.d are checked too.
# The journeys of the installed program then run it from there.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(FONT_FILES "")
if(SCREEN_FONT)
  foreach(ttf EluvirTamil-Regular EluvirTamil-Bold EluvirMono-Regular EluvirMono-Bold)
    list(APPEND FONT_FILES share/fonts/truetype/eluvir/${ttf}.ttf)
  endforeach()
  list(APPEND FONT_FILES share/consolefonts/EluvirTamil16.psf
       share/fontconfig/conf.avail/65-eluvir-tamil.conf etc/fonts/conf.d/65-eluvir-tamil.conf)
endif()
set(missing "")
foreach(file bin/eluvir bin/scrivex share/eluvir/table.tam share/eluvir/tamil.font
             share/man/man1/eluvir.1 share/man/man1/scrivex.1 share/doc/eluvir/README.md
             share/doc/eluvir/LICENSE ${FONT_FILES})
  if(NOT EXISTS ${PREFIX}/${file})
    string(APPEND missing " ${file}")
  endif()
endforeach()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "not installed:${missing}")
endif()
