// A saved file stays the same file to its users: its owner, group, ACL and
// extended attributes are those it had, as the system's own tools read them,
// and a file mounted on another is written through, the mount intact.
#include <string>

#include "save_fixture.h"

#ifndef _WIN32
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#endif

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

#ifndef _WIN32

// What a shell command prints, and whether it succeeded.
struct Command {
    bool ok;
    std::string output;
};

Command run(const std::string &command) {
    Command result{false, ""};
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    result.ok = pclose(pipe) == 0;
    return result;
}

std::string quoted(const std::string &path) { return "'" + path + "'"; }

// The ACL and the extended attributes of a file as getfacl and getfattr print them.
std::string aclAndAttributes(const std::string &path) {
    return run("getfacl -n " + quoted(path)).output + run("getfattr -d -m - --absolute-names " + quoted(path)).output;
}

class SaveIdentityTest : public SaveTest {
protected:
    // Skips the case when a tool of the Debian packages acl and attr is missing.
    void needTools() {
        for (const char *tool : {"setfacl", "getfacl", "setfattr", "getfattr"})
            if (!run(std::string("command -v ") + tool).ok)
                GTEST_SKIP() << tool << " is missing (Debian packages acl and attr)";
    }
};

TEST_F(SaveIdentityTest, OwnerGroupAndModeOfAnotherUserAreKeptAndTheOwnerStillReadsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file of another user";
    const passwd *nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const std::string text = loadDocument(3000);
    // A change of owner clears the set-user-ID and set-group-ID bits.
    for (const mode_t mode : {mode_t(0640), mode_t(06750)}) {
        SCOPED_TRACE(mode);
        const std::string target = writeTemp("service.xml", kOld);
        ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        const std::string before = identity(target);
        ASSERT_EQ(ZQB_writeFile(target.c_str()), 1) << lastError();
        EXPECT_EQ(identity(target), before);
        EXPECT_EQ(readBytes(target), text);
        const std::string read = inChild([&] {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return std::string("<no change of user>");
            return readBytes(target);
        });
        EXPECT_EQ(read, text) << "the owner can no longer read its file";
    }
}

TEST_F(SaveIdentityTest, AnAclAndExtendedAttributesAreKept) {
    needTools();
    const std::string text = loadDocument(3000);
    const std::string target = writeTemp("settings.xml", kOld);
    const Command acl = run("setfacl -m u:nobody:r " + quoted(target));
    if (!acl.ok) GTEST_SKIP() << "no ACL here: " << acl.output;
    const Command note = run("setfattr -n user.note -v 'edited by hand' " + quoted(target));
    if (!note.ok) GTEST_SKIP() << "no user attributes here: " << note.output;
    const std::string before = aclAndAttributes(target);
    ASSERT_NE(before.find("user:65534:r--"), std::string::npos) << before;
    ASSERT_NE(before.find("user.note=\"edited by hand\""), std::string::npos) << before;
    const std::string beforeIdentity = identity(target);
    ASSERT_EQ(ZQB_writeFile(target.c_str()), 1) << lastError();
    EXPECT_EQ(aclAndAttributes(target), before);
    EXPECT_EQ(identity(target), beforeIdentity);
    EXPECT_EQ(readBytes(target), text);
}

TEST_F(SaveIdentityTest, AFoldersDefaultAclReachesNewFilesOnlyAsItWouldACreatedOne) {
    needTools();
    loadDocument(3000);
    fs::create_directory(path("shared"));
    const std::string kept = writeTemp("shared/kept.xml", kOld);
    const Command acl = run("setfacl -d -m u:nobody:rwx " + quoted(path("shared")));
    if (!acl.ok) GTEST_SKIP() << "no ACL here: " << acl.output;
    // A file that had no ACL has none afterwards, though the new file got the folder's.
    const std::string before = aclAndAttributes(kept);
    ASSERT_EQ(ZQB_writeFile(kept.c_str()), 1) << lastError();
    EXPECT_EQ(aclAndAttributes(kept), before);
    // A new file gets what creating it gets.
    std::ofstream(path("shared/created.xml")) << kOld;
    ASSERT_EQ(ZQB_writeFile(path("shared/saved.xml").c_str()), 1) << lastError();
    EXPECT_EQ(identity(path("shared/saved.xml")), identity(path("shared/created.xml")));
    EXPECT_NE(identity(path("shared/saved.xml")).find("system.posix_acl_access"), std::string::npos);
}

TEST_F(SaveIdentityTest, AFileMountedOnAnotherIsSavedThroughAndTheMountStays) {
    const std::string text = loadDocument(300000);
    const std::string real = writeTemp("real.xml", kOld);
    const std::string other = "<other/>\n";
    const std::string mounted = writeTemp("mounted.xml", other);
    const std::string report = inChild([&]() -> std::string {
        // A single-file mount, as a container gets its configuration, seen by this process only.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(real.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        struct stat was, is;
        stat(real.c_str(), &was);
        const std::set<std::string> names = entries(path(""));
        std::string result = std::to_string(ZQB_writeFile(mounted.c_str()));
        if (readBytes(mounted) != text) result += " <old text through the mount>";
        if (stat(mounted.c_str(), &is) != 0 || is.st_ino != was.st_ino || is.st_dev != was.st_dev)
            result += " <not the mounted file any more>";
        if (entries(path("")) != names) result += " <temporary file left>";
        return result;
    });
    if (report == "skip") GTEST_SKIP() << "no private mount namespace here (unshare -m refused)";
    EXPECT_EQ(report, "1");
    // Outside that namespace: the mounted file got the text, the file under the mount is as it was.
    EXPECT_EQ(readBytes(real), text);
    EXPECT_EQ(readBytes(mounted), other);
}

#endif

}  // namespace
