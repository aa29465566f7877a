// A C++ host compiled against the header and linked with the import
// library: every declaration must bind to the DLL's decorated export, and
// the class's copy assignment must come from the DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "zqbdll.h"

namespace {

const void *exported(const char *name) {
    return reinterpret_cast<const void *>(GetProcAddress(GetModuleHandleA("zqbdll.dll"), name));
}

// Where a call through the import library lands: the address g++ gives a
// dllimport function may be the import library's stub, "jmp *[slot]", whose
// slot the loader filled with the export's address.
const void *landing(const void *code) {
    const unsigned char *op = static_cast<const unsigned char *>(code);
    if (op[0] != 0xff || op[1] != 0x25) return code;
    const void *const *slot;
    std::memcpy(&slot, op + 2, sizeof slot);
    return *slot;
}

#define ZQB_BOUND(function, decorated) \
    { #function, reinterpret_cast<const void *>(&function), decorated }

struct Binding {
    const char *declared;
    const void *imported;  // the address the import library resolved
    const char *exportName;
};

TEST(ImportLibraryTest, EveryDeclarationBindsToItsDecoratedExport) {
    const Binding bindings[] = {
        ZQB_BOUND(ZQB_readFile, "_ZQB_readFile@8"),
        ZQB_BOUND(ZQB_newFile, "_ZQB_newFile@4"),
        ZQB_BOUND(ZQB_newStream, "_ZQB_newStream@8"),
        ZQB_BOUND(ZQB_writeFile, "_ZQB_writeFile@4"),
        ZQB_BOUND(ZQB_getStream, "_ZQB_getStream@0"),
        ZQB_BOUND(ZQB_reset, "_ZQB_reset@0"),
        ZQB_BOUND(ZQB_getLastError, "_ZQB_getLastError@0"),
        ZQB_BOUND(ZQB_getVersion, "_ZQB_getVersion@0"),
        ZQB_BOUND(ZQB_getDate, "_ZQB_getDate@0"),
        ZQB_BOUND(ZQB_getFrstGroup, "_ZQB_getFrstGroup@8"),
        ZQB_BOUND(ZQB_getGroup, "_ZQB_getGroup@8"),
        ZQB_BOUND(ZQB_getNextGroup, "_ZQB_getNextGroup@8"),
        ZQB_BOUND(ZQB_getNextElement, "_ZQB_getNextElement@8"),
        ZQB_BOUND(ZQB_getLastGroup, "_ZQB_getLastGroup@8"),
        ZQB_BOUND(ZQB_deProfundis, "_ZQB_deProfundis@0"),
        ZQB_BOUND(ZQB_getAttribute, "_ZQB_getAttribute@8"),
        ZQB_BOUND(ZQB_newGroup, "_ZQB_newGroup@4"),
        ZQB_BOUND(ZQB_newAttribute, "_ZQB_newAttribute@4"),
        ZQB_BOUND(ZQB_putGroup, "_ZQB_putGroup@8"),
        ZQB_BOUND(ZQB_putAttribute, "_ZQB_putAttribute@8"),
        ZQB_BOUND(ZQB_newGrpPutVal, "_ZQB_newGrpPutVal@8"),
        ZQB_BOUND(ZQB_pokeNewGrpPutVal, "_ZQB_pokeNewGrpPutVal@8"),
        ZQB_BOUND(ZQB_newAttPutVal, "_ZQB_newAttPutVal@8"),
        ZQB_BOUND(ZQB_newComment, "_ZQB_newComment@4"),
        ZQB_BOUND(ZQB_delGroup, "_ZQB_delGroup@4"),
        ZQB_BOUND(ZQB_delElement, "_ZQB_delElement@4"),
        ZQB_BOUND(ZQB_delAttribute, "_ZQB_delAttribute@4"),
        ZQB_BOUND(ZQB_delComment, "_ZQB_delComment@4"),
        ZQB_BOUND(XMLteaCryptKey, "_XMLteaCryptKey@4"),
        ZQB_BOUND(XMLteaEncrypt, "_XMLteaEncrypt@4"),
        ZQB_BOUND(XMLteaEncryptValu, "_XMLteaEncryptValu@4"),
        ZQB_BOUND(XMLteaDecrypt, "_XMLteaDecrypt@4"),
        ZQB_BOUND(DllRegisterServer, "DllRegisterServer"),
        ZQB_BOUND(DllUnregisterServer, "DllUnregisterServer"),
    };
    for (const Binding &b : bindings) {
        const void *address = exported(b.exportName);
        ASSERT_NE(address, nullptr) << b.exportName;
        EXPECT_EQ(landing(b.imported), address) << b.declared;
    }
}

TEST(ImportLibraryTest, CallsGoThroughTheDll) {
    EXPECT_STREQ(ZQB_getVersion(), "3.5.1.1");
    EXPECT_EQ(ZQB_reset(), 1);
    EXPECT_EQ(DllRegisterServer(), 1);
    EXPECT_EQ(DllUnregisterServer(), 1);
    CZQBDLL a, b;
    EXPECT_EQ(&(a = b), &a);
}

}  // namespace
