# The built-in cipher key is a build setting, never source text. Without
# ZQB_DEFAULT_KEY a random key is made once and kept in a key file in the
# build folder (the presets share build/default-key, so every preset build of
# a checkout gives the same tokens). The key reaches the compiler only as byte
# values in a generated source file: it is never on a command line and never
# in a message.
set(ZQB_DEFAULT_KEY "" CACHE STRING "Built-in cipher key: exactly 16 printable ASCII characters")
set(ZQB_DEFAULT_KEY_FILE "${PROJECT_BINARY_DIR}/default-key" CACHE FILEPATH
  "Where the random built-in key is kept when ZQB_DEFAULT_KEY is not set")
set(_zqb_key_file "${ZQB_DEFAULT_KEY_FILE}")

if(ZQB_DEFAULT_KEY STREQUAL "")
  if(NOT EXISTS "${_zqb_key_file}")
    if(EXISTS /dev/urandom)
      # string(RANDOM) seeds from only 32 bits: take the key from the system's
      # random source where there is one, six bits per character.
      set(_zqb_alphabet "0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
      file(READ /dev/urandom _zqb_random LIMIT 16 HEX)
      set(_zqb_key "")
      foreach(_zqb_at RANGE 0 30 2)
        string(SUBSTRING "${_zqb_random}" ${_zqb_at} 2 _zqb_byte)
        math(EXPR _zqb_index "0x${_zqb_byte} % 64")
        string(SUBSTRING "${_zqb_alphabet}" ${_zqb_index} 1 _zqb_char)
        string(APPEND _zqb_key "${_zqb_char}")
      endforeach()
      unset(_zqb_random)
    else()
      string(RANDOM LENGTH 16 _zqb_key)
    endif()
    file(WRITE "${_zqb_key_file}" "${_zqb_key}")
    file(CHMOD "${_zqb_key_file}" PERMISSIONS OWNER_READ OWNER_WRITE)
    # Said once, when the key is made; later configures reuse it quietly.
    message(WARNING "No ZQB_DEFAULT_KEY was given, so the library's built-in cipher key is a new random one, "
      "kept in ${_zqb_key_file}. Tokens made with it can be decrypted only by builds with the same key "
      "(docs/tokens.md tells how to build with a key of your own).")
  else()
    message(STATUS "Built-in cipher key: the random one in ${_zqb_key_file}")
  endif()
  file(READ "${_zqb_key_file}" _zqb_key)
  set(_zqb_key_origin "The key file ${_zqb_key_file}")
  # An edit of the key file takes effect at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zqb_key_file}")
else()
  set(_zqb_key "${ZQB_DEFAULT_KEY}")
  set(_zqb_key_origin "ZQB_DEFAULT_KEY")
endif()

string(LENGTH "${_zqb_key}" _zqb_key_length)
if(NOT _zqb_key_length EQUAL 16 OR NOT "${_zqb_key}" MATCHES "^[ -~]+$")
  message(FATAL_ERROR "${_zqb_key_origin} must hold exactly 16 printable ASCII characters (0x20 to 0x7E).")
endif()

string(HEX "${_zqb_key}" _zqb_key_hex)
string(REGEX REPLACE "(..)" "0x\\1," ZQB_KEY_BYTES "${_zqb_key_hex}")
configure_file("${PROJECT_SOURCE_DIR}/src/frame/default_key.cpp.in" "${PROJECT_BINARY_DIR}/generated/default_key.cpp" @ONLY)
unset(ZQB_KEY_BYTES)
unset(_zqb_key)
unset(_zqb_key_hex)
