cmake_minimum_required(VERSION 3.20)
# Runs the session of a Linux build and a Windows session program (under the
# emulator), each in an empty folder of its own, and requires the same
# transcript from both.
# Arguments: -DLINUX_SESSION= -DWINDOWS_SESSION= -DEMULATOR= -DWORK_DIR=
if(NOT EXISTS "${LINUX_SESSION}")
  message(FATAL_ERROR "No Linux session program at ${LINUX_SESSION}: build the release preset of this checkout first "
                      "(bash scripts/test.sh does), or set ZQB_LINUX_SESSION.")
endif()

function(run_session name)
  set(dir "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}"
    OUTPUT_FILE "${WORK_DIR}/${name}.txt" RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The ${name} session ended with ${status}; transcript: ${WORK_DIR}/${name}.txt")
  endif()
endfunction()

run_session(linux "${LINUX_SESSION}")
run_session(windows ${EMULATOR} "${WINDOWS_SESSION}")

file(READ "${WORK_DIR}/linux.txt" linux_transcript)
file(READ "${WORK_DIR}/windows.txt" windows_transcript)
if(NOT linux_transcript STREQUAL windows_transcript)
  execute_process(COMMAND diff -u "${WORK_DIR}/linux.txt" "${WORK_DIR}/windows.txt" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "The Windows session differs from the Linux one:\n${difference}")
endif()
string(LENGTH "${linux_transcript}" size)
if(size LESS 1000)
  message(FATAL_ERROR "The transcript is too short to be a whole session:\n${linux_transcript}")
endif()
message(STATUS "Same transcript, ${size} bytes")
