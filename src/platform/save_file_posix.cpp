#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/extended_attributes.h"
#include "platform/io_fault.h"
#include "platform/save_file.h"

namespace zqb {
namespace {

constexpr int kMaxLinkHops = 40;   // the kernel's own limit for a path
constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyBlock = 1 << 20;

// The folder part of path with its closing '/', or "" for a bare name.
std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file the links of path lead to (path itself when it is no link); ""
// with errno set for a loop of links or a link that leads nowhere.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (hop > 0 && errno == ENOENT) return std::string();
            return path;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), &to[0], to.size());
        if (n < 0 || static_cast<std::size_t>(n) >= to.size()) return path;
        to.resize(static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : folderOf(path) + to;
    }
    errno = ELOOP;
    return std::string();
}

// The process's file mode creation mask, read without changing it where the
// system tells it (setting and restoring it could give a file that another
// thread creates meanwhile the wrong mode).
mode_t currentUmask() {
#ifdef __linux__
    char status[4096];
    ssize_t n = -1;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        n = read(fd, status, sizeof status - 1);
        close(fd);
    }
    if (n > 0) {
        status[n] = '\0';
        const char *field = std::strstr(status, "\nUmask:");
        if (field) return static_cast<mode_t>(std::strtoul(field + 7, nullptr, 8));
    }
#endif
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Six letters and digits for a new name, unlikely to be taken already.
std::string nameEnding() {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long v = static_cast<unsigned long long>(now.tv_nsec) * 6364136223846793005ull ^
                           static_cast<unsigned long long>(getpid()) << 32 ^ ++counter * 0x9E3779B97F4A7C15ull;
    std::string ending(6, '0');
    for (char &c : ending) {
        c = kDigits[v % 62];
        v /= 62;
    }
    return ending;
}

int openFile(const char *path, int flags, mode_t mode = 0) {
    return injectedFault(IoCall::open) ? -1 : ::open(path, flags, mode);
}

bool writeAll(int fd, const char *bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = injectedFault(IoCall::write) ? -1 : ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd) { return !injectedFault(IoCall::sync) && fsync(fd) == 0; }

// The descriptor is gone whatever close reports.
bool closeFile(int fd) {
    const int result = ::close(fd);
    return !injectedFault(IoCall::close) && result == 0;
}

// An owner or group the process may not give away.
bool notPermitted(int error) { return error == EPERM || error == EINVAL; }

bool setMode(int fd, unsigned mode) { return !injectedFault(IoCall::setMode) && fchmod(fd, mode_t(mode)) == 0; }

bool changeOwner(int fd, uid_t owner, gid_t group) {
    return !injectedFault(IoCall::setOwner) && fchown(fd, owner, group) == 0;
}

// A descriptor closed when it goes, for the steps whose close reports nothing of use.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

void SaveFile::discard() {
    if (file_ >= 0) ::close(static_cast<int>(file_));
    file_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool SaveFile::open(const std::string &target) {
    target_ = followLinks(target);
    if (target_.empty()) return fail(errno);
    struct stat st;
    if (stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            direct_ = true;
            file_ = openFile(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            return file_ >= 0 || fail(errno);
        }
        // A file its owner protected from writing stays so.
        if (access(target_.c_str(), W_OK) != 0) return fail(errno);
        replacing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // The new file's name: hidden, after the target's (cut so it stays a
    // valid file name), made unique by its ending.
    const std::string folder = folderOf(target_);
    folder_ = folder.empty() ? "." : folder;
    stem_ = folder + "." + target_.substr(folder.size(), 200) + ".";
#ifdef O_TMPFILE
    // A file without a name, which a killed save leaves nowhere. It gets
    // one through /proc, so only where /proc is there.
    if (access("/proc/self/fd", X_OK) == 0) {
        // A new target gets the mode and ACL that creating it would give.
        file_ = openFile(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, replacing_ ? 0600 : 0666);
        if (file_ >= 0) {
            unnamed_ = true;
            return true;
        }
        // The kernel or the file system has no such files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
    }
#endif
    if (!replacing_) mode_ = 0666 & ~currentUmask();
    // Created with mode 0600, so no one else can open it while it is written.
    std::string path = stem_ + "XXXXXX";
    file_ = injectedFault(IoCall::open) ? -1 : mkostemp(&path[0], O_CLOEXEC);
    if (file_ < 0) return fail(errno);
    temporary_ = std::move(path);  // no allocation between the file's creation and its record
    return true;
}

bool SaveFile::write(const char *bytes, std::size_t size) {
    if (file_ < 0) return false;
    return writeAll(static_cast<int>(file_), bytes, size) || fail(errno);
}

// The replaced file's owner, group, extended attributes and permission
// bits, in that order: a change of owner clears the set-user-ID bit, and an
// ACL sets the group bits, so the bits come last. An owner the process may
// not give (an ordinary user saving another user's file) stays the
// process's, and then the group is kept where the process belongs to it.
bool SaveFile::keepIdentity(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    const uid_t owner = static_cast<uid_t>(owner_);
    const gid_t group = static_cast<gid_t>(group_);
    if ((st.st_uid != owner || st.st_gid != group) && !changeOwner(fd, owner, group)) {
        if (!notPermitted(errno)) return false;
        if (st.st_gid != group && !changeOwner(fd, static_cast<uid_t>(-1), group) && !notPermitted(errno))
            return false;
    }
    copyExtendedAttributes(target_, fd);
    return setMode(fd, mode_);
}

// The file made without a name gets its hidden one only now, for the
// instant until the rename.
bool SaveFile::giveName(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = stem_ + nameEnding();
        if (!injectedFault(IoCall::link) &&
            linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool SaveFile::commit() {
    if (file_ < 0) return false;
    const int fd = static_cast<int>(file_);
    if (direct_) {
        file_ = -1;
        return closeFile(fd) || fail(errno);
    }
    // A new file made without a name has the mode and ACL creating it gave.
    const bool identified = replacing_ ? keepIdentity(fd) : unnamed_ || setMode(fd, mode_);
    if (!identified || !syncFile(fd)) return fail(errno);
    if (unnamed_ && !giveName(fd)) return fail(errno);
    file_ = -1;
    // The rename waits for the close's report: some file systems write only then.
    if (!closeFile(fd)) return fail(errno);
    if (injectedFault(IoCall::rename) || rename(temporary_.c_str(), target_.c_str()) != 0) {
        if (errno == EBUSY || errno == EXDEV) return writeInPlace();
        return fail(errno);
    }
    temporary_.clear();
    // The rename lasts once the folder is on the disk. The new text is in
    // place whatever this sync reports, so it cannot fail the save.
    const int folder = openFile(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        syncFile(folder);
        closeFile(folder);
    }
    return true;
}

// A target that cannot be renamed over (a file mounted on its own, as into
// a container) is overwritten from the synced new file, then cut to the new
// length and synced. That is the one save that is not atomic: one stopped
// part way leaves the target a mix of both texts.
bool SaveFile::writeInPlace() {
    std::vector<char> block(kCopyBlock);
    const Descriptor from(openFile(temporary_.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) return fail(errno);
    Descriptor to(openFile(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (to.get() < 0) return fail(errno);
    off_t length = 0;
    for (;;) {
        const ssize_t n = injectedFault(IoCall::read) ? -1 : read(from.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !writeAll(to.get(), block.data(), static_cast<std::size_t>(n))) return fail(errno);
        if (n == 0) break;
        length += n;
    }
    if (injectedFault(IoCall::write) || ftruncate(to.get(), length) != 0) return fail(errno);
    if (!syncFile(to.get()) || !closeFile(to.release())) return fail(errno);
    discard();
    return true;
}

}  // namespace zqb
