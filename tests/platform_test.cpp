// The platform layer's reports: a failed read or save tells the system's
// reason as an errno value, the same on every system, and its text.
#include <filesystem>
#include <string>

#include "platform/error_text.h"
#include "platform/file_read.h"
#include "platform/save_file.h"
#include "support/fixture.h"
#include "support/io_faults.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

class PlatformTest : public LibraryTest {};

TEST_F(PlatformTest, AFailedReadTellsWhy) {
    zqb::FileBytes bytes;
    int error = 0;
    EXPECT_EQ(zqb::readWholeFile(path("missing.xml").c_str(), 100, bytes, error), zqb::FileRead::cannotOpen);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(zqb::errorText(error), "No such file or directory");

    const std::string file = writeTemp("file.xml", "<cfg/>");
    // The injected fault hits the reading, after the file was opened. The result is still
    // cannotOpen, so only the errno value tells the two cases apart.
    armIoFaults({{zqb::IoCall::read, 1, EIO}});
    EXPECT_EQ(zqb::readWholeFile(file.c_str(), 100, bytes, error), zqb::FileRead::cannotOpen);
    // Must come before the next reads, which are meant to work on the real file.
    disarmIoFaults();
    EXPECT_EQ(error, EIO);
    // The file has 6 bytes and the limit includes its own value: 5 is too small, 6 is enough.
    EXPECT_EQ(zqb::readWholeFile(file.c_str(), 5, bytes, error), zqb::FileRead::tooLarge);
    ASSERT_EQ(zqb::readWholeFile(file.c_str(), 6, bytes, error), zqb::FileRead::read);
    EXPECT_EQ(bytes.view(), "<cfg/>");
    // A NUL stands behind the last byte without being counted in size.
    EXPECT_EQ(bytes.block[bytes.size], '\0');
}

TEST_F(PlatformTest, AFailedSaveTellsWhy) {
    fs::create_directory(path("folder"));
    const std::string locked = writeTemp("locked.xml", "old");
    // All three write bits go, so that neither owner, group nor others could still write the file.
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    struct OpenCase {
        std::string target;
        int error;
    };
    // Each target must fail when it is opened, with the same errno value on every system.
    const OpenCase cases[] = {
        {path("folder"), EISDIR},
        {path("missing/x.xml"), ENOENT},
        {locked, EACCES},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.target);
#ifndef _WIN32
        if (c.error == EACCES && geteuid() == 0) continue;  // root writes read-only files
#endif
        zqb::SaveFile file;
        EXPECT_FALSE(file.open(c.target));
        EXPECT_EQ(file.error(), c.error) << zqb::errorText(file.error());
    }
    // Makes the file writable again, since Windows does not delete read-only files when the test
    // directory is cleaned up.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(zqb::errorText(EACCES), "Permission denied");

    // A step that fails part way: its reason, and no more steps.
    zqb::SaveFile file;
    ASSERT_TRUE(file.open(path("new.xml")));
    EXPECT_EQ(file.error(), 0);
    armIoFaults({{zqb::IoCall::write, 1, ENOSPC}});
    EXPECT_FALSE(file.write("text", 4));
    disarmIoFaults();
    EXPECT_EQ(file.error(), ENOSPC);
    // The fault is disarmed by now, so this refusal comes from the failure the object remembers.
    // After one failed step neither a write nor the commit may succeed, or a file with a gap could
    // take the target's place; the target name must not exist at all.
    EXPECT_FALSE(file.write("text", 4));
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(fs::exists(path("new.xml")));
}

}  // namespace
