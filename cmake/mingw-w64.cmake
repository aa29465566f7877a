# Cross build of the Windows DLLs with Debian's mingw-w64 compilers: 32-bit,
# or 64-bit with ZQB_MINGW_PREFIX=x86_64-w64-mingw32 (the windows64 preset).
# The posix-threads variant is needed: GoogleTest does not build with the
# win32-threads one. Everything is linked statically (libgcc, libstdc++,
# winpthread), so the DLL and the test programs need no runtime DLL beside
# the ones Windows ships.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT ZQB_MINGW_PREFIX)
  set(ZQB_MINGW_PREFIX i686-w64-mingw32)
endif()
if(ZQB_MINGW_PREFIX MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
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
