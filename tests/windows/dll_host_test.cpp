// zqbdll.dll as a 32-bit Windows host sees it: loaded with LoadLibrary,
// every export found by the name a host declares, and called with the
// standard calling convention, the callee popping its arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the export table. Name and byte count together form the decorated name, and the same
// pair is the key by which a test finds the export.
struct Export {
    const char *name;  // as a host declares it, without the decoration
    // Four bytes for each 32-bit argument word, so an export taking two words has 8 and one taking
    // none has 0.
    int argumentBytes;
};

// This table drives the name lookup, the test of spellings and the final check that every listed
// export was called. A new row therefore also needs a call in EveryExportPopsItsArguments, or that
// test fails.
const Export kStdcallExports[] = {
    {"ZQB_readFile", 8},      {"ZQB_newFile", 4},         {"ZQB_newStream", 8},    {"ZQB_writeFile", 4},
    {"ZQB_getStream", 0},     {"ZQB_reset", 0},           {"ZQB_getLastError", 0}, {"ZQB_getVersion", 0},
    {"ZQB_getDate", 0},       {"ZQB_getFrstGroup", 8},    {"ZQB_getGroup", 8},     {"ZQB_getNextGroup", 8},
    {"ZQB_getNextElement", 8}, {"ZQB_getLastGroup", 8},   {"ZQB_deProfundis", 0},  {"ZQB_getAttribute", 8},
    {"ZQB_newGroup", 4},      {"ZQB_newAttribute", 4},    {"ZQB_putGroup", 8},     {"ZQB_putAttribute", 8},
    {"ZQB_newGrpPutVal", 8},  {"ZQB_pokeNewGrpPutVal", 8}, {"ZQB_newAttPutVal", 8}, {"ZQB_newComment", 4},
    {"ZQB_delGroup", 4},      {"ZQB_delElement", 4},      {"ZQB_delAttribute", 4}, {"ZQB_delComment", 4},
    {"XMLteaCryptKey", 4},    {"XMLteaEncrypt", 4},       {"XMLteaEncryptValu", 4}, {"XMLteaDecrypt", 4},
};

// The Microsoft C++ name of the copy assignment of CZQBDLL. It is looked up exactly as written and
// does not pass through decorated().
const char kCopyAssignment[] = "??4CZQBDLL@@QAEAAV0@ABV0@@Z";

// Builds the 32-bit stdcall spelling: {"ZQB_readFile", 8} becomes "_ZQB_readFile@8".
std::string decorated(const Export &e) { return "_" + std::string(e.name) + "@" + std::to_string(e.argumentBytes); }

struct Call {
    uint32_t eax;
    int32_t stackLeft;  // bytes the call left on the stack
};

// Pushes the words of args (args[0] last, so it is the first argument),
// puts thisPointer in ECX and calls fn; measures how far the stack pointer
// is left below where it stood before the pushes. A callee that pops its
// arguments leaves 0; one that leaves them to the caller, 4 per word.
Call callMeasured(const void *fn, const std::vector<uint32_t> &args, const void *thisPointer = nullptr) {
    uint32_t eax;
    // This variable has two roles: it enters the assembly in ECX as the number of words to push
    // and comes back holding the bytes left on the stack.
    uint32_t count = static_cast<uint32_t>(args.size());
    // The object pointer travels in EDX at first, because ECX is the loop counter during the
    // pushes; it moves to ECX just before the call.
    const void *ecx = thisPointer;
    // ESI keeps the starting stack pointer, since a callee must preserve that register. The jecxz
    // skips the loop for an empty list, where loop would otherwise wrap ECX from 0 and keep
    // pushing. With two words the loop pushes args[1], then args[0]. Afterwards ECX becomes ESI
    // minus ESP: 8 if two words remain, 0 if they were popped. Restoring ESP from ESI comes last,
    // so the compiler's code gets its stack back under either convention. The memory clobber is
    // needed because callees read and write through pointers passed as plain integers.
    __asm__ volatile(
        "mov %%esp, %%esi\n\t"
        "jecxz 2f\n"
        "1:\n\t"
        "pushl -4(%%edi,%%ecx,4)\n\t"
        "loop 1b\n"
        "2:\n\t"
        "mov %%edx, %%ecx\n\t"
        "call *%%ebx\n\t"
        "mov %%esi, %%ecx\n\t"
        "sub %%esp, %%ecx\n\t"
        "mov %%esi, %%esp\n\t"
        : "=a"(eax), "+c"(count), "+d"(ecx)
        : "b"(fn), "D"(args.data())
        : "esi", "memory", "cc");
    // The cast to signed lets a callee that pops too much show up as a negative number.
    return {eax, static_cast<int32_t>(count)};
}

// Turns a pointer into an argument word. It loses nothing in a 32-bit process, but the word does
// not keep the pointee alive, so the caller must.
uint32_t word(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Reads the 32-bit length stored directly before the text. The pointer must come from a string
// with such a prefix; an ordinary literal has none.
uint32_t countOf(const char *p) {
    uint32_t n;
    std::memcpy(&n, p - 4, sizeof n);
    return n;
}

// A control for callMeasured: being cdecl, it leaves its two words for the caller to remove.
extern "C" int __cdecl twoWordsLeftToTheCaller(int a, int b) { return a + b; }

class DllHostTest : public ::testing::Test {
protected:
    // The handle is loaded once and shared by all tests of the suite. A failed load just leaves it
    // null, and SetUp then reports that for each test.
    static void SetUpTestSuite() { dll_ = LoadLibraryA("zqbdll.dll"); }
    static void TearDownTestSuite() {
        if (dll_) FreeLibrary(dll_);
    }
    void SetUp() override { ASSERT_NE(dll_, nullptr) << "LoadLibrary failed: " << GetLastError(); }

    static const void *address(const std::string &name) {
        return reinterpret_cast<const void *>(GetProcAddress(dll_, name.c_str()));
    }
    // Name and size must both match a row, so a call with the wrong number of words gets null
    // instead of running an export with an unbalanced stack.
    static const void *address(const char *plainName, int argumentBytes) {
        for (const Export &e : kStdcallExports)
            if (e.argumentBytes == argumentBytes && std::strcmp(e.name, plainName) == 0) return address(decorated(e));
        return nullptr;
    }
    // Each argument becomes one 32-bit word, and their number selects the export: two words look
    // for a row with 8 bytes. Pointers have to go through word() first.
    template <class... Words>
    static Call call(const char *plainName, Words... words) {
        const void *fn = address(plainName, 4 * static_cast<int>(sizeof...(Words)));
        EXPECT_NE(fn, nullptr) << plainName;
        // A missing export is not called; the -1 stands for no measurement and also fails a
        // caller's check for 0.
        return fn ? callMeasured(fn, {static_cast<uint32_t>(words)...}) : Call{0, -1};
    }

    static HMODULE dll_;
};
HMODULE DllHostTest::dll_ = nullptr;

TEST_F(DllHostTest, EntryPointLetsTheDllLoadAndUnloadRepeatedly) {
    for (int i = 0; i < 3; ++i) {
        // The fixture already holds a reference, so loading again returns the same handle and the
        // matching FreeLibrary only lowers the count.
        HMODULE again = LoadLibraryA("zqbdll.dll");
        ASSERT_EQ(again, dll_);
        EXPECT_TRUE(FreeLibrary(again));
    }
    HMODULE own = LoadLibraryExA("zqbdll.dll", nullptr, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(FreeLibrary(own));
}

TEST_F(DllHostTest, EveryDecoratedNameResolvesAndNoOtherSpelling) {
    for (const Export &e : kStdcallExports) {
        const std::string name = decorated(e);
        EXPECT_NE(address(name), nullptr) << name;
        // For ZQB_readFile, the spellings "ZQB_readFile", "ZQB_readFile@8" and "_ZQB_readFile"
        // must all be absent.
        EXPECT_EQ(address(e.name), nullptr) << e.name;
        EXPECT_EQ(address(name.substr(1)), nullptr) << name.substr(1);
        EXPECT_EQ(address("_" + std::string(e.name)), nullptr) << e.name;
    }
    EXPECT_NE(address(kCopyAssignment), nullptr);
    EXPECT_EQ(address("_DllRegisterServer@0"), nullptr);
    EXPECT_EQ(address("DllMain"), nullptr);
}

TEST_F(DllHostTest, MeasurementTellsWhoPopsTheArguments) {
    // 42 shows that both words reached the callee, and 8 that the measurement notices two words
    // left behind.
    const Call left = callMeasured(reinterpret_cast<const void *>(&twoWordsLeftToTheCaller), {20, 22});
    EXPECT_EQ(left.eax, 42u);
    EXPECT_EQ(left.stackLeft, 8);
}

// Each export called with the argument words its declaration has: the
// callee must leave the stack pointer where the caller had it.
TEST_F(DllHostTest, EveryExportPopsItsArguments) {
    char buffer[256] = {};
    const uint32_t key[4] = {1, 2, 3, 4};
    const std::string path = "dll-host-test.xml";
    std::vector<std::string> called;
    auto expectBalanced = [&](const char *name, Call c) {
        called.push_back(name);
        EXPECT_EQ(c.stackLeft, 0) << name;
    };
    // Flags come back in AL as 0 or 1.
    auto expectFlag = [&](const char *name, Call c) {
        expectBalanced(name, c);
        // Only the low byte is compared, because a one-byte result leaves the rest of EAX
        // unspecified. Both 0 and 1 pass: this test judges the calling convention, not whether the
        // operation succeeded.
        EXPECT_LE(c.eax & 0xff, 1u) << name;
    };
    expectFlag("ZQB_reset", call("ZQB_reset"));
    expectFlag("ZQB_newFile", call("ZQB_newFile", word("root")));
    expectFlag("ZQB_newGroup", call("ZQB_newGroup", word("group")));
    expectFlag("ZQB_getFrstGroup", call("ZQB_getFrstGroup", word("group"), 1));
    expectFlag("ZQB_getGroup", call("ZQB_getGroup", word("group"), 1));
    expectFlag("ZQB_getNextGroup", call("ZQB_getNextGroup", word("group"), 1));
    expectFlag("ZQB_getNextElement", call("ZQB_getNextElement", word("group"), 1));
    expectFlag("ZQB_getLastGroup", call("ZQB_getLastGroup", word("group"), 1));
    expectFlag("ZQB_newAttribute", call("ZQB_newAttribute", word("a")));
    expectFlag("ZQB_putAttribute", call("ZQB_putAttribute", word("a"), word("1")));
    expectFlag("ZQB_newAttPutVal", call("ZQB_newAttPutVal", word("b"), word("2")));
    expectFlag("ZQB_getAttribute", call("ZQB_getAttribute", word("a"), word(buffer)));
    expectFlag("ZQB_newGrpPutVal", call("ZQB_newGrpPutVal", word("child"), word("3")));
    expectBalanced("ZQB_deProfundis", call("ZQB_deProfundis"));
    expectFlag("ZQB_pokeNewGrpPutVal", call("ZQB_pokeNewGrpPutVal", word("child"), word("4")));
    expectFlag("ZQB_putGroup", call("ZQB_putGroup", word("child"), word("5")));
    expectFlag("ZQB_newComment", call("ZQB_newComment", word("note")));
    expectFlag("ZQB_delComment", call("ZQB_delComment", word("group")));
    expectFlag("ZQB_delAttribute", call("ZQB_delAttribute", word("b")));
    expectFlag("ZQB_delGroup", call("ZQB_delGroup", word("group")));
    expectFlag("ZQB_getFrstGroup", call("ZQB_getFrstGroup", word("group"), 1));
    expectFlag("ZQB_delElement", call("ZQB_delElement", word("group")));
    expectFlag("ZQB_writeFile", call("ZQB_writeFile", word(path.c_str())));
    expectBalanced("ZQB_getStream", call("ZQB_getStream"));
    // Follows ZQB_writeFile with the same path, so the read comes after the attempt to write that
    // file.
    expectFlag("ZQB_readFile", call("ZQB_readFile", word(path.c_str()), word("root")));
    expectFlag("ZQB_reset", call("ZQB_reset"));
    expectFlag("ZQB_newStream", call("ZQB_newStream", word("<r>x</r>"), 0));
    expectBalanced("ZQB_getLastError", call("ZQB_getLastError"));
    expectBalanced("ZQB_getVersion", call("ZQB_getVersion"));
    expectBalanced("ZQB_getDate", call("ZQB_getDate"));
    expectBalanced("XMLteaCryptKey", call("XMLteaCryptKey", word(key)));
    // The result is kept because its EAX is the argument of the XMLteaDecrypt call below.
    const Call token = call("XMLteaEncrypt", word("text"));
    expectBalanced("XMLteaEncrypt", token);
    expectBalanced("XMLteaDecrypt", call("XMLteaDecrypt", token.eax));
    expectBalanced("XMLteaEncryptValu", call("XMLteaEncryptValu", word("text")));
    expectFlag("ZQB_reset", call("ZQB_reset"));
    DeleteFileA(path.c_str());

    // Compares the recorded names with the table, so an export left out of the sequence above is
    // reported by name.
    for (const Export &e : kStdcallExports)
        EXPECT_NE(std::find(called.begin(), called.end(), std::string(e.name)), called.end()) << e.name;
}

TEST_F(DllHostTest, RegistrationEntriesShareOneBodyReturningOne) {
    const void *reg = address("DllRegisterServer");
    const void *unreg = address("DllUnregisterServer");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg, unreg);
    // The empty list takes the path that pushes nothing.
    const Call c = callMeasured(reg, {});
    EXPECT_EQ(c.eax, 1u);
    EXPECT_EQ(c.stackLeft, 0);
}

// The class's copy assignment as the Microsoft compiler's callers use it:
// `this` in ECX, the source on the stack, popped by the callee, `this` back.
TEST_F(DllHostTest, CopyAssignmentTakesThisInEcxAndReturnsIt) {
    const void *assign = address(kCopyAssignment);
    ASSERT_NE(assign, nullptr);
    // The bytes differ from the source in every position, so any copied byte would show in the
    // comparison at the end.
    unsigned char target[4] = {0xaa, 0xbb, 0xcc, 0xdd};
    const unsigned char source[4] = {1, 2, 3, 4};
    const Call c = callMeasured(assign, {word(source)}, target);
    EXPECT_EQ(c.eax, word(target));
    EXPECT_EQ(c.stackLeft, 0);
    const unsigned char untouched[4] = {0xaa, 0xbb, 0xcc, 0xdd};
    EXPECT_EQ(std::memcmp(target, untouched, 4), 0);
}

TEST_F(DllHostTest, CountedStringsThroughTheDll) {
    using Text = const char *(__stdcall *)();
    const char *version = reinterpret_cast<Text>(address("ZQB_getVersion", 0))();
    EXPECT_STREQ(version, "3.5.1.1");
    EXPECT_EQ(countOf(version), 7u);
    const char *date = reinterpret_cast<Text>(address("ZQB_getDate", 0))();
    EXPECT_STREQ(date, "03/01/07");
    EXPECT_EQ(countOf(date), 8u);
}

}  // namespace
