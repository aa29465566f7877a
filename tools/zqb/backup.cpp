#include "backup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "failure.h"

namespace zqbtool {

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool sameFile(const std::string &a, const std::string &b) {
    if (a == b) return true;
#ifdef _WIN32
    return false;
#else
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

namespace {

[[noreturn]] void cannotBackUp(const std::string &backup, int error) {
    throw Failure(kFileFailed, "cannot write the backup " + backup + ": " + std::strerror(error ? error : EIO));
}

}  // namespace

#ifdef _WIN32
void keepBackup(const std::string &target, const std::string &backup) {
    if (!CopyFileA(target.c_str(), backup.c_str(), FALSE)) cannotBackUp(backup, EACCES);
}
#else
namespace {

// Copies the bytes, the mode, the owner (where the process may give it)
// and the times of target into the new file temporary.
int copyInto(const std::string &target, const std::string &temporary) {
    const int from = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return errno;
    struct stat st;
    int error = fstat(from, &st) != 0 ? errno : 0;
    const int to = error ? -1 : open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (!error && to < 0) error = errno;
    char block[65536];
    while (!error) {
        const ssize_t got = read(from, block, sizeof block);
        if (got < 0) error = errno;
        if (got <= 0) break;
        for (ssize_t put = 0; !error && put < got;) {
            const ssize_t n = write(to, block + put, static_cast<std::size_t>(got - put));
            if (n < 0) error = errno;
            else put += n;
        }
    }
    if (!error) {
        // Another user's file, which the process may not give away: the backup is the process's.
        if (fchown(to, st.st_uid, st.st_gid) != 0 && errno != EPERM) error = errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (fchmod(to, st.st_mode & 07777) != 0 || futimens(to, times) != 0 || fsync(to) != 0) error = errno;
    }
    if (to >= 0 && close(to) != 0 && !error) error = errno;
    close(from);
    return error;
}

}  // namespace

void keepBackup(const std::string &target, const std::string &backup) {
    const std::string temporary = backup + ".zqb-" + std::to_string(getpid());
    unlink(temporary.c_str());
    // A copy, not a second name for the file: a save that cannot rename
    // (a file mounted on its own) writes the new text into the old file.
    int error = copyInto(target, temporary);
    if (!error && rename(temporary.c_str(), backup.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        cannotBackUp(backup, error);
    }
}
#endif

}  // namespace zqbtool
