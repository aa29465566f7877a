// Loading, saving and walking generated documents: a configuration-like
// document of about 1, 10 and 100 MB, one made mostly of empty tags, and
// hostile texts that once made the masking passes rescan or the text grow.
#include <cstdio>
#include <string>

#include "bench.h"
#include "documents.h"
#include "zqbdll.h"

namespace bench {
namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

// The piece must not be empty, or the loop would not end. Pieces are added whole, so the text may
// pass bytes by part of a piece and the closing tag. The result need not be well-formed.
std::string repeated(const std::string &piece, std::size_t bytes) {
    std::string text = "<config>\n";
    while (text.size() < bytes) text += piece;
    return text + "\n</config>\n";
}

// Small documents are quick but noisy, so they get more runs: about 1 MB gives 7, 10 MB gives 4
// and 100 MB gives 3.
int runsFor(double megabytes) { return megabytes < 5 ? 7 : megabytes < 50 ? 4 : 3; }

void load(const std::string &path) {
    if (!ZQB_readFile(path.c_str(), "config")) std::fprintf(stderr, "load failed: %s\n", ZQB_getLastError());
}

void measureLoad(const std::string &label, const std::string &path, double megabytes) {
    const int runs = runsFor(megabytes);
    // The floor uses the same file and the same number of runs, so the ratio sets best time
    // against best time.
    const double floor = plainReadSeconds(path, runs);
    const double seconds = bestSeconds(runs, [&] { load(path); });
    printRowAgainstFloor(label, megabytes, seconds, floor);
}

// Every child group of the root, by name, with one attribute read each.
void measureVisit(const std::string &label, double megabytes, int groups) {
    // The library gets no buffer size, so the value has to fit; the generated names, such as
    // "service-99999", are far shorter.
    char value[256];
    // Tried once outside the timing: without a group to visit, a note takes the place of the
    // figure.
    if (!ZQB_getFrstGroup("group", 1)) {
        printNote(label, std::string("skipped: ZQB_getFrstGroup failed (") + ZQB_getLastError() + ")");
        return;
    }
    int visited = 0;
    const double seconds = bestSeconds(runsFor(megabytes), [&] {
        // Set back in each run, so the count checked below is that of the last run, not a sum over
        // all runs.
        visited = 0;
        for (bool more = ZQB_getFrstGroup("group", 1) != 0; more; more = ZQB_getNextGroup("group", 1) != 0) {
            if (ZQB_getAttribute("name", value)) ++visited;
        }
    });
    printRow(label, megabytes, seconds);
    if (visited != groups)
        printNote(label, "visited " + std::to_string(visited) + " of " + std::to_string(groups) + " groups");
}

}  // namespace

void runLoadBenchmarks() {
    printHeading("Configuration documents");
    for (const int size : {1, 10, 100}) {
        int groups = 0;
        const std::string text = configDocument(static_cast<std::size_t>(size) * 1024 * 1024, groups);
        const double megabytes = static_cast<double>(text.size()) / kMegabyte;
        const std::string path = writeFile("config-" + std::to_string(size) + ".xml", text);
        // Writing an empty file is a short way to get a path in the work folder; the save below
        // then targets that path.
        const std::string copy = writeFile("config-" + std::to_string(size) + "-saved.xml", "");
        const std::string tag = std::to_string(size) + " MB";

        measureLoad("load " + tag, path, megabytes);
        // The load is timed together with the save, so the row is to be read against the load row
        // above it.
        const double saved = bestSeconds(runsFor(megabytes), [&] {
            load(path);
            if (!ZQB_writeFile(copy.c_str())) std::fprintf(stderr, "save failed: %s\n", ZQB_getLastError());
        });
        printRow("load + save " + tag, megabytes, saved);
        // An untimed load, so the visit starts from the document as it is in the file.
        load(path);
        measureVisit("visit children " + tag, megabytes, groups);
        ZQB_reset();
    }

    printHeading("Empty tags and hostile texts (each should cost about what an ordinary file costs per MB)");
    for (const int size : {10, 100}) {
        const std::string text = emptyTagDocument(static_cast<std::size_t>(size) * 1024 * 1024);
        const std::string path = writeFile("empty-" + std::to_string(size) + ".xml", text);
        measureLoad("load mostly empty tags " + std::to_string(size) + " MB", path,
                    static_cast<double>(text.size()) / kMegabyte);
    }
    // Openers that are not closed, closers without an opener, and tags with a long run of slashes.
    // The last piece is 254 bytes, so 10 MB hold about 41,000 such tags.
    const struct {
        const char *label;
        std::string piece;
    } hostile[] = {
        {"load 10 MB of \"<!--\"", "<!--"},
        {"load 10 MB of \"/>\"", "/>"},
        {"load 10 MB of \"</\"", "</"},
        {"load 10 MB of \"<![CDATA[\"", "<![CDATA["},
        {"load 10 MB of \"<!--<![CDATA[\"", "<!--<![CDATA["},
        {"load 10 MB of <a//...//> tags", "<a" + std::string(250, '/') + ">\n"},
    };
    for (const auto &h : hostile) {
        const std::string text = repeated(h.piece, 10 * 1024 * 1024);
        // One name for all texts: each replaces the one before, so a single 10 MB file is on disk
        // at a time.
        const std::string path = writeFile("hostile.xml", text);
        measureLoad(h.label, path, static_cast<double>(text.size()) / kMegabyte);
    }
    ZQB_reset();
}

}  // namespace bench
