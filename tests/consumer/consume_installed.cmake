# Installs the build into a temporary prefix, moves the tree elsewhere, and
# builds and runs a consumer against the moved tree with find_package and
# with pkg-config; runs the installed zqb from there too.
# -D: BUILD_DIR, CONSUMER_DIR (this folder), WORK_DIR, GENERATOR, C_COMPILER,
# C_FLAGS, LINKER_FLAGS, PKG_CONFIG.
set(expected "3.5.1.1 <cfg><server port=\"8443\"></server></cfg> <cfg><a/></cfg>")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  string(STRIP "${out}" out)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect what got wanted)
  if(NOT got STREQUAL wanted)
    message(FATAL_ERROR "${what}: got\n  ${got}\nwanted\n  ${wanted}")
  endif()
  message(STATUS "${what}: ${got}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")
set(prefix "${WORK_DIR}/moved")
run("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${stage}")
file(RENAME "${stage}" "${prefix}")

# The tree names no folder of the build or of the place it was installed to
# (the files under share/, the manual page and the completion, are text).
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${prefix}/*")
set(libdir "")
foreach(file IN LISTS installed)
  if(file MATCHES "/libzqbdll\\.so$")
    get_filename_component(libdir "${file}" DIRECTORY)
  endif()
  if(file MATCHES "\\.(cmake|pc|h)$" OR file MATCHES "/share/")
    file(READ "${file}" text)
  elseif(NOT IS_SYMLINK "${file}")
    run("readelf ${file}" readelf -d "${file}")
    set(text "${out}")
  else()
    continue()
  endif()
  foreach(folder "${BUILD_DIR}" "${stage}" "${prefix}")
    string(FIND "${text}" "${folder}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${folder}")
    endif()
  endforeach()
endforeach()
foreach(name libzqbdll.so libzqbdll.so.3 libzqbdll.so.3.5.1.1)
  if(NOT EXISTS "${libdir}/${name}")
    message(FATAL_ERROR "${name} is not installed (library folder: '${libdir}')")
  endif()
endforeach()
if(NOT IS_SYMLINK "${libdir}/libzqbdll.so" OR NOT IS_SYMLINK "${libdir}/libzqbdll.so.3")
  message(FATAL_ERROR "the SONAME links are not links")
endif()

separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")

# find_package
run("configure the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/find" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("build the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/find")
run("run the consumer" "${WORK_DIR}/find/consumer")
expect("find_package consumer" "${out}" "${expected}")

# pkg-config
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is missing")
endif()
set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
run("pkg-config --modversion" "${PKG_CONFIG}" --modversion zqbdll)
expect("pkg-config version" "${out}" "3.5.1.1")
run("pkg-config --cflags --libs" "${PKG_CONFIG}" --cflags --libs zqbdll)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
run("compile the consumer" "${C_COMPILER}" ${c_flags} "${CONSUMER_DIR}/consumer.c" -o "${WORK_DIR}/pc-consumer"
    ${pc_flags} ${linker_flags})
run("run the consumer" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}" "${WORK_DIR}/pc-consumer")
expect("pkg-config consumer" "${out}" "${expected}")

# The tool finds the library of its own tree.
run("zqb --version" "${prefix}/bin/zqb" --version)
expect("installed zqb" "${out}" "zqbdll 3.5.1.1")
file(REMOVE_RECURSE "${WORK_DIR}")
