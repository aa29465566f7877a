# Cross build of the 32-bit Windows DLL with Debian's mingw-w64 compilers.
# The posix-threads variant is needed: GoogleTest does not build with the
# win32-threads one. Everything is linked statically (libgcc, libstdc++,
# winpthread), so the DLL and the test programs need no runtime DLL beside
# the ones Windows ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZQB_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQB_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${ZQB_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${ZQB_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ZQB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs run under wine, in the prefix the wrapper chooses.
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
