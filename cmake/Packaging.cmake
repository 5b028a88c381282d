# Installing and packaging. The programs, the data files and the manual pages
# install themselves where they are built; this adds what belongs to no module
# (the README and the licence) and describes the Debian package that
#   cmake --build build --target package
# makes from the same install rules. The package installs under /usr, so the
# programs sit in /usr/bin and find their data in /usr/share/eluvir, beside
# which they look first.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian looks for the licence of a package in its doc directory's copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eluvir)
set(CPACK_PACKAGE_VENDOR "The ELUVIR developers")
set(CPACK_PACKAGE_CONTACT "The ELUVIR developers <eluvir@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "ELUVIR lets you write Tamil in Latin letters, full screen, in a terminal,
and read the result in Tamil script. Its transliterator scrivex turns the
Latin letters into Tamil (with English passages copied as they are); the
word processor shows the Tamil text read-only beside or after the Latin
text, in framed windows of an 80 by 25 screen.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The test programs and benchmarks install nothing; only the programs, their
# data and their pages go into the package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The shared libraries decide the dependencies where dpkg-shlibdeps is there
# to read them (Debian's dpkg-dev); elsewhere the ones the programs link.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6")
  # The screen font room links fontconfig wherever the build finds it.
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(PACKAGED_FONTCONFIG QUIET fontconfig)
  endif()
  if(PACKAGED_FONTCONFIG_FOUND)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libfontconfig1")
  endif()
endif()
# The files in the package are dated by the commit they are built from
# (cmake/PackageDate.cmake, which cpack reads as it runs), so that two builds
# of one commit give the same package.
find_package(Git QUIET)
set(CPACK_ELUVIR_GIT "${GIT_EXECUTABLE}")
set(CPACK_ELUVIR_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageDate.cmake)
# lp prints the main menu's prn, and a Tamil font shows the letters.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, fonts-noto-core")
include(CPack)
