# Makes the Debian package with CPack into a scratch directory and checks
# its contents and control fields:
#   cmake -DBUILD_DIR=<build> -DOUT=<scratch dir> [-DSCREEN_FONT=ON] -P package-check.cmake
# With SCREEN_FONT the fonts must be where Debian keeps them, with the
# fontconfig snippet linked from /etc/fonts/conf.d.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
file(GLOB debs ${OUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${OUT}, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE status)
execute_process(COMMAND dpkg-deb --field ${debs} Package Version Depends OUTPUT_VARIABLE fields)
set(problems "")
set(FONT_FILES "")
if(SCREEN_FONT)
  foreach(ttf EluvirTamil-Regular EluvirTamil-Bold EluvirMono-Regular EluvirMono-Bold)
    list(APPEND FONT_FILES usr/share/fonts/truetype/eluvir/${ttf}.ttf)
  endforeach()
  list(APPEND FONT_FILES usr/share/consolefonts/EluvirTamil16.psf
       usr/share/fontconfig/conf.avail/65-eluvir-tamil.conf)
  string(FIND "${contents}"
         "./etc/fonts/conf.d/65-eluvir-tamil.conf -> /usr/share/fontconfig/conf.avail/65-eluvir-tamil.conf\n"
         at)
  if(at EQUAL -1)
    string(APPEND problems "the package does not link the fontconfig snippet into /etc/fonts/conf.d\n")
  endif()
endif()
foreach(file usr/bin/eluvir usr/bin/scrivex usr/share/eluvir/table.tam
             usr/share/eluvir/tamil.font usr/share/man/man1/eluvir.1 usr/share/man/man1/scrivex.1
             ${FONT_FILES})
  string(FIND "${contents}" "./${file}\n" at)
  if(at EQUAL -1)
    string(APPEND problems "the package lacks ${file}\n")
  endif()
endforeach()
foreach(field "Package: eluvir" "Depends: " "libc6")
  string(FIND "${fields}" "${field}" at)
  if(at EQUAL -1)
    string(APPEND problems "the control fields lack '${field}'\n")
  endif()
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${debs}:\n${problems}${contents}${fields}")
endif()
message(STATUS "${debs}: ${fields}")
