// Runs one workload named on the command line and prints one line:
// "done <seconds> <count> <sum>", "unsupported", or "failed <why>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"

namespace peer {

void itemValue(int i, char *out, std::size_t size) { std::snprintf(out, size, "value-%d", i); }

void cryptText(int i, int length, char *out) {
    for (int k = 0; k < length; ++k) out[k] = static_cast<char>('a' + (i + k * 7) % 26);
    // The number makes every text of a run different.
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", i);
    std::memcpy(out, digits, static_cast<std::size_t>(n < length ? n : length));
    out[length] = '\0';
}

}  // namespace peer

int main(int argc, char **argv) {
    const auto usage = [&] {
        std::fprintf(stderr,
                     "usage: %s W1|W5 IN OUT | W2 IN OUT MIDDLE NEWID | W3 IN | W4 ITEMS OUT | W6 TEXTS LENGTH\n",
                     argv[0]);
        return 2;
    };
    if (argc < 3) return usage();
    const char *w = argv[1];
    const auto start = std::chrono::steady_clock::now();
    peer::Outcome outcome;
    if ((!std::strcmp(w, "W1") || !std::strcmp(w, "W5")) && argc == 4)
        outcome = peer::loadSave(argv[2], argv[3]);
    else if (!std::strcmp(w, "W2") && argc == 6)
        outcome = peer::editMiddle(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    else if (!std::strcmp(w, "W3") && argc == 3)
        outcome = peer::readIds(argv[2]);
    else if (!std::strcmp(w, "W4") && argc == 4)
        outcome = peer::build(std::atoi(argv[2]), argv[3]);
    else if (!std::strcmp(w, "W6") && argc == 4)
        outcome = peer::crypt(std::atoi(argv[2]), std::atoi(argv[3]));
    else
        return usage();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    switch (outcome.kind) {
        case peer::Outcome::Done:
            std::printf("done %.9f %ld %lld\n", took.count(), outcome.count, outcome.sum);
            break;
        case peer::Outcome::Unsupported:
            std::printf("unsupported\n");
            break;
        case peer::Outcome::Failed:
            std::printf("failed %s\n", outcome.message.c_str());
            break;
    }
    std::fflush(stdout);
    // The documents are not torn down: no driver's time or size includes it.
    std::_Exit(outcome.kind == peer::Outcome::Failed ? 1 : 0);
}
