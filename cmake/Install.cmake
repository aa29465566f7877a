# cmake --install: the library with its SONAME links, the headers, the tool,
# a CMake package (find_package(zqbdll 3.5 CONFIG) gives zqbdll::zqbdll) and
# zqbdll.pc, in the GNUInstallDirs folders. Every file refers to the others
# by relative paths, so an installed tree can be moved.
#
# Each file belongs to one component, and each component is one Debian
# package (cmake/Packaging.cmake):
#   runtime      the shared library and its SONAME link        libzqbdll3
#   development  headers, .so link, CMake package, zqbdll.pc   libzqbdll-dev
#   tool         zqb, and whatever tools/zqb installs beside it  zqb
include(CMakePackageConfigHelpers)

set(ZQB_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/zqbdll")

install(TARGETS zqbdll EXPORT zqbdllTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
# Every public header.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  COMPONENT development FILES_MATCHING PATTERN "*.h")
# On Windows the new interface is a DLL of its own beside the drop-in one.
if(TARGET zqb_library)
  install(TARGETS zqb_library EXPORT zqbdllTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
endif()
if(TARGET zqb)
  install(TARGETS zqb RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tool)
endif()

install(EXPORT zqbdllTargets NAMESPACE zqbdll:: DESTINATION "${ZQB_CMAKE_PACKAGE_DIR}" COMPONENT development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/zqbdllConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/zqbdllConfig.cmake" INSTALL_DESTINATION "${ZQB_CMAKE_PACKAGE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/zqbdllConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/zqbdllConfig.cmake" "${PROJECT_BINARY_DIR}/zqbdllConfigVersion.cmake"
  DESTINATION "${ZQB_CMAKE_PACKAGE_DIR}" COMPONENT development)

# pkg-config finds the prefix from the folder of the .pc file.
file(RELATIVE_PATH ZQB_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" ZQB_PC_TO_PREFIX "${ZQB_PC_TO_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/zqbdll.pc.in" "${PROJECT_BINARY_DIR}/zqbdll.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zqbdll.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)
