cmake_minimum_required(VERSION 3.20)
# Every include of the library's sources points down the layers: frame at the
# bottom; document and navigation on it; editing on all three; crypto beside
# them on the frame alone, knowing no document. The platform layer, which
# knows nothing of the library, serves document and editing with files and
# the clock. The two interfaces sit on top: the flat exports and the new
# interface, each knowing every layer below but not the other.
set(allowed_platform platform)
set(allowed_frame frame)
set(allowed_document frame document platform)
set(allowed_navigation frame navigation)
set(allowed_editing frame document navigation editing platform)
set(allowed_crypto frame crypto)
set(allowed_flat frame document navigation editing crypto flat)
set(allowed_api frame document navigation editing crypto platform api)

set(wrong "")
foreach(layer platform frame document navigation editing crypto flat api)
  file(GLOB sources "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp" "${SOURCE_DIR}/src/${layer}/*.in")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST allowed_${layer})
        string(APPEND wrong "\n  ${source}: ${line}")
      endif()
    endforeach()
    # Only the platform layer asks the system for files and the time.
    if(NOT layer STREQUAL "platform")
      file(STRINGS "${source}" system REGEX "^#include <(fcntl\\.h|unistd\\.h|io\\.h|sys/|ctime|time\\.h)|fopen *\\(")
      foreach(line ${system})
        string(APPEND wrong "\n  ${source}: ${line}")
      endforeach()
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes that point up or across the layers, or system services outside the platform layer:${wrong}")
endif()
