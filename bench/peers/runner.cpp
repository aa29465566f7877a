// The peer comparison: generates the documents, runs every workload with
// every driver in its own process for several interleaved rounds, checks each
// output once, and prints median, minimum, spread and peak resident size,
// then the targets as ratios.
//
//   peers_runner [--quick] BIN_DIR WORK_DIR
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "documents.h"

namespace {

constexpr double kMB = 1024.0 * 1024.0;
// "zqb" is the library through its new interface, every byte kept.
const char *const kPeers[] = {"zqbdll", "zqb", "pugixml", "tinyxml2", "libxml2", "floor"};
// Must equal the number of names in kPeers; it sizes the arrays in Case and bounds the loops over
// peers.
constexpr int kPeerCount = 6;
// Positions in kPeers, by which the checks and targets pick a peer. A name inserted in the list
// shifts them. The name also selects the program to start, "peer_" followed by it.
constexpr int kLibrary = 0;
constexpr int kNewInterface = 1;
constexpr int kPugixml = 2;
constexpr int kFloor = 5;

// One driver run as parsed from its output. A failed run has neither ok nor unsupported set and
// carries a message instead.
struct Run {
    bool ok = false;
    bool unsupported = false;
    std::string message;
    double seconds = 0;
    double rssMB = 0;
    long count = 0;
    long long sum = 0;
};

// Output of a program run in a new process, and the process's end.
struct Child {
    std::string output;
    // The raw status from wait4, to be taken apart with WIFEXITED and WEXITSTATUS; it is not the
    // exit code itself.
    int status = 0;
    struct rusage usage {};
};

Child runProgram(const std::vector<std::string> &command) {
    Child child;
    int out[2];
    // The empty output holds no outcome word, so runDriver counts the run as failed.
    if (pipe(out) != 0) return child;
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard output becomes the pipe, while stderr stays that of the runner, so a driver's
        // complaints still reach the user.
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // The pointers lead into the strings of command, which stay alive until execv replaces the
        // process.
        std::vector<char *> argv;
        for (const std::string &a : command) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the stdio flush, which would print text
        // buffered by the parent a second time.
        _exit(127);
    }
    // The parent has to drop its own write end, or the read below would not see the end of the
    // output.
    close(out[1]);
    char buffer[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would block,
    // and waiting first would then hang both.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        child.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    // wait4 gives the usage of this one child, where getrusage would mix in other children already
    // waited for.
    wait4(pid, &child.status, 0, &child.usage);
    return child;
}

// The launcher, a small process of its own: it runs the driver and adds the
// driver's peak resident size (ru_maxrss) to its output. A driver forked from
// the runner directly would report the runner's own size, which its first
// memory inherits and exec keeps in the figure.
int launch(int argc, char **argv) {
    // argv[1] is "--launch"; the driver's path and its arguments start at argv[2].
    const Child child = runProgram(std::vector<std::string>(argv + 2, argv + argc));
    // The driver's line already ends in a line break, so the rss figure lands on a second line,
    // which the reader's whitespace skipping bridges.
    std::printf("%s rss %ld\n", child.output.c_str(), child.usage.ru_maxrss);
    // Passes on the driver's exit code; an end by signal becomes 1.
    return WIFEXITED(child.status) ? WEXITSTATUS(child.status) : 1;
}

// Set in main before the first driver runs: runDriver starts this same program again as the
// launcher.
std::string selfPath;

Run runDriver(const std::string &binary, const std::vector<std::string> &args) {
    std::vector<std::string> command = {selfPath, "--launch", binary};
    command.insert(command.end(), args.begin(), args.end());
    const Child child = runProgram(command);
    Run run;
    std::istringstream line(child.output);
    std::string word;
    line >> word;
    if (word == "done") {
        // "done 0.25 4 6" gives 0.25 seconds, 4 ids and the sum 6.
        line >> run.seconds >> run.count >> run.sum;
        run.ok = true;
    } else if (word == "unsupported") {
        run.unsupported = true;
    } else {
        // What follows the outcome word is the reason. The return below comes before the memory
        // figure is read, so a failed run keeps 0 there.
        std::getline(line, run.message);
        if (run.message.empty()) run.message = "exit status " + std::to_string(child.status);
        return run;
    }
    long kilobytes = 0;
    // ru_maxrss is in kilobytes on Linux: "rss 20480" gives 20 MB.
    if (line >> word >> kilobytes && word == "rss") run.rssMB = static_cast<double>(kilobytes) / 1024.0;
    return run;
}

// A file that cannot be opened reads as empty, which the checks then report as a difference at
// byte 0.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// This form of mismatch stops at the shorter end, so texts of unequal length are allowed: "abc"
// against "abcd" differs at byte 3.
std::string firstDifference(const std::string &got, const std::string &want) {
    const auto d = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    const std::size_t at = static_cast<std::size_t>(d.first - got.begin());
    return "differs at byte " + std::to_string(at) + " (" + std::to_string(got.size()) + " bytes, expected " +
           std::to_string(want.size()) + ")";
}

// Parses the file with libxml2: well-formed, with `children` element children
// of the root called childName; when idOf >= 0, that child's id must be id.
std::string checkWellFormed(const std::string &path, const char *childName, long children, long idOf = -1,
                            const std::string &id = "") {
    // XML_PARSE_HUGE lifts the parser's built-in size limits, which large documents could meet,
    // and the parser's own messages are silenced because the verdict tells the outcome.
    xmlDoc *doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR);
    if (!doc) return "not well-formed";
    long count = 0;
    std::string foundId;
    const xmlNode *root = xmlDocGetRootElement(doc);
    for (const xmlNode *n = root ? root->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char *>(n->name), childName) != 0)
            continue;
        // count is the number of matching children before this one, so idOf counts from 0. The
        // default of -1 matches none.
        if (count == idOf) {
            xmlChar *value = xmlGetProp(n, reinterpret_cast<const xmlChar *>("id"));
            if (value) foundId = reinterpret_cast<const char *>(value);
            xmlFree(value);
        }
        ++count;
    }
    xmlFreeDoc(doc);
    if (count != children)
        return "well-formed, but " + std::to_string(count) + " " + childName + " (expected " +
               std::to_string(children) + ")";
    // A child without the attribute leaves foundId empty and is reported here too.
    if (idOf >= 0 && foundId != id) return "well-formed, but the edited id reads \"" + foundId + "\"";
    return "";
}

struct Case {
    std::string workload;  // W1 .. W6
    std::string label;     // what and how big
    double fileMB = 0;     // size of the input file, 0 for none
    // Gives the driver's arguments for a given output path; workloads that write no file ignore
    // the path.
    std::function<std::vector<std::string>(const std::string &out)> args;
    // Checks the finished run and its output file; "" when sound. identical
    // receives whether the output equals the input byte for byte (W1).
    std::function<std::string(int peer, const Run &, const std::string &out, bool &identical)> check;
    // Failed runs are stored as well, unsupported ones are not, so an empty vector after the
    // rounds means the peer has no such workload.
    std::vector<Run> runs[kPeerCount];
    // Exactly "ok", or text starting with "FAILED: "; the final summary compares with "ok".
    std::string verdict[kPeerCount];
    bool identical[kPeerCount] = {};
};

// Takes a copy, since sorting reorders it. 3, 1, 2 give 2; 4, 1, 2, 3 give 2.5; no values give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    // False when no run succeeded; the numbers are then all 0 and must not be used as divisors.
    bool any = false;
    double median = 0, min = 0, spread = 0, rss = 0;
};

Figures figures(const std::vector<Run> &runs) {
    Figures f;
    std::vector<double> t, r;
    for (const Run &run : runs)
        if (run.ok) {
            t.push_back(run.seconds);
            r.push_back(run.rssMB);
        }
    if (t.empty()) return f;
    f.any = true;
    f.median = median(t);
    f.min = *std::min_element(t.begin(), t.end());
    // The range as a share of the median: 0.10, 0.11 and 0.12 s give about 0.18, printed as 18%.
    f.spread = (*std::max_element(t.begin(), t.end()) - f.min) / f.median;
    f.rss = median(r);
    return f;
}

std::string writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

}  // namespace

int main(int argc, char **argv) {
    // Comes before all other work, so the launcher stays small: it must not generate the documents
    // whose size would show up in the driver's figure.
    if (argc > 2 && !std::strcmp(argv[1], "--launch")) return launch(argc, argv);
    // The link names the running program however it was started; execv needs a real path, as it
    // does not search PATH.
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    bool quick = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: %s [--quick] BIN_DIR WORK_DIR\n", argv[0]);
        return 2;
    }
    const std::string bin = positional[0];
    const std::string work = positional[1];
    std::filesystem::create_directories(work);
    const int rounds = quick ? 3 : 5;
    // Ascending order matters: the targets use the last size, and the linearity check compares
    // each size with the one before it.
    const std::vector<int> sizes = quick ? std::vector<int>{1, 10} : std::vector<int>{1, 10, 100};
    const std::vector<int> buildSizes = quick ? std::vector<int>{10000} : std::vector<int>{10000, 100000};
    const int emptyTagMB = quick ? 2 : 20;
    const int cryptTexts = quick ? 10000 : 100000;

    double load[3] = {};
    getloadavg(load, 3);
    std::printf("zqbdll peer comparison, %s mode: %d interleaved rounds, each run in its own process\n",
                quick ? "quick" : "full", rounds);
    std::printf("machine: %s, %ld cores, load average %.2f at start; compiler %s, flags \"%s\"\n", cpuModel().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), load[0], ZQB_PEERS_COMPILER, ZQB_PEERS_FLAGS);
    // With output going to a file or pipe, the header would otherwise wait in the buffer while the
    // rounds run.
    std::fflush(stdout);

    std::vector<Case> cases;
    // Kept for the checks: the inputs and the library's expected outputs.
    std::map<std::string, std::string> texts;
    for (const int size : sizes) {
        int groups = 0;
        const std::string tag = std::to_string(size) + " MB";
        const std::string input = bench::configDocument(static_cast<std::size_t>(size) * 1024 * 1024, groups);
        const int middle = groups / 2;
        const std::string newId = "edited-" + std::to_string(middle);
        const std::string in = writeText(work + "/config-" + std::to_string(size) + ".xml", input);
        // Keys are a prefix and the size tag, such as "in10 MB", and the checks build them the
        // same way.
        texts["in" + tag] = input;
        // groups is written again with the same number, because the size fixes the count whatever
        // the form.
        texts["expanded" + tag] = bench::configDocument(static_cast<std::size_t>(size) * 1024 * 1024, groups,
                                                         {true, -1, ""});
        texts["edited" + tag] = bench::configDocument(static_cast<std::size_t>(size) * 1024 * 1024, groups,
                                                       {true, middle, newId});
        // The edited text with its empty tags left short, for the peer that keeps every byte; the
        // one above has them expanded, as the flat calls write them.
        texts["editedExact" + tag] = bench::configDocument(static_cast<std::size_t>(size) * 1024 * 1024, groups,
                                                            {false, middle, newId});
        const double mb = static_cast<double>(input.size()) / kMB;

        Case w1{"W1", "load + save, " + tag, mb};
        w1.args = [in](const std::string &out) { return std::vector<std::string>{"W1", in, out}; };
        // texts is captured by reference, which spares copies of large documents; it lives in main
        // as long as the cases do. tag and groups are copied, since they end with this pass of the
        // loop.
        w1.check = [&texts, tag, groups](int peer, const Run &, const std::string &out, bool &identical) {
            const std::string got = readAll(out);
            identical = got == texts["in" + tag];
            // Three standards: the library must match the expanded form, the floor and the new
            // interface must return the input itself, and the rest may format freely as long as
            // the group count is right.
            if (peer == kLibrary)
                return got == texts["expanded" + tag] ? std::string() : firstDifference(got, texts["expanded" + tag]);
            if (peer == kFloor || peer == kNewInterface)
                return identical ? std::string() : firstDifference(got, texts["in" + tag]);
            return checkWellFormed(out, "group", groups);
        };
        cases.push_back(w1);

        Case w2{"W2", "load + edit middle id + save, " + tag, mb};
        w2.args = [in, middle, newId](const std::string &out) {
            return std::vector<std::string>{"W2", in, out, std::to_string(middle), newId};
        };
        w2.check = [&texts, tag, groups, middle, newId](int peer, const Run &, const std::string &out, bool &) {
            // The floor copies the file without editing it, so there is no edit to look for.
            if (peer == kFloor) return std::string();
            if (peer == kLibrary || peer == kNewInterface) {
                const std::string &want = texts[(peer == kLibrary ? "edited" : "editedExact") + tag];
                const std::string got = readAll(out);
                return got == want ? std::string() : firstDifference(got, want);
            }
            return checkWellFormed(out, "group", groups, middle, newId);
        };
        cases.push_back(w2);

        Case w3{"W3", "load + read every item's id, " + tag, mb};
        w3.args = [in](const std::string &) { return std::vector<std::string>{"W3", in}; };
        w3.check = [groups](int peer, const Run &run, const std::string &, bool &) {
            // The ids run from 0 to groups - 1, so 4 groups sum to 4 * 3 / 2 = 6. The cast comes
            // before the product, which passes the range of int for large documents.
            const long long sum = static_cast<long long>(groups) * (groups - 1) / 2;
            if (peer == kFloor || (run.count == groups && run.sum == sum)) return std::string();
            return "read " + std::to_string(run.count) + " ids summing to " + std::to_string(run.sum) +
                   " (expected " + std::to_string(groups) + ", " + std::to_string(sum) + ")";
        };
        cases.push_back(w3);
    }
    for (const int n : buildSizes) {
        Case w4{"W4", "build " + std::to_string(n) + " items + save", 0};
        w4.args = [n](const std::string &out) { return std::vector<std::string>{"W4", std::to_string(n), out}; };
        w4.check = [n](int, const Run &, const std::string &out, bool &) { return checkWellFormed(out, "item", n); };
        cases.push_back(w4);
    }
    {
        const std::string tag = std::to_string(emptyTagMB) + " MB";
        const std::string input = bench::emptyTagDocument(static_cast<std::size_t>(emptyTagMB) * 1024 * 1024);
        const std::string in = writeText(work + "/empty-tags.xml", input);
        texts["emptyIn"] = input;
        texts["emptyExpanded"] = bench::emptyTagDocument(static_cast<std::size_t>(emptyTagMB) * 1024 * 1024, true);
        // Each item takes one line, and four more belong to the declaration, the comment and the
        // two root tags: 9 line breaks mean 5 items.
        const long items = static_cast<long>(std::count(input.begin(), input.end(), '\n')) - 4;
        Case w5{"W5", "load + save mostly empty tags, " + tag, static_cast<double>(input.size()) / kMB};
        w5.args = [in](const std::string &out) { return std::vector<std::string>{"W5", in, out}; };
        w5.check = [&texts, items](int peer, const Run &, const std::string &out, bool &identical) {
            const std::string got = readAll(out);
            identical = got == texts["emptyIn"];
            if (peer == kLibrary)
                return got == texts["emptyExpanded"] ? std::string() : firstDifference(got, texts["emptyExpanded"]);
            if (peer == kFloor || peer == kNewInterface)
                return identical ? std::string() : firstDifference(got, texts["emptyIn"]);
            return checkWellFormed(out, "item", items);
        };
        cases.push_back(w5);
    }
    for (const int length : {16, 188}) {
        Case w6{"W6", "encrypt + decrypt " + std::to_string(cryptTexts) + " texts of " + std::to_string(length) + " B",
                0};
        w6.args = [cryptTexts, length](const std::string &) {
            return std::vector<std::string>{"W6", std::to_string(cryptTexts), std::to_string(length)};
        };
        // This workload writes no file; the count of texts reported by the driver is the whole
        // evidence.
        w6.check = [cryptTexts](int, const Run &run, const std::string &, bool &) {
            return run.count == cryptTexts ? std::string()
                                           : std::to_string(run.count) + " of " + std::to_string(cryptTexts) +
                                                 " texts came back intact";
        };
        cases.push_back(w6);
    }

    const std::string out = work + "/out.xml";
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        for (Case &c : cases) {
            // Each round starts with another peer, so no peer always runs first.
            for (int k = 0; k < kPeerCount; ++k) {
                // Round 0 runs peers 0 to 5, round 1 runs 1 to 5 and then 0.
                const int peer = (k + round) % kPeerCount;
                // Without this, a driver that wrote nothing could pass on the file left by the
                // peer before it.
                std::filesystem::remove(out);
                const Run run = runDriver(bin + "/peer_" + kPeers[peer], c.args(out));
                if (run.unsupported) continue;
                c.runs[peer].push_back(run);
                if (!run.ok) {
                    // A failure in a later round replaces an earlier "ok", and a later success
                    // does not bring it back.
                    c.verdict[peer] = "FAILED: " + run.message;
                } else if (round == 0) {
                    // Output is checked in the first round alone, as reading and parsing large
                    // files is slow; later rounds add just their times and sizes.
                    const std::string problem = c.check(peer, run, out, c.identical[peer]);
                    c.verdict[peer] = problem.empty() ? "ok" : "FAILED: " + problem;
                }
            }
        }
    }
    std::filesystem::remove(out);

    std::printf("\n| workload | peer | median ms | min ms | spread | peak RSS MB | RSS / file | vs pugixml | output |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    std::map<std::string, Figures> library, newInterface, pugi, floorOf;
    for (Case &c : cases) {
        // The pugixml median of this case is what the "vs pugixml" column divides by; its own row
        // leaves that column blank.
        const Figures ref = figures(c.runs[kPugixml]);
        for (int peer = 0; peer < kPeerCount; ++peer) {
            if (c.runs[peer].empty()) continue;
            const Figures f = figures(c.runs[peer]);
            std::string output = c.verdict[peer];
            if (c.workload == "W1" || c.workload == "W5")
                output += c.identical[peer] ? ", byte-identical to input" : ", not byte-identical";
            char rssRatio[32] = "", vs[32] = "";
            // Cases without an input file have fileMB 0, so their ratio stays blank instead of
            // dividing by zero.
            if (c.fileMB > 0) std::snprintf(rssRatio, sizeof rssRatio, "%.2f", f.rss / c.fileMB);
            if (ref.any && f.any && peer != kPugixml) std::snprintf(vs, sizeof vs, "%.2f", f.median / ref.median);
            std::printf("| %s %s | %s | %.1f | %.1f | %.0f%% | %.1f | %s | %s | %s |\n", c.workload.c_str(),
                        c.label.c_str(), kPeers[peer], f.median * 1e3, f.min * 1e3, f.spread * 100, f.rss, rssRatio,
                        vs, output.c_str());
        }
        // Stored by label, so labels have to be unique among the cases.
        library[c.label] = figures(c.runs[kLibrary]);
        newInterface[c.label] = figures(c.runs[kNewInterface]);
        pugi[c.label] = ref;
        floorOf[c.label] = figures(c.runs[kFloor]);
    }

    // The targets, on the largest configuration document.
    const std::string big = std::to_string(sizes.back()) + " MB";
    bool allMet = true;
    std::printf("\nTargets (%s document%s)\n", big.c_str(), quick ? "; the targets are set for 100 MB, full mode" : "");
    // A value equal to the limit is met. A single miss clears allMet for good.
    const auto target = [&](const std::string &what, double value, double limit) {
        const bool met = value <= limit;
        allMet = allMet && met;
        std::printf("  %-58s %6.2f  (at most %.2f)  %s\n", what.c_str(), value, limit, met ? "met" : "MISSED");
    };
    // A missing figure yields a huge ratio, so the target is shown as missed rather than passed by
    // default.
    const auto ratio = [](const Figures &a, const Figures &b) { return a.any && b.any ? a.median / b.median : 1e9; };
    // These must repeat the case labels letter for letter: an unknown key gives empty figures, and
    // the ratio then becomes 1e9.
    const std::string w1 = "load + save, " + big, w2 = "load + edit middle id + save, " + big,
                      w3 = "load + read every item's id, " + big;
    target("W1 zqbdll / floor", ratio(library[w1], floorOf[w1]), 1.3);
    target("W2 zqbdll / floor", ratio(library[w2], floorOf[w2]), 1.3);
    target("W3 zqbdll / pugixml", ratio(library[w3], pugi[w3]), 0.40);
    const std::string w4 = "build " + std::to_string(buildSizes.back()) + " items + save";
    target("W4 zqbdll / pugixml at " + std::to_string(buildSizes.back()) + " items", ratio(library[w4], pugi[w4]),
           0.9);
    const std::string w5 = "load + save mostly empty tags, " + std::to_string(emptyTagMB) + " MB";
    target("W5 zqbdll / pugixml", ratio(library[w5], pugi[w5]), 0.45);
    // The new interface costs at most 5 % more than the flat calls.
    for (const auto &[name, label] : std::vector<std::pair<std::string, std::string>>{
             {"W1", w1}, {"W2", w2}, {"W3", w3}, {"W4", w4}, {"W5", w5}})
        target(name + " zqb (new interface) / zqbdll", ratio(newInterface[label], library[label]), 1.05);
    for (Case &c : cases)
        if (c.label == w1 || c.label == w3)
            target(c.workload + " zqbdll peak RSS / file size", figures(c.runs[kLibrary]).rss / c.fileMB, 1.07);

    // Linear cost: each step up in size costs about the size ratio (here
    // within 30% above it).
    std::printf("\nLinearity of zqbdll (time ratio of one size to the next; about the size ratio when linear)\n");
    const auto linear = [&](const std::string &what, const std::string &small, const std::string &large, double by) {
        // Scaled as if the step were tenfold, so one limit serves all steps: a step of 10 that
        // takes 12 times as long gives 12, within 13.
        const double r = ratio(library[large], library[small]);
        target(what, r / by * 10, 13.0);
    };
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const std::string a = std::to_string(sizes[i - 1]) + " MB", b = std::to_string(sizes[i]) + " MB";
        const double by = static_cast<double>(sizes[i]) / sizes[i - 1];
        for (const char *w : {"load + save, ", "load + edit middle id + save, ", "load + read every item's id, "})
            linear(std::string(w).substr(0, std::string(w).size() - 2) + " " + b + " / " + a + " (x10 scale)", w + a,
                   w + b, by);
    }
    // Quick mode has a single build size and so nothing to compare; in full mode w4 names the case
    // with 100000 items.
    if (buildSizes.size() > 1) linear("build 100000 / 10000 items (x10 scale)", "build 10000 items + save", w4, 10);

    bool outputsSound = true;
    for (const Case &c : cases)
        for (int peer = 0; peer < kPeerCount; ++peer)
            if (!c.runs[peer].empty() && c.verdict[peer] != "ok") outputsSound = false;
    std::printf("\n%s; %s\n", outputsSound ? "every output checked sound" : "SOME OUTPUTS FAILED THEIR CHECK",
                allMet ? "every target met" : "some targets missed");
    // The exit status rests on the output checks; missed targets are printed but do not change it.
    return outputsSound ? 0 : 1;
}
