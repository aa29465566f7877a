#include "crypto_bench.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "zqbdll.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each result is read, so no call can be left out.
volatile char resultSink;

// Calls per second of call(), run for about a quarter of a second.
template <class Call>
double callsPerSecond(Call &&call) {
    const Clock::time_point start = Clock::now();
    const Clock::duration budget = std::chrono::milliseconds(250);
    long calls = 0;
    Clock::duration spent;
    do {
        for (int i = 0; i < 256; ++i) call();
        calls += 256;
        spent = Clock::now() - start;
    } while (spent < budget);
    return calls / std::chrono::duration<double>(spent).count();
}

}  // namespace

void runCryptoBench() {
    for (std::size_t length : {16, 188}) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        const std::string token = XMLteaEncrypt(text.c_str());
        const double encryptions = callsPerSecond([&] { resultSink = XMLteaEncrypt(text.c_str())[0]; });
        const double decryptions = callsPerSecond([&] { resultSink = XMLteaDecrypt(token.c_str())[0]; });
        std::printf("tea %3zu-byte text: %10.0f encryptions/s %10.0f decryptions/s\n", length, encryptions,
                    decryptions);
    }
}
