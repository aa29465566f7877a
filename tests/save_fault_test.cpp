// Every file call of a save made to fail in turn: a failure before the new
// text takes the target's place fails the save with its message and leaves
// the target's bytes and identity as they were; one after it leaves the new
// text in place. Nothing is ever left beside the target. The log of the calls
// shows the order of the steps the safety rests on.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "save_fixture.h"
#include "support/io_faults.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

using namespace zqbtest;
using zqb::IoCall;

namespace {

// Over one chunk of the save's output, so the text takes several writes.
constexpr std::size_t kTextSize = 1500000;

std::string describe(const std::vector<IoCall> &calls) {
    std::string out;
    for (const IoCall call : calls) out += (out.empty() ? "" : ", ") + ioCallName(call);
    return out;
}

std::size_t firstOf(const std::vector<IoCall> &calls, IoCall kind, std::size_t from = 0) {
    return std::size_t(std::find(calls.begin() + long(from), calls.end(), kind) - calls.begin());
}

std::size_t lastOf(const std::vector<IoCall> &calls, IoCall kind, std::size_t before) {
    for (std::size_t i = before; i-- > 0;)
        if (calls[i] == kind) return i;
    return calls.size();
}

std::size_t lineCount(const std::string &text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

class SaveFaultTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        text_ = loadDocument(kTextSize);
        target_ = path("target.xml");
    }

    // The target afresh: the old text and, on POSIX systems, mode 0640, a
    // note attribute where the file system takes one, and as root another
    // user's owner and group, so that every step of keeping its identity runs.
    void makeTarget() {
        std::filesystem::remove(target_);
        writeTemp("target.xml", kOld);
#ifndef _WIN32
        chmod(target_.c_str(), 0640);
        setxattr(target_.c_str(), "user.note", "kept", 4, 0);
        const passwd *nobody = getpwnam("nobody");
        if (geteuid() == 0 && nobody) ASSERT_EQ(chown(target_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
#endif
    }

    // A save that succeeds under the route's own faults: the calls it made.
    std::vector<IoCall> cleanSave(const std::vector<IoFault> &route) {
        makeTarget();
        const std::string before = identity(target_);
        const std::set<std::string> names = entries(path(""));
        armIoFaults(route);
        const zqb_flag flag = ZQB_writeFile(target_.c_str());
        std::vector<IoCall> calls = disarmIoFaults();
        EXPECT_EQ(flag, 1) << lastError();
        EXPECT_EQ(injectedIoFaults(), route.size());
        EXPECT_EQ(fileText(readBytes(target_)), text_);
        EXPECT_EQ(identity(target_), before);
        EXPECT_EQ(entries(path("")), names);
        return calls;
    }

    // The save again with each call that the route does not fail itself
    // failed in turn; check(i, flag) judges the outcome of failing call i.
    template <class Check>
    void failEachCall(const std::vector<IoFault> &route, const std::vector<IoCall> &calls, Check check) {
        std::map<IoCall, long> seen;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const long ordinal = ++seen[calls[i]];
            const bool ownFault = std::any_of(route.begin(), route.end(), [&](const IoFault &f) {
                return f.kind == calls[i] && f.ordinal == ordinal;
            });
            if (ownFault) continue;
            SCOPED_TRACE(ioCallName(calls[i]) + " #" + std::to_string(ordinal) + " of: " + describe(calls));
            makeTarget();
            before_ = identity(target_);
            names_ = entries(path(""));
            std::vector<IoFault> faults = route;
            faults.push_back({calls[i], ordinal, EIO});
            armIoFaults(faults);
            const zqb_flag flag = ZQB_writeFile(target_.c_str());
            const std::vector<IoCall> made = disarmIoFaults();
            ASSERT_TRUE(made.size() > i && std::equal(calls.begin(), calls.begin() + long(i) + 1, made.begin()))
                << "the save made other calls this time: " << describe(made);
            check(i, flag);
            EXPECT_EQ(entries(path("")), names_) << "a temporary file was left";
        }
    }

    // The order the safety rests on: the text written, synced and its file
    // closed (its last report known), the identity given, and only then the
    // rename. Returns the rename's position.
    std::size_t expectStepsBeforeTheRename(const std::vector<IoCall> &calls) {
        SCOPED_TRACE(describe(calls));
        const std::size_t rename = firstOf(calls, IoCall::rename);
        EXPECT_LT(rename, calls.size()) << "no rename";
        const std::size_t lastWrite = lastOf(calls, IoCall::write, rename);
        EXPECT_LT(lastWrite, rename) << "no write before the rename";
        EXPECT_LT(firstOf(calls, IoCall::sync, lastWrite), rename) << "the text is not synced before the rename";
        EXPECT_LT(firstOf(calls, IoCall::close, lastWrite), rename) << "the rename comes before the close's report";
        for (const IoCall kind : {IoCall::setOwner, IoCall::setMode, IoCall::setAttribute})
            EXPECT_EQ(firstOf(calls, kind, rename), calls.size()) << ioCallName(kind) << " after the rename";
        return rename;
    }

    // A save whose failure came before the new text took the target's place.
    void expectFailedBeforeTheRename(zqb_flag flag, bool opening) {
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(lastError(), opening ? "Cannot open file " + target_ + "(for write)" : "Cannot write file " + target_);
        EXPECT_EQ(readBytes(target_), kOld);
        EXPECT_EQ(identity(target_), before_);
    }

    // The matrix of a route that replaces the target.
    void replacingRoute(const std::vector<IoFault> &route) {
        const std::vector<IoCall> calls = cleanSave(route);
        const std::size_t rename = expectStepsBeforeTheRename(calls);
        const std::size_t firstWrite = firstOf(calls, IoCall::write);
        failEachCall(route, calls, [&](std::size_t i, zqb_flag flag) {
            if (calls[i] == IoCall::setAttribute) {
                // An attribute that cannot be set is passed over.
                EXPECT_EQ(flag, 1) << lastError();
                EXPECT_EQ(fileText(readBytes(target_)), text_);
                const std::string now = identity(target_);
                EXPECT_EQ(firstLine(now), firstLine(before_));
                EXPECT_EQ(lineCount(now) + 1, lineCount(before_));
            } else if (i > rename) {
                // The folder's sync: the new text is in place already.
                EXPECT_EQ(flag, 1) << lastError();
                EXPECT_EQ(fileText(readBytes(target_)), text_);
                EXPECT_EQ(identity(target_), before_);
            } else {
                expectFailedBeforeTheRename(flag, i < firstWrite);
            }
        });
    }

    std::string text_, target_, before_;
    std::set<std::string> names_;
};

TEST_F(SaveFaultTest, EveryFailingCallOfASaveLeavesTheTargetAsItWas) { replacingRoute({}); }

#ifndef _WIN32

TEST_F(SaveFaultTest, EveryFailingCallOfASaveThroughANamedTemporaryFileLeavesTheTargetAsItWas) {
    // A file system that makes no file without a name.
    replacingRoute({{IoCall::open, 1, EOPNOTSUPP}});
}

TEST_F(SaveFaultTest, ATargetThatCannotBeRenamedOverIsWrittenInPlace) {
    // As a file mounted on its own refuses the rename.
    const std::vector<IoFault> route = {{IoCall::rename, 1, EBUSY}};
    const std::vector<IoCall> calls = cleanSave(route);
    const std::size_t rename = expectStepsBeforeTheRename(calls);
    // The same file, not a new one in its place.
    makeTarget();
    struct stat st;
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    armIoFaults(route);
    ASSERT_EQ(ZQB_writeFile(target_.c_str()), 1) << lastError();
    disarmIoFaults();
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(readBytes(target_), text_);

    // Overwritten from the synced new file, cut, synced and closed.
    const std::size_t firstWrite = firstOf(calls, IoCall::write);
    const std::size_t copyWrite = firstOf(calls, IoCall::write, rename);
    SCOPED_TRACE(describe(calls));
    ASSERT_LT(copyWrite, calls.size());
    EXPECT_LT(firstOf(calls, IoCall::sync, lastOf(calls, IoCall::write, calls.size())), calls.size());
    EXPECT_EQ(calls.back(), IoCall::close);

    failEachCall(route, calls, [&](std::size_t i, zqb_flag flag) {
        if (calls[i] == IoCall::setAttribute) {
            EXPECT_EQ(flag, 1) << lastError();
        } else if (i < rename) {
            expectFailedBeforeTheRename(flag, i < firstWrite);
        } else {
            // Not atomic: once the copy has begun the target's bytes may be a mix.
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(lastError(), "Cannot write file " + target_);
            if (i < copyWrite) EXPECT_EQ(readBytes(target_), kOld);
            EXPECT_EQ(identity(target_), before_);
        }
    });
}

TEST_F(SaveFaultTest, AnOwnerThatCannotBeGivenStaysTheProcesssAndTheGroupIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file of another user";
    const passwd *nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    makeTarget();
    // As a user namespace refuses an owner it does not map.
    armIoFaults({{IoCall::setOwner, 1, EPERM}});
    ASSERT_EQ(ZQB_writeFile(target_.c_str()), 1) << lastError();
    disarmIoFaults();
    struct stat st;
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fileText(readBytes(target_)), text_);
    // Any other failure to give the owner fails the save.
    makeTarget();
    armIoFaults({{IoCall::setOwner, 1, EIO}});
    EXPECT_EQ(ZQB_writeFile(target_.c_str()), 0);
    disarmIoFaults();
    EXPECT_EQ(readBytes(target_), kOld);
}

#endif

}  // namespace
