// Timing, files and the printed table shared by every workload family.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench.h"

namespace bench {

namespace {

// The steady clock's tick count goes into the folder name, so programs started at different
// moments do not share files.
struct WorkDir {
    std::string path;
    WorkDir() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = (std::filesystem::temp_directory_path() / ("zqbdll-bench-" + std::to_string(stamp))).string();
        std::filesystem::create_directories(path);
    }
    // The error_code overload reports a failed removal through its argument; an exception leaving
    // a destructor would end the program in std::terminate.
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string &workDir() {
    // A function-local static: the folder is created by the first call and removed by the
    // destructor at normal exit, so the returned reference holds until then.
    static WorkDir dir;
    return dir.path;
}

double bestSeconds(int runs, const std::function<void()> &body) {
    // Stays the result when runs is zero or less, as body is then not called.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

double plainReadSeconds(const std::string &path, int runs) {
    return bestSeconds(runs, [&] {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (!file) return;
        // Allocated and zero-filled inside the timed body, so each run pays for new memory as well
        // as for the read.
        std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
        const std::size_t got = std::fread(&bytes[0], 1, bytes.size(), file);
        std::fclose(file);
        if (got != bytes.size()) std::fprintf(stderr, "short read of %s\n", path.c_str());
    });
}

std::string writeFile(const std::string &name, const std::string &bytes) {
    const std::string path = (std::filesystem::path(workDir()) / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes have left its
    // buffer before a caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void printHeading(const std::string &title) {
    std::printf("\n%s\n", title.c_str());
    std::printf("  %-34s %9s %10s %9s %10s %7s\n", "workload", "MB", "ms", "ms/MB", "read ms", "ratio");
}

void printRow(const std::string &workload, double megabytes, double seconds) {
    std::printf("  %-34s %9.1f %10.2f %9.3f\n", workload.c_str(), megabytes, seconds * 1e3, seconds * 1e3 / megabytes);
}

void printRowAgainstFloor(const std::string &workload, double megabytes, double seconds, double floorSeconds) {
    // megabytes and floorSeconds are divisors and must be above zero. 0.030 s for 10 MB against a
    // floor of 0.010 s prints 30.00 ms, 3.000 ms/MB and 3.00x.
    std::printf("  %-34s %9.1f %10.2f %9.3f %10.2f %6.2fx\n", workload.c_str(), megabytes, seconds * 1e3,
                seconds * 1e3 / megabytes, floorSeconds * 1e3, seconds / floorSeconds);
}

void printNote(const std::string &workload, const std::string &note) {
    std::printf("  %-34s %s\n", workload.c_str(), note.c_str());
}

}  // namespace bench
