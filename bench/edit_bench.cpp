/*
 * Times two editing workloads through the flat ZQB_ calls and prints a table for each. One builds
 * documents group by group at two sizes, so the cost per group can be compared; the other loads a
 * generated file, renames every tenth group and saves it, once with ASCII words and once with
 * Cyrillic ones. The calls take no document handle: they share the library's current document and
 * position, so the order of load or create, edit and save matters. The files live in the shared
 * work folder.
 */
#include "edit_bench.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench.h"
#include "zqbdll.h"

namespace bench {
namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

std::string tempPath(const std::string &name) { return (std::filesystem::path(workDir()) / name).string(); }

// A failure is reported on stderr and the run goes on. ZQB_getLastError() has to be read here,
// before another library call is made.
void check(bool ok, const char *what) {
    if (!ok) std::fprintf(stderr, "%s failed: %s\n", what, ZQB_getLastError());
}

// A new document with n groups appended one by one, each with its value, then saved.
void buildAndSave(int n, const std::string &path) {
    // Each build leaves its document behind, so the next one begins with a reset, which falls
    // inside the timed span.
    ZQB_reset();
    check(ZQB_newFile("settings"), "ZQB_newFile");
    for (int i = 0; i < n; ++i) check(ZQB_pokeNewGrpPutVal("entry", std::to_string(i).c_str()), "ZQB_pokeNewGrpPutVal");
    check(ZQB_writeFile(path.c_str()), "ZQB_writeFile");
}

// The words a generated configuration is made of.
struct Vocabulary {
    // The words are pasted into the markup unescaped: none may hold "&", "<" or a double quote,
    // and the comment may not hold "--".
    const char *comment;
    const char *service;
    const char *node;
    const char *domain;
    const char *enabled;
};

constexpr Vocabulary kLatin = {"generated configuration", "service-", "node-", ".example.net", "true"};
// Mostly two-byte UTF-8 letters: about every other byte of the text is one
// that came in with bit 7 set.
constexpr Vocabulary kCyrillic = {"сгенерированная конфигурация", "служба-обработки-", "узел-", ".пример.рф",
                                  "включено"};

// A configuration of about `bytes` bytes: groups with three attributes each
// and two children.
std::string configDocument(std::size_t bytes, const Vocabulary &words, int &groups) {
    std::string text = "<?xml version=\"1.0\"?>\n<!-- " + std::string(words.comment) + " -->\n<config version=\"3\">\n";
    // The caller's counter is the loop variable. size() counts bytes, not letters, so the longer
    // Cyrillic words reach the target with fewer groups.
    for (groups = 0; text.size() < bytes; ++groups) {
        const std::string n = std::to_string(groups);
        text += "  <group name=\"" + (words.service + n) + "\" id=\"" + n + "\" enabled=\"" + words.enabled + "\">\n";
        text += "    <host>" + (words.node + n) + words.domain + "</host>\n";
        text += "    <port>" + std::to_string(8000 + groups % 1000) + "</port>\n";
        text += "  </group>\n";
    }
    return text + "</config>\n";
}

// Visits every group and gives every tenth one's name a longer value.
int changeEveryTenthName() {
    int visited = 0;
    int changed = 0;
    // The position is kept in the library: the attribute change applies to the group just found
    // and the next search goes on from it, so the body must not move elsewhere.
    for (bool more = ZQB_getFrstGroup("group", 1) != 0; more; more = ZQB_getNextGroup("group", 1) != 0) {
        // Visits 0, 10, 20 and so on pass, and the new names carry the count after the increment:
        // 1, 11, 21. With 25 groups, 3 are changed.
        if (visited++ % 10 != 0) continue;
        check(ZQB_putAttribute("name", ("renamed-service-" + std::to_string(visited)).c_str()), "ZQB_putAttribute");
        ++changed;
    }
    return changed;
}

void buildBenchmarks() {
    std::printf("\nBuilding a document group by group with ZQB_pokeNewGrpPutVal, then saving\n");
    std::printf("  %-34s %9s %10s %10s\n", "workload", "groups", "ms", "us/group");
    const std::string path = tempPath("built.xml");
    double seconds[2] = {};
    const int sizes[2] = {10000, 100000};
    for (int i = 0; i < 2; ++i) {
        seconds[i] = bestSeconds(3, [&] { buildAndSave(sizes[i], path); });
        std::printf("  %-34s %9d %10.2f %10.3f\n", ("build + save " + std::to_string(sizes[i])).c_str(), sizes[i],
                    seconds[i] * 1e3, seconds[i] * 1e6 / sizes[i]);
    }
    // Compares whole times, not times per group: 20 ms and 220 ms print 11.0x.
    std::printf("  100000 groups take %.1fx the time of 10000 (linear: about 10x)\n", seconds[1] / seconds[0]);
    std::filesystem::remove(path);
    ZQB_reset();
}

void valueChangeBenchmarks(const char *title, const Vocabulary &words) {
    std::printf("\nChanging every tenth group's name to a value of another length, then saving (%s)\n", title);
    std::printf("  %-34s %9s %10s %9s %9s\n", "workload", "MB", "ms", "ms/MB", "changed");
    const std::string source = tempPath("config.xml");
    const std::string target = tempPath("config-saved.xml");
    for (const int size : {1, 10}) {
        int groups = 0;
        const std::string text = configDocument(static_cast<std::size_t>(size) * 1024 * 1024, words, groups);
        std::ofstream(source, std::ios::binary) << text;
        const double megabytes = static_cast<double>(text.size()) / kMegabyte;
        int changed = 0;
        // Each run loads the file again, since a second pass over the same document would replace
        // names that are already long. The small size takes the best of three, the large one a
        // single run.
        const double seconds = bestSeconds(size < 5 ? 3 : 1, [&] {
            check(ZQB_readFile(source.c_str(), "config"), "ZQB_readFile");
            changed = changeEveryTenthName();
            check(ZQB_writeFile(target.c_str()), "ZQB_writeFile");
        });
        std::printf("  %-34s %9.1f %10.2f %9.3f %9d\n", ("load + change + save " + std::to_string(size) + " MB").c_str(),
                    megabytes, seconds * 1e3, seconds * 1e3 / megabytes, changed);
    }
    std::filesystem::remove(source);
    std::filesystem::remove(target);
    ZQB_reset();
}

}  // namespace

void runEditBenchmarks() {
    buildBenchmarks();
    valueChangeBenchmarks("ASCII text", kLatin);
    valueChangeBenchmarks("text mostly in two-byte UTF-8 letters", kCyrillic);
}

}  // namespace bench
