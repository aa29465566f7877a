# The Debian packages' metadata, written at configure time into debian/ of
# the build folder; scripts/package.sh makes the packages from the install
# components (cmake/Install.cmake) of the package build (cmake --preset
# package: the prefix /usr, for which GNUInstallDirs gives the multiarch
# library folder) with Debian's own tools:
#   libzqbdll3     runtime      with its shlibs file and ldconfig trigger
#   libzqbdll-dev  development  depends on libzqbdll3 of the same version
#   zqb            tool         depends on libzqbdll3 through its shlibs
# Every package's documentation folder holds a machine-readable copyright
# file made from LICENSE, and the changelog.
set(ZQB_PACKAGE_MAINTAINER "zqbdll maintainers <maintainers@zqbdll.example>" CACHE STRING
  "Maintainer field of the Debian packages: a name and a mail address")
set(ZQB_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the packages")
set(ZQB_DEBIAN_SOURCE zqbdll)
set(ZQB_DEBIAN_VERSION "${PROJECT_VERSION}-${ZQB_DEBIAN_REVISION}")
set(ZQB_RUNTIME_PACKAGE "libzqbdll${PROJECT_VERSION_MAJOR}")
set(ZQB_DEBIAN_PACKAGES ${ZQB_RUNTIME_PACKAGE}:runtime libzqbdll-dev:development zqb:tool)

set(ZQB_DEBIAN_DIR "${PROJECT_BINARY_DIR}/debian")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/control.in" "${ZQB_DEBIAN_DIR}/control" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${ZQB_DEBIAN_DIR}/changelog" @ONLY)
list(JOIN ZQB_DEBIAN_PACKAGES "\n" _zqb_packages)
string(REPLACE ":" " " _zqb_packages "${_zqb_packages}")
file(WRITE "${ZQB_DEBIAN_DIR}/packages" "${_zqb_packages}\n")
# The library's package is what programs linked with it depend on, from this
# version on; installing or removing it runs ldconfig once, at the end.
file(WRITE "${ZQB_DEBIAN_DIR}/${ZQB_RUNTIME_PACKAGE}.shlibs"
  "libzqbdll ${PROJECT_VERSION_MAJOR} ${ZQB_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
file(WRITE "${ZQB_DEBIAN_DIR}/${ZQB_RUNTIME_PACKAGE}.triggers" "activate-noawait ldconfig\n")

# copyright, in the machine-readable format, from LICENSE.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _zqb_license)
if(NOT _zqb_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by a blank line and the licence text")
endif()
set(_zqb_holders "${CMAKE_MATCH_1}")
# The licence text as a continuation of the License field: each line indented
# by one blank, an empty line written " .".
string(REPLACE "\n" "\n " _zqb_license_text " ${CMAKE_MATCH_2}\n")
string(REPLACE "\n \n" "\n .\n" _zqb_license_text "${_zqb_license_text}")
string(REGEX REPLACE " $" "" _zqb_license_text "${_zqb_license_text}")
file(WRITE "${ZQB_DEBIAN_DIR}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: zqbdll\n"
  "Upstream-Contact: ${ZQB_PACKAGE_MAINTAINER}\n"
  "Comment: The MIT licence, in the text of the project's LICENSE file (Expat is\n"
  " this format's name for it).\n"
  "\n"
  "Files: *\n"
  "Copyright: ${_zqb_holders}\n"
  "License: Expat\n"
  "${_zqb_license_text}")

# changelog.Debian.gz, compressed without a name or a time stamp, so that
# every build gives the same bytes (two packages are Multi-Arch: same).
find_program(ZQB_GZIP gzip REQUIRED)
execute_process(COMMAND "${ZQB_GZIP}" -9nc "${ZQB_DEBIAN_DIR}/changelog"
  OUTPUT_FILE "${ZQB_DEBIAN_DIR}/changelog.Debian.gz" RESULT_VARIABLE _zqb_failed)
if(_zqb_failed)
  message(FATAL_ERROR "gzip ${ZQB_DEBIAN_DIR}/changelog failed")
endif()

foreach(_zqb_entry IN LISTS ZQB_DEBIAN_PACKAGES)
  string(REPLACE ":" ";" _zqb_entry "${_zqb_entry}")
  list(GET _zqb_entry 0 _zqb_package)
  list(GET _zqb_entry 1 _zqb_component)
  # Installed only for the packages, by a component's install, not by a plain
  # cmake --install.
  install(FILES "${ZQB_DEBIAN_DIR}/copyright" "${ZQB_DEBIAN_DIR}/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${_zqb_package}"
    COMPONENT ${_zqb_component} EXCLUDE_FROM_ALL)
  file(WRITE "${ZQB_DEBIAN_DIR}/${_zqb_package}.lintian-overrides"
    "# Not uploaded to Debian's archive, so there is no ITP bug for the first\n"
    "# changelog entry to close.\n"
    "${_zqb_package}: initial-upload-closes-no-bugs\n")
  install(FILES "${ZQB_DEBIAN_DIR}/${_zqb_package}.lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME "${_zqb_package}"
    COMPONENT ${_zqb_component} EXCLUDE_FROM_ALL)
endforeach()
