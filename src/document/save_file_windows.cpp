#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <utility>

#include "document/save_file.h"

namespace zqb {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kLongestPath = MAX_PATH - 1;
constexpr std::size_t kSuffixLength = 9;  // '~' and eight hex digits

// The folder part of path with its closing separator, or "" for a bare name.
std::string folderOf(const std::string &path) {
    const std::size_t end = path.find_last_of("/\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string suffix(unsigned long value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "~%08lx", value & 0xFFFFFFFFul);
    return digits;
}

// The file a symbolic link leads to, as a plain drive path; "" when it
// leads nowhere (replacing the link itself would turn it into a file).
std::string linkTarget(const std::string &link) {
    const HANDLE file = CreateFileA(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char path[MAX_PATH + 8];
    const DWORD n = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    if (n == 0 || n >= sizeof path) return std::string();
    std::string final(path, n);
    // "\\?\C:\..." names the same file as "C:\...", which the name rules below expect.
    if (final.compare(0, 4, "\\\\?\\") == 0 && final.size() > 6 && final[5] == ':') final.erase(0, 4);
    return final;
}

}  // namespace

SaveFile::~SaveFile() { discard(); }

void SaveFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
    temporary_.clear();
}

bool SaveFile::open(const std::string &target) {
    target_ = target;
    DWORD attributes = GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        target_ = linkTarget(target);
        if (target_.empty()) return false;
        attributes = GetFileAttributesA(target_.c_str());
    }
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    // A device (NUL, CON, a pipe) cannot be replaced: it is written directly.
    const HANDLE existing = CreateFileA(target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(existing);
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) {
            file_ = std::fopen(target_.c_str(), "wb");
            return file_ != nullptr;
        }
    }

    // A name after the target's, cut so the path stays within MAX_PATH, made
    // unique by trying until one is new: CREATE_NEW never opens a file that
    // exists.
    static unsigned long counter = 0;
    const std::string folder = folderOf(target_);
    const std::size_t used = folder.size() + 1 + kSuffixLength;
    const std::string stem =
        folder + "." + target_.substr(folder.size(), used < kLongestPath ? kLongestPath - used : 0);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = stem + suffix(GetCurrentProcessId() * 2654435761ul ^ GetTickCount() ^ ++counter * 40503ul);
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        temporary_ = std::move(path);  // no allocation between the file's creation and its record
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            discard();
            return false;
        }
        file_ = _fdopen(fd, "wb");
        if (!file_) {
            _close(fd);
            discard();
            return false;
        }
        return true;
    }
    return false;
}

bool SaveFile::commit() {
    std::FILE *file = file_;
    file_ = nullptr;
    bool ok = std::fflush(file) == 0;
    if (!temporary_.empty())
        ok = ok && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
    ok = std::fclose(file) == 0 && ok;
    if (temporary_.empty()) return ok;
    if (!ok || !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

}  // namespace zqb
