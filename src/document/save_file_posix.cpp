#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "document/save_file.h"

namespace zqb {
namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a path

// The folder part of path with its closing '/', or "" for a bare name.
std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file the links of path lead to (path itself when it is no link); ""
// for a loop of links. A link that leads nowhere yet gives the file it names.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), &to[0], to.size());
        if (n < 0 || static_cast<std::size_t>(n) >= to.size()) return path;
        to.resize(static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : folderOf(path) + to;
    }
    return std::string();
}

// The process's file mode creation mask, read without changing it where the
// system tells it (setting and restoring it could give a file that another
// thread creates meanwhile the wrong mode).
mode_t currentUmask() {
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
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

SaveFile::~SaveFile() { discard(); }

void SaveFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool SaveFile::open(const std::string &target) {
    target_ = followLinks(target);
    if (target_.empty()) return false;
    struct stat st;
    if (stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        if (!S_ISREG(st.st_mode)) {
            file_ = std::fopen(target_.c_str(), "wb");
            return file_ != nullptr;
        }
        // A file its owner protected from writing stays so.
        if (access(target_.c_str(), W_OK) != 0) return false;
        mode_ = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode_ = 0666 & ~currentUmask();
    } else {
        return false;
    }

    // A hidden name after the target's (cut so it stays a valid file name),
    // made unique and created by mkostemp with mode 0600.
    const std::string folder = folderOf(target_);
    folder_ = folder.empty() ? "." : folder;
    std::string path = folder + "." + target_.substr(folder.size(), 200) + ".XXXXXX";
    const int fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0) return false;
    temporary_ = std::move(path);  // no allocation between the file's creation and its record
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        discard();
        return false;
    }
    return true;
}

bool SaveFile::commit() {
    std::FILE *file = file_;
    file_ = nullptr;
    bool ok = std::fflush(file) == 0;
    if (!temporary_.empty()) {
        const int fd = fileno(file);
        ok = ok && fchmod(fd, static_cast<mode_t>(mode_)) == 0 && fsync(fd) == 0;
    }
    ok = std::fclose(file) == 0 && ok;
    if (temporary_.empty()) return ok;
    if (!ok || rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    // The rename lasts once the folder is on the disk. The new text is in
    // place whatever this sync reports, so it cannot fail the save.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace zqb
