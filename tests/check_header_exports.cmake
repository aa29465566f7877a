cmake_minimum_required(VERSION 3.20)
# The public header declares exactly the standard-call functions of the export
# list, each with as many 32-bit arguments as its byte count says, and the
# registration entries without arguments.
# Arguments: -DSOURCE_DIR=
include("${SOURCE_DIR}/cmake/Exports.cmake")
file(READ "${SOURCE_DIR}/include/zqbdll.h" header)
string(REGEX MATCHALL "ZQB_CALL +[A-Za-z_]+ *\\([^)]*\\)" declarations "${header}")

set(declared "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "^ZQB_CALL +([A-Za-z_]+) *\\(([^)]*)\\)$" "\\1" name "${declaration}")
  string(REGEX REPLACE "^ZQB_CALL +([A-Za-z_]+) *\\(([^)]*)\\)$" "\\2" arguments "${declaration}")
  string(STRIP "${arguments}" arguments)
  if(arguments STREQUAL "void")
    set(bytes 0)
  else()
    string(REGEX MATCHALL "," commas "${arguments}")
    list(LENGTH commas count)
    math(EXPR bytes "4 * (${count} + 1)")
  endif()
  list(APPEND declared "${name}@${bytes}")
endforeach()

set(listed ${ZQB_FLAT_FUNCTIONS})
foreach(entry IN LISTS ZQB_FLAT_REGISTRATION)
  list(APPEND listed "${entry}@0")
endforeach()

set(missing ${listed})
list(REMOVE_ITEM missing ${declared})
set(extra ${declared})
list(REMOVE_ITEM extra ${listed})
if(missing OR extra)
  list(JOIN missing " " missing)
  list(JOIN extra " " extra)
  message(FATAL_ERROR "include/zqbdll.h and cmake/Exports.cmake disagree:\n"
    "  listed, not declared so: ${missing}\n  declared, not listed so: ${extra}")
endif()
list(LENGTH declared count)
message(STATUS "${count} declarations match the export list")
