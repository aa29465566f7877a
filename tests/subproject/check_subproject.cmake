# Configures and builds tests/subproject, a project that adds this one with
# add_subdirectory, and checks what it gets: the library and nothing else of
# ours (no tests, tool, examples or benchmark), the random key file in its own
# build folder and not in the source tree, and a program that runs.
# -D: SOURCE_DIR, WORK_DIR, GENERATOR, C_COMPILER, CXX_COMPILER
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")
run("configure the parent project" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/subproject" -B "${build}"
    -G "${GENERATOR}" "-DZQBDLL_SOURCE_DIR=${SOURCE_DIR}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")

file(STRINGS "${build}/CMakeCache.txt" options REGEX "^ZQB_BUILD_[A-Z]+:BOOL=")
foreach(option IN LISTS options)
  if(NOT option MATCHES "=OFF$")
    message(FATAL_ERROR "As a subproject: ${option}")
  endif()
endforeach()
list(LENGTH options count)
if(count LESS 4)
  message(FATAL_ERROR "The ZQB_BUILD_ options are not in the cache: ${options}")
endif()
if(NOT EXISTS "${build}/zqbdll/default-key")
  message(FATAL_ERROR "No key file in the subproject's build folder ${build}/zqbdll")
endif()
file(GLOB in_source "${SOURCE_DIR}/.zqb-default-key" "${SOURCE_DIR}/default-key")
if(in_source)
  message(FATAL_ERROR "Key files in the source tree: ${in_source}")
endif()

run("build the parent project" "${CMAKE_COMMAND}" --build "${build}" --parallel 4)
foreach(program zqb read_settings zqbdll_tests zqbdll_bench)
  file(GLOB_RECURSE built "${build}/zqbdll/*/${program}")
  if(built)
    message(FATAL_ERROR "As a subproject, ${program} was built: ${built}")
  endif()
endforeach()
run("run the parent's program" "${build}/parent_host")
string(STRIP "${out}" out)
if(NOT out STREQUAL "3.5.1.1")
  message(FATAL_ERROR "The parent's program printed '${out}'")
endif()
message(STATUS "As a subproject: the library only, its key file in ${build}/zqbdll")
file(REMOVE_RECURSE "${WORK_DIR}")
