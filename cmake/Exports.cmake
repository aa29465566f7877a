# The library's exported names, in one place. Written from them at configure
# time: the Windows module-definition files, the Linux version script, and the
# lists the tests check the built libraries' tables against.

# The flat interface (include/zqbdll.h): standard-call functions, by name and
# argument bytes. The Windows DLL exports each as _NAME@BYTES.
set(ZQB_FLAT_FUNCTIONS
  ZQB_readFile@8 ZQB_newFile@4 ZQB_newStream@8 ZQB_writeFile@4 ZQB_getStream@0 ZQB_reset@0
  ZQB_getLastError@0 ZQB_getVersion@0 ZQB_getDate@0
  ZQB_getFrstGroup@8 ZQB_getGroup@8 ZQB_getNextGroup@8 ZQB_getNextElement@8 ZQB_getLastGroup@8
  ZQB_deProfundis@0 ZQB_getAttribute@8
  ZQB_newGroup@4 ZQB_newAttribute@4 ZQB_putGroup@8 ZQB_putAttribute@8 ZQB_newGrpPutVal@8
  ZQB_pokeNewGrpPutVal@8 ZQB_newAttPutVal@8 ZQB_newComment@4
  ZQB_delGroup@4 ZQB_delElement@4 ZQB_delAttribute@4 ZQB_delComment@4
  XMLteaCryptKey@4 XMLteaEncrypt@4 XMLteaEncryptValu@4 XMLteaDecrypt@4)
# The registration entries: undecorated, both one body that returns 1.
set(ZQB_FLAT_REGISTRATION DllRegisterServer DllUnregisterServer)
# The copy assignment of the data-free class CZQBDLL, as g++ and as a 32-bit
# Microsoft compiler name it (g++ passes `this` in ECX as that compiler does).
set(ZQB_FLAT_CLASS_GNU _ZN7CZQBDLLaSERKS_)
set(ZQB_FLAT_CLASS_MSVC ??4CZQBDLL@@QAEAAV0@ABV0@@Z)

# Other interfaces the Linux library exports, by name pattern. The Windows
# drop-in DLL exports the flat interface alone.
set(ZQB_LINUX_EXPORT_PATTERNS zqb_*)

# The flat functions' plain names.
function(zqb_flat_function_names out)
  set(names "")
  foreach(symbol IN LISTS ZQB_FLAT_FUNCTIONS)
    string(REGEX REPLACE "@[0-9]+$" "" name "${symbol}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The Windows DLL's two module-definition files:
# - export_def, for the linker: each exported name is an alias of the
#   compiler's symbol, so the table holds the decorated standard-call names
#   and nothing else (no function carries __declspec(dllexport));
# - import_def, for dlltool: the import library maps the symbols a host
#   compiled against the header refers to onto those exported names (the
#   registration entries are standard-call without arguments there, as the
#   header declares them).
# expected: the export table's names, one a line, for the table check.
function(zqb_write_windows_exports export_def import_def expected)
  set(exports "LIBRARY zqbdll.dll\nEXPORTS\n")
  set(imports "LIBRARY zqbdll.dll\nEXPORTS\n")
  set(names "")
  foreach(symbol IN LISTS ZQB_FLAT_FUNCTIONS)
    string(APPEND exports "  _${symbol} = ${symbol}\n")
    string(APPEND imports "  ${symbol} == _${symbol}\n")
    string(APPEND names "_${symbol}\n")
  endforeach()
  list(GET ZQB_FLAT_REGISTRATION 0 body)
  foreach(entry IN LISTS ZQB_FLAT_REGISTRATION)
    string(APPEND exports "  ${entry} = ${body}@0\n")
    string(APPEND imports "  ${entry}@0 == ${entry}\n")
    string(APPEND names "${entry}\n")
  endforeach()
  string(APPEND exports "  ${ZQB_FLAT_CLASS_MSVC} = ${ZQB_FLAT_CLASS_GNU}\n")
  string(APPEND imports "  ${ZQB_FLAT_CLASS_GNU} == ${ZQB_FLAT_CLASS_MSVC}\n")
  string(APPEND names "${ZQB_FLAT_CLASS_MSVC}\n")
  _zqb_write_if_changed("${export_def}" "${exports}")
  _zqb_write_if_changed("${import_def}" "${imports}")
  _zqb_write_if_changed("${expected}" "${names}")
endfunction()

# The Linux library's version script: only these names leave it (inline
# template code stays local). expected: the dynamic symbol table's names, one
# a line, and the patterns, for the table check.
function(zqb_write_linux_exports version_script expected)
  zqb_flat_function_names(names)
  list(APPEND names ${ZQB_FLAT_REGISTRATION} ${ZQB_FLAT_CLASS_GNU} ${ZQB_LINUX_EXPORT_PATTERNS})
  set(script "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND script "    ${name};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  list(JOIN names "\n" listed)
  _zqb_write_if_changed("${version_script}" "${script}")
  _zqb_write_if_changed("${expected}" "${listed}\n")
endfunction()

# Rewrites a file only when its text changes, so a new configure does not
# relink the library.
function(_zqb_write_if_changed path text)
  file(WRITE "${path}.new" "${text}")
  configure_file("${path}.new" "${path}" COPYONLY)
  file(REMOVE "${path}.new")
endfunction()
