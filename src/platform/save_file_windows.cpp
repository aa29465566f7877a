#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/io_fault.h"
#include "platform/save_file.h"

namespace zqb {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kLongestPath = MAX_PATH - 1;
constexpr std::size_t kSuffixLength = 9;  // '~' and eight hex digits
constexpr DWORD kLargestWrite = 1u << 30;

// The errno value nearest to a Windows error, so that failures read the
// same on every system.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        case ERROR_INVALID_PARAMETER: return EINVAL;
        default: return EIO;
    }
}

// The errno value of a step that failed: an injected fault's own, or the
// one nearest to the system's error.
int failure(bool injected) { return injected ? errno : errnoOf(GetLastError()); }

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

// The whole path of a name, from the current folder: the new file's name is
// made from it, and ReplaceFileA is given whole paths (some of its forms
// refuse relative ones). "" when the path is too long.
std::string wholePath(const std::string &name) {
    char path[MAX_PATH + 8];
    const DWORD n = GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
    return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

// The file a symbolic link leads to, as a plain drive path; "" when it
// leads nowhere (a link to no file is refused, as on every system).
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

HANDLE createFile(const char *path, DWORD access, DWORD share, DWORD disposition, bool &injected) {
    injected = injectedFault(IoCall::open);
    return injected ? INVALID_HANDLE_VALUE
                    : CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void SaveFile::discard() {
    if (file_ != -1) CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = -1;
    if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
    temporary_.clear();
}

bool SaveFile::open(const std::string &target) {
    target_ = wholePath(target);
    if (target_.empty()) return fail(ENAMETOOLONG);
    DWORD attributes = GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        target_ = linkTarget(target_);
        if (target_.empty()) return fail(ENOENT);
        attributes = GetFileAttributesA(target_.c_str());
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(EISDIR);
    // A file its owner protected from writing stays so.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return fail(EACCES);
    // A device (NUL, CON, a pipe) cannot be replaced: it is written directly.
    const HANDLE existing = CreateFileA(target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(existing);
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) {
            direct_ = true;
            bool injected = false;
            const HANDLE handle =
                createFile(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, injected);
            if (handle == INVALID_HANDLE_VALUE) return fail(failure(injected));
            file_ = reinterpret_cast<std::intptr_t>(handle);
            return true;
        }
    }
    replacing_ = attributes != INVALID_FILE_ATTRIBUTES;

    // A name after the target's, cut so the path stays within MAX_PATH, made
    // unique by trying until one is new: CREATE_NEW never opens a file that
    // exists.
    static std::atomic<unsigned long> counter{0};
    const std::string folder = folderOf(target_);
    const std::size_t used = folder.size() + 1 + kSuffixLength;
    const std::string stem = folder + "." + target_.substr(folder.size(), used < kLongestPath ? kLongestPath - used : 0);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = stem + suffix(GetCurrentProcessId() * 2654435761ul ^ GetTickCount() ^ ++counter * 40503ul);
        bool injected = false;
        const HANDLE handle = createFile(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW, injected);
        if (handle == INVALID_HANDLE_VALUE) {
            if (!injected && GetLastError() == ERROR_FILE_EXISTS) continue;
            return fail(failure(injected));
        }
        temporary_ = std::move(path);  // no allocation between the file's creation and its record
        file_ = reinterpret_cast<std::intptr_t>(handle);
        return true;
    }
    return fail(EEXIST);
}

bool SaveFile::write(const char *bytes, std::size_t size) {
    if (file_ == -1) return false;
    while (size > 0) {
        const DWORD piece = size < kLargestWrite ? static_cast<DWORD>(size) : kLargestWrite;
        DWORD written = 0;
        const bool injected = injectedFault(IoCall::write);
        if (injected || !WriteFile(reinterpret_cast<HANDLE>(file_), bytes, piece, &written, nullptr))
            return fail(failure(injected));
        if (written == 0) return fail(EIO);
        bytes += written;
        size -= written;
    }
    return true;
}

bool SaveFile::commit() {
    if (file_ == -1) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(file_);
    if (!direct_) {
        const bool injected = injectedFault(IoCall::sync);
        if (injected || !FlushFileBuffers(handle)) return fail(failure(injected));
    }
    file_ = -1;
    const BOOL closed = CloseHandle(handle);
    bool injected = injectedFault(IoCall::close);
    if (injected || !closed) return fail(failure(injected));
    if (direct_) return true;

    // ReplaceFileA gives the new file the target's attributes, ACL and
    // streams; a new target has none to keep.
    injected = injectedFault(IoCall::rename);
    if (injected ||
        !(replacing_ ? ReplaceFileA(target_.c_str(), temporary_.c_str(), nullptr,
                                    REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
                     : MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
        const int error = failure(injected);
        // The target went away meanwhile, or ReplaceFileA took it away and
        // could not move the new file in: the new file takes the free name,
        // and where even that fails it stays, since it holds the only text.
        if (!injected && replacing_ && GetFileAttributesA(target_.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetFileAttributesA(temporary_.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                temporary_.clear();
                return true;
            }
            temporary_.clear();
        }
        return fail(error);
    }
    temporary_.clear();
    return true;
}

}  // namespace zqb
