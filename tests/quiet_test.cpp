// The library writes nothing to standard output or standard error, and its
// cipher key shows up in no message and no file it writes: a session of every
// kind of call, failures included, is run with both streams caught in files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
// Gives the Windows runtime's functions their POSIX names, so the redirection below is written
// once for both platforms.
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "frame/default_key.h"
#include "support/allocation_failure.h"
#include "support/fixture.h"

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

// Runs one session of calls in the fixture's temporary folder and collects the messages, so that
// both tests can judge the same run by its streams, its files and its messages.
class QuietTest : public LibraryTest {
protected:
    std::vector<std::string> messages;

    // Has to follow the call it is meant for, because a later failure replaces the last message.
    void keep() { messages.push_back(lastError()); }

    // Every export, with arguments that succeed and that fail.
    void session() {
        char buffer[256];
        const std::string doc = writeTemp("in.xml", "<?xml?>\n<!--c-->\n<cfg a=\"1\">\n  <g>v</g>\n</cfg>\n");
        ZQB_readFile(path("missing.xml").c_str(), "cfg"); keep();
        ZQB_readFile(doc.c_str(), "nope"); keep();
        ZQB_readFile(doc.c_str(), "cfg"); keep();
        ZQB_getFrstGroup("g", 1); ZQB_getFrstGroup("none", 1); keep();
        ZQB_getNextGroup("g", 1); keep();
        ZQB_getLastGroup("g", 1); ZQB_getFrstGroup("g", 40); keep();
        ZQB_deProfundis();
        ZQB_getAttribute("a", buffer); ZQB_getAttribute("zz", buffer); keep();
        // Held as a copy, so the next encryption cannot affect the token written below.
        const std::string token = XMLteaEncrypt("a secret value");
        XMLteaEncryptValu("another");
        ZQB_newAttPutVal("token", token.c_str()); ZQB_putAttribute("a", "bad\nvalue"); keep();
        ZQB_getAttribute("token", buffer);
        XMLteaDecrypt(buffer);
        ZQB_newGroup("n"); ZQB_newGroup("bad<name"); keep();
        ZQB_newAttribute("x"); ZQB_putGroup("g", std::string(300, 'v').c_str()); keep();
        ZQB_newGrpPutVal("k", "1"); ZQB_pokeNewGrpPutVal("p", "2"); ZQB_newComment("note");
        ZQB_delAttribute("x"); ZQB_delAttribute("none"); keep();
        ZQB_delComment("k"); ZQB_delGroup("k"); ZQB_delElement("zz"); keep();
        ZQB_getStream();
        ZQB_writeFile(path("out.xml").c_str());
        ZQB_writeFile(path("no/such/folder.xml").c_str()); keep();
        ZQB_newFile("x"); keep();
        // Out of memory on the way.
        const std::string oom = path("oom.xml");
        // Armed only after the path string is built and disarmed before the message is kept, since
        // both of these allocate in the test itself and could take the failure meant for the
        // library.
        armAllocations(1);
        ZQB_writeFile(oom.c_str());
        disarmAllocations();
        keep();
        ZQB_reset();
        ZQB_getStream(); keep();
        // Three bytes are too few for a stream. No message is kept after this one, so it ends the
        // list, and the first test relies on that.
        ZQB_newStream("<a>", 0); keep();
        ZQB_newStream("<cfg><g>1</g></cfg>", 0);
        ZQB_writeFile(path("stream.xml").c_str());
        ZQB_getVersion();
        ZQB_getDate();
        DllRegisterServer();
        DllUnregisterServer();
    }

    // Nothing the library wrote or said holds the 16 key bytes.
    void expectKeyNowhere(const unsigned char key[16]) {
        // The length is given because a key may hold zero bytes, which would end a C string early.
        const std::string bytes(reinterpret_cast<const char *>(key), 16);
        for (const std::string &m : messages) EXPECT_EQ(m.find(bytes), std::string::npos) << m;
        for (const fs::directory_entry &e : fs::directory_iterator(path(""))) {
            if (!e.is_regular_file()) continue;
            EXPECT_EQ(readBytes(e.path().string()).find(bytes), std::string::npos) << e.path();
        }
    }
};

TEST_F(QuietTest, NothingGoesToTheStandardStreams) {
    // Empties the buffers first, or output from before the session would land in the capture files
    // and count against the library.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(fileno(stdout)), savedErr = dup(fileno(stderr));
    std::FILE *out = std::fopen(path("stdout.txt").c_str(), "wb");
    std::FILE *err = std::fopen(path("stderr.txt").c_str(), "wb");
    // Checked before the streams are redirected, so a failure here is still reported on the real
    // ones.
    ASSERT_TRUE(out && err);
    dup2(fileno(out), fileno(stdout));
    dup2(fileno(err), fileno(stderr));
    session();
    // Flushed while the redirection holds; text still buffered would otherwise go to the real
    // streams and be missed.
    std::fflush(stdout);
    std::fflush(stderr);
    // Restored before the comparisons, so that their failures are visible.
    dup2(savedOut, fileno(stdout));
    dup2(savedErr, fileno(stderr));
    close(savedOut);
    close(savedErr);
    std::fclose(out);
    std::fclose(err);
    // Both files are closed by now, so what is read back is complete.
    EXPECT_EQ(readBytes(path("stdout.txt")), "");
    EXPECT_EQ(readBytes(path("stderr.txt")), "");
    // The session did run: it saved and it failed.
    EXPECT_TRUE(fs::exists(path("out.xml")));
    EXPECT_TRUE(fs::exists(path("stream.xml")));
    EXPECT_FALSE(fs::exists(path("oom.xml")));
    EXPECT_EQ(messages.back(), "Stream length is too small [3]");
}

TEST_F(QuietTest, TheKeyIsInNoMessageAndNoFile) {
    uint32_t builtIn[4];
    zqb::loadDefaultKey(builtIn);
    unsigned char key[16];
    // Takes the words low byte first: byte 5, for example, is word 1 shifted right by 8.
    for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(builtIn[i / 4] >> (8 * (i % 4)));
    session();
    expectKeyNowhere(key);

    // A key the host sets.
    const unsigned char hostKey[16] = {'K', 'e', 'y', ' ', 'n', 'o', 't', ' ', 'f', 'o', 'r', ' ', 'f', 'i', 'l', 'e'};
    uint32_t words[4];
    std::memcpy(words, hostKey, 16);
    XMLteaCryptKey(words);
    // Leaves only messages from the session run under the host's key.
    messages.clear();
    for (const fs::directory_entry &e : fs::directory_iterator(path(""))) fs::remove_all(e.path());
    // Drops the first session's document, so the second begins with nothing loaded.
    ZQB_reset();
    session();
    expectKeyNowhere(hostKey);
}

}  // namespace
