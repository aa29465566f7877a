// Saving never loses the file: whatever stops a save part way, the target
// keeps its old text byte for byte and no temporary file is left beside it;
// a save that succeeds leaves exactly the new text there.
#include <filesystem>
#include <set>
#include <string>

#include "save_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#endif

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

TEST_F(SaveTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string text = loadDocument(5000);
    const std::string target = writeTemp("target.xml", kOld);
    const std::set<std::string> before = entries(path(""));
    ASSERT_EQ(ZQB_writeFile(target.c_str()), 1) << lastError();
    EXPECT_EQ(fileText(readBytes(target)), text);
    EXPECT_EQ(entries(path("")), before);
    // A new file, and again over it.
    ASSERT_EQ(ZQB_writeFile(path("new.xml").c_str()), 1);
    ASSERT_EQ(ZQB_writeFile(path("new.xml").c_str()), 1);
    EXPECT_EQ(fileText(readBytes(path("new.xml"))), text);
    std::set<std::string> after = before;
    after.insert("new.xml");
    EXPECT_EQ(entries(path("")), after);
}

TEST_F(SaveTest, AFolderIsRefusedAsTarget) {
    loadDocument(100);
    fs::create_directory(path("folder"));
    const std::string inside = writeTemp("folder/keep.xml", kOld);
    const std::set<std::string> before = entries(path(""));
    EXPECT_EQ(ZQB_writeFile(path("folder").c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + path("folder") + "(for write)");
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_EQ(entries(path("folder")), std::set<std::string>{"keep.xml"});
    expectUntouched(path(""), before, inside, kOld);
}

TEST_F(SaveTest, AFolderThatDoesNotExistIsAnOpenFailure) {
    loadDocument(100);
    const std::set<std::string> before = entries(path(""));
    const std::string target = path("missing/x.xml");
    EXPECT_EQ(ZQB_writeFile(target.c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + target + "(for write)");
    EXPECT_EQ(entries(path("")), before);
}

TEST_F(SaveTest, AReadOnlyFileStaysAsItIs) {
    loadDocument(100);
    const std::string target = writeTemp("locked.xml", kOld);
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
#ifndef _WIN32
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files; the unprivileged save test covers it";
#endif
    const std::set<std::string> before = entries(path(""));
    EXPECT_EQ(ZQB_writeFile(target.c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + target + "(for write)");
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    expectUntouched(path(""), before, target, kOld);
}

// A file with other hard links is replaced like any other, so a save stays
// atomic: the other links keep the old text.
TEST_F(SaveTest, AFileWithOtherHardLinksIsReplacedAndTheOtherLinksKeepTheOldText) {
    const std::string text = loadDocument(2000);
    const std::string target = writeTemp("target.xml", kOld);
    std::error_code error;
    fs::create_hard_link(target, path("other.xml"), error);
    if (error) GTEST_SKIP() << "no hard link can be made here: " << error.message();
    ASSERT_EQ(ZQB_writeFile(target.c_str()), 1) << lastError();
    EXPECT_EQ(fileText(readBytes(target)), text);
    EXPECT_EQ(readBytes(path("other.xml")), kOld);
    EXPECT_EQ(fs::hard_link_count(target), 1u);
}

#ifdef _WIN32

TEST_F(SaveTest, ASymbolicLinkIsSavedThroughAndStaysALink) {
    const std::string text = loadDocument(2000);
    fs::create_directory(path("real"));
    const std::string real = writeTemp("real/settings.xml", kOld);
    std::error_code error;
    fs::create_symlink(real, path("link.xml"), error);
    if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    const std::set<std::string> before = entries(path("")), beforeReal = entries(path("real"));
    ASSERT_EQ(ZQB_writeFile(path("link.xml").c_str()), 1) << lastError();
    EXPECT_TRUE(fs::is_symlink(path("link.xml")));
    EXPECT_EQ(fileText(readBytes(real)), text);
    EXPECT_EQ(entries(path("")), before);
    EXPECT_EQ(entries(path("real")), beforeReal);
}

TEST_F(SaveTest, TheNulDeviceIsWrittenDirectly) {
    loadDocument(100);
    const std::set<std::string> before = entries(path(""));
    EXPECT_EQ(ZQB_writeFile("NUL"), 1) << lastError();
    EXPECT_EQ(entries(path("")), before);
}

// Run by the Windows suite under a file-size limit its launcher sets (see
// tests/windows/CMakeLists.txt); without it there is nothing to stop the write.
TEST_F(SaveTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    const char *limit = std::getenv("ZQB_FILE_SIZE_LIMIT");
    if (!limit) GTEST_SKIP() << "needs the file-size limit of the WindowsSave test";
    // Built in memory: no file of that size can be written here.
    std::string content;
    while (content.size() < std::stoul(limit) + 100000) content += "  <g>value</g>\n";
    ASSERT_EQ(ZQB_newStream(("<cfg>\n" + content + "</cfg>").c_str(), 0), 1);
    const std::string target = writeTemp("target.xml", kOld);
    const std::set<std::string> before = entries(path(""));
    EXPECT_EQ(ZQB_writeFile(target.c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot write file " + target);
    expectUntouched(path(""), before, target, kOld);
}

#else

TEST_F(SaveTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    const std::string text = loadDocument(300000);
    const std::string target = writeTemp("target.xml", kOld);
    const std::set<std::string> before = entries(path(""));
    // The limit falls inside the first chunk, at a chunk's end and inside a later one.
    for (const rlim_t limit : {rlim_t(1000), rlim_t(64 * 1024), rlim_t(200000)}) {
        SCOPED_TRACE(limit);
        const std::string report = inChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            return saveReport(target);
        });
        EXPECT_EQ(report, "0 Cannot write file " + target);
        expectUntouched(path(""), before, target, kOld);
    }
}

TEST_F(SaveTest, AFullDiskKeepsTheOldFile) {
    const std::string text = loadDocument(340 * 1024);
    fs::create_directory(path("disk"));
    const std::string folder = path("disk");
    const std::string target = folder + "/settings.xml";
    const std::string report = inChild([&]() -> std::string {
        // A 200 KB disk of its own, seen by this process only.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=200k") != 0)
            return "skip";
        {
            std::string old = kOld + std::string(20000, ' ');
            FILE *f = std::fopen(target.c_str(), "wb");
            std::fwrite(old.data(), 1, old.size(), f);
            std::fclose(f);
        }
        const std::set<std::string> before = entries(folder);
        std::string result = saveReport(target);
        if (entries(folder) != before) result += " <temporary file left>";
        if (readBytes(target) != kOld + std::string(20000, ' ')) result += " <old text lost>";
        return result;
    });
    if (report == "skip") GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit test stands for it";
    EXPECT_EQ(report, "0 Cannot write file " + target);
}

TEST_F(SaveTest, UnprivilegedSavesIntoAReadOnlyFolderOrFileChangeNothing) {
    loadDocument(100);
    fs::create_directory(path("ro"));
    const std::string target = writeTemp("ro/keep.xml", kOld);
    const std::string locked = writeTemp("locked.xml", kOld);
    chmod(locked.c_str(), 0444);
    uid_t user = getuid();
    if (geteuid() == 0) {
        // Root bypasses permissions: the saves run as nobody, in a child.
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "root, and no user nobody to run the saves as";
        user = nobody->pw_uid;
        ASSERT_EQ(chown(path("").c_str(), user, gid_t(-1)), 0);
        ASSERT_EQ(chown(path("ro").c_str(), user, gid_t(-1)), 0);
        ASSERT_EQ(chown(target.c_str(), user, gid_t(-1)), 0);
        ASSERT_EQ(chown(locked.c_str(), user, gid_t(-1)), 0);
    }
    chmod(path("ro").c_str(), 0555);
    const std::set<std::string> before = entries(path("ro"));
    const std::set<std::string> outside = entries(path(""));
    const std::string report = inChild([&] {
        if (geteuid() == 0 && setuid(user) != 0) return std::string("<setuid failed>");
        return saveReport(target) + "|" + saveReport(locked);
    });
    chmod(path("ro").c_str(), 0755);
    EXPECT_EQ(report, "0 Cannot open file " + target + "(for write)|0 Cannot open file " + locked + "(for write)");
    expectUntouched(path("ro"), before, target, kOld);
    expectUntouched(path(""), outside, locked, kOld);
}

TEST_F(SaveTest, ASymbolicLinkIsSavedThroughAndStaysALink) {
    const std::string text = loadDocument(2000);
    fs::create_directory(path("real"));
    const std::string real = writeTemp("real/settings.xml", kOld);
    struct LinkCase {
        const char *link;
        const char *to;  // relative links count from the link's folder
    };
    const LinkCase cases[] = {
        {"absolute.xml", nullptr},
        {"relative.xml", "real/settings.xml"},
        {"chain.xml", "relative.xml"},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.to ? fs::path(c.to) : fs::path(real), path(c.link));
        writeTemp("real/settings.xml", kOld);
        const std::set<std::string> before = entries(path("")), beforeReal = entries(path("real"));
        ASSERT_EQ(ZQB_writeFile(path(c.link).c_str()), 1) << lastError();
        EXPECT_TRUE(fs::is_symlink(path(c.link)));
        EXPECT_EQ(readBytes(real), text);
        EXPECT_EQ(entries(path("")), before);
        EXPECT_EQ(entries(path("real")), beforeReal);
    }
    // A link that leads nowhere is refused, as on Windows: the file it names
    // is not made.
    fs::create_symlink("real/later.xml", path("dangling.xml"));
    EXPECT_EQ(ZQB_writeFile(path("dangling.xml").c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + path("dangling.xml") + "(for write)");
    EXPECT_TRUE(fs::is_symlink(path("dangling.xml")));
    EXPECT_FALSE(fs::exists(path("real/later.xml")));
    // A loop of links has no file to save to.
    fs::create_symlink("loop2.xml", path("loop1.xml"));
    fs::create_symlink("loop1.xml", path("loop2.xml"));
    EXPECT_EQ(ZQB_writeFile(path("loop1.xml").c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + path("loop1.xml") + "(for write)");
}

TEST_F(SaveTest, PermissionBitsAreKeptAndNewFilesFollowTheUmask) {
    loadDocument(100);
    struct ModeCase {
        mode_t existing;  // 0: no file there yet
        mode_t mask;
        mode_t expected;
    };
    const ModeCase cases[] = {
        {0640, 022, 0640}, {0604, 077, 0604}, {0755, 022, 0755}, {0600, 0, 0600},
        {0, 022, 0644},    {0, 027, 0640},    {0, 077, 0600},    {0, 0, 0666},
    };
    int i = 0;
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(i);
        const std::string target = path("mode" + std::to_string(i++) + ".xml");
        if (c.existing) {
            writeTemp(target.substr(path("").size()), kOld);
            chmod(target.c_str(), c.existing);
        }
        const mode_t previous = umask(c.mask);
        const zqb_flag flag = ZQB_writeFile(target.c_str());
        umask(previous);
        ASSERT_EQ(flag, 1) << lastError();
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

TEST_F(SaveTest, DevicesAndPipesAreWrittenDirectly) {
    const std::string text = loadDocument(3000);
    const std::set<std::string> before = entries(path(""));
    EXPECT_EQ(ZQB_writeFile("/dev/null"), 1) << lastError();
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(entries(path("")), before);

    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readBytes(fifo); });
    const zqb_flag flag = ZQB_writeFile(fifo.c_str());
    reader.join();
    EXPECT_EQ(flag, 1) << lastError();
    EXPECT_EQ(received, text);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}


// The new text's file has a name only from its link to the rename, so a
// kill leaves a file beside the target only when it falls into that instant
// (about a hundredth of a save of a few megabytes here); the file is the
// whole new text then. A named temporary file is left by nearly every kill.
TEST_F(SaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewTextAndAlmostNeverAFile) {
    const std::string text = loadDocument(4 << 20);
    const std::string target = writeTemp("target.xml", kOld);
    const std::set<std::string> before = entries(path(""));
    // How long a save takes here, so the kills fall all over the saves.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ZQB_writeFile(target.c_str()), 1) << lastError();
    const auto once = std::chrono::steady_clock::now() - start;
    writeTemp("target.xml", kOld);
    constexpr int kKills = 40;
    int left = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(k);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (;;) ZQB_writeFile(target.c_str());
        // From at once to a few saves in, in steps of a fraction of a save.
        std::this_thread::sleep_for(once * (k % 16) / 5);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = readBytes(target);
        EXPECT_TRUE(now == kOld || now == text) << "a torn file of " << now.size() << " bytes";
        for (const std::string &name : entries(path(""))) {
            if (before.count(name)) continue;
            ++left;
            EXPECT_EQ(readBytes(path(name)), text) << "a file left before its text was complete";
            fs::remove(path(name));
        }
    }
    EXPECT_LE(left, kKills / 8) << "kills that left a file beside the target";
}

TEST_F(SaveTest, AnOrdinaryUserSavingAnotherUsersFileOwnsItAfterwardsAndKeepsAGroupItBelongsTo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make the files of another user";
    const passwd *nobody = getpwnam("nobody");
    const group *users = getgrnam("users");
    if (!nobody || !users || users->gr_gid == nobody->pw_gid) GTEST_SKIP() << "needs the user nobody and the group users";
    const std::string text = loadDocument(2000);
    ASSERT_EQ(chown(path("").c_str(), nobody->pw_uid, gid_t(-1)), 0);
    struct GroupCase {
        const char *name;
        gid_t group;     // of the file, which belongs to root and which everyone may write
        gid_t expected;  // of the saved file, which belongs to nobody then
    };
    const GroupCase cases[] = {
        {"root.xml", 0, nobody->pw_gid},                   // a group nobody is not in: its own instead
        {"users.xml", users->gr_gid, users->gr_gid},       // one of its groups: kept
    };
    for (const GroupCase &c : cases) {
        const std::string target = writeTemp(c.name, kOld);
        ASSERT_EQ(chown(target.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    }
    const std::string report = inChild([&] {
        const gid_t groups[] = {nobody->pw_gid, users->gr_gid};
        if (setgroups(2, groups) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            return std::string("<no change of user>");
        std::string flags;
        for (const GroupCase &c : cases) flags += std::to_string(ZQB_writeFile(path(c.name).c_str()));
        return flags;
    });
    EXPECT_EQ(report, "11");
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st;
        ASSERT_EQ(stat(path(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, c.expected);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(readBytes(path(c.name)), text);
    }
}

#endif

}  // namespace
