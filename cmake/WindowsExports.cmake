# The export table of the 32-bit Windows DLL, written once here as two
# module-definition files:
# - zqbdll.def, for the linker: each exported name is an alias of the
#   compiler's symbol, so the table holds the decorated standard-call names
#   and nothing else (no function carries __declspec(dllexport)).
# - zqbdll-import.def, for dlltool: the import library maps the symbols a
#   host compiled against the header refers to onto those exported names.
# Standard-call functions, by name and argument bytes.
set(ZQB_STDCALL_EXPORTS
  ZQB_readFile@8 ZQB_newFile@4 ZQB_newStream@8 ZQB_writeFile@4 ZQB_getStream@0 ZQB_reset@0
  ZQB_getLastError@0 ZQB_getVersion@0 ZQB_getDate@0
  ZQB_getFrstGroup@8 ZQB_getGroup@8 ZQB_getNextGroup@8 ZQB_getNextElement@8 ZQB_getLastGroup@8
  ZQB_deProfundis@0 ZQB_getAttribute@8
  ZQB_newGroup@4 ZQB_newAttribute@4 ZQB_putGroup@8 ZQB_putAttribute@8 ZQB_newGrpPutVal@8
  ZQB_pokeNewGrpPutVal@8 ZQB_newAttPutVal@8 ZQB_newComment@4
  ZQB_delGroup@4 ZQB_delElement@4 ZQB_delAttribute@4 ZQB_delComment@4
  XMLteaCryptKey@4 XMLteaEncrypt@4 XMLteaEncryptValu@4 XMLteaDecrypt@4)

# Both registration entries share one body. The class's copy assignment
# goes out under the name a 32-bit Microsoft compiler gives it; g++ passes
# `this` in ECX as that compiler does. The import library declares the
# registration entries standard-call without arguments, as the header does.
function(zqb_write_module_definitions export_def import_def)
  set(exports "LIBRARY zqbdll.dll\nEXPORTS\n")
  set(imports "LIBRARY zqbdll.dll\nEXPORTS\n")
  foreach(symbol IN LISTS ZQB_STDCALL_EXPORTS)
    string(APPEND exports "  _${symbol} = ${symbol}\n")
    string(APPEND imports "  ${symbol} == _${symbol}\n")
  endforeach()
  string(APPEND exports
    "  DllRegisterServer = DllRegisterServer@0\n"
    "  DllUnregisterServer = DllRegisterServer@0\n"
    "  ??4CZQBDLL@@QAEAAV0@ABV0@@Z = _ZN7CZQBDLLaSERKS_\n")
  string(APPEND imports
    "  DllRegisterServer@0 == DllRegisterServer\n"
    "  DllUnregisterServer@0 == DllUnregisterServer\n"
    "  _ZN7CZQBDLLaSERKS_ == ??4CZQBDLL@@QAEAAV0@ABV0@@Z\n")
  _zqb_write_if_changed("${export_def}" "${exports}")
  _zqb_write_if_changed("${import_def}" "${imports}")
endfunction()

# Rewrites a file only when its text changes, so a new configure does not
# relink the DLL.
function(_zqb_write_if_changed path text)
  file(WRITE "${path}.new" "${text}")
  configure_file("${path}.new" "${path}" COPYONLY)
  file(REMOVE "${path}.new")
endfunction()
