# cpack -G DEB from the release build: zqbdll_3.5.1.1_amd64.deb with what
# cmake --install puts in place, under /usr. The dependencies (the C and C++
# runtimes) are computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME zqbdll)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "zqbdll")
set(CPACK_PACKAGE_CONTACT "zqbdll maintainers <zqbdll@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library and tool that edit XML text files without reformatting them")
set(CPACK_PACKAGE_DESCRIPTION
  "zqbdll reads, changes and writes one simple XML text file as one block of text, so a file comes back byte for\n"
  "byte as it was except where it was changed, and turns short texts into encrypted tokens that may stand in XML\n"
  "names and values. The package holds the shared library, its C header, the CMake and pkg-config files to\n"
  "build against it, and the zqb command-line tool.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the ldconfig trigger for the shared library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
