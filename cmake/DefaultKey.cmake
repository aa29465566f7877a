# The built-in cipher key is a build setting, never source text. Without
# ZQB_DEFAULT_KEY a random key is made once per checkout and kept in a file
# git ignores, so every build of the checkout gives the same tokens.
set(ZQB_DEFAULT_KEY "" CACHE STRING "Built-in cipher key: exactly 16 printable ASCII characters")
set(_zqb_key_file "${PROJECT_SOURCE_DIR}/.zqb-default-key")

if(ZQB_DEFAULT_KEY STREQUAL "")
  if(NOT EXISTS "${_zqb_key_file}")
    string(RANDOM LENGTH 16 _zqb_key)
    file(WRITE "${_zqb_key_file}" "${_zqb_key}")
  endif()
  file(READ "${_zqb_key_file}" _zqb_key)
  message(WARNING "ZQB_DEFAULT_KEY is not set: using this checkout's generated key; its tokens can be read only by builds with the same key.")
else()
  set(_zqb_key "${ZQB_DEFAULT_KEY}")
endif()

string(LENGTH "${_zqb_key}" _zqb_key_length)
if(NOT _zqb_key_length EQUAL 16 OR NOT "${_zqb_key}" MATCHES "^[ -~]+$")
  message(FATAL_ERROR "ZQB_DEFAULT_KEY must be exactly 16 printable ASCII characters (0x20 to 0x7E).")
endif()

string(HEX "${_zqb_key}" _zqb_key_hex)
string(REGEX REPLACE "(..)" "0x\\1," ZQB_KEY_BYTES "${_zqb_key_hex}")
configure_file("${PROJECT_SOURCE_DIR}/src/crypto/default_key.cpp.in" "${PROJECT_BINARY_DIR}/generated/default_key.cpp" @ONLY)
unset(_zqb_key)
unset(_zqb_key_hex)
