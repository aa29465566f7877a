#include "unified_diff.h"

#include <algorithm>
#include <vector>

namespace zqbtool {
namespace {

constexpr std::size_t kContext = 3;
// Past this many changed lines between the first and the last change the
// lines between them are shown as removed and added in one block: the
// minimal script would cost time and memory for no reader's gain.
constexpr long kMostChanges = 2000;

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, next - from));
        from = next;
    }
    return lines;
}

enum class Op : char { kSame = ' ', kRemoved = '-', kAdded = '+' };

struct Step {
    Op op;
    std::size_t line;  // index into the old lines (kSame, kRemoved) or the new ones (kAdded)
};

// Myers' greedy search for the shortest script turning a[from, n) into
// b[from, m); false when it is longer than kMostChanges.
bool shortestScript(const std::vector<std::string_view> &a, const std::vector<std::string_view> &b, std::size_t from,
                    std::size_t aEnd, std::size_t bEnd, std::vector<Step> &out) {
    const long n = static_cast<long>(aEnd - from), m = static_cast<long>(bEnd - from);
    const long most = std::min(n + m, kMostChanges);
    std::vector<long> v(static_cast<std::size_t>(2 * most + 3), 0);
    const long offset = most + 1;
    std::vector<std::vector<long>> trace;  // v over k in [-d, d] before round d
    auto same = [&](long x, long y) { return a[from + static_cast<std::size_t>(x)] == b[from + static_cast<std::size_t>(y)]; };
    long found = -1;
    for (long d = 0; d <= most && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                    : v[offset + k - 1] + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return false;
    std::vector<Step> reversed;
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long> &before = trace[static_cast<std::size_t>(d)];
        auto at = [&](long k) { return before[static_cast<std::size_t>(k + d)]; };
        const long k = x - y;
        const long previousK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const long previousX = at(previousK), previousY = previousX - previousK;
        while (x > previousX && y > previousY) reversed.push_back({Op::kSame, from + static_cast<std::size_t>(--x)}), --y;
        if (x == previousX)
            reversed.push_back({Op::kAdded, from + static_cast<std::size_t>(--y)});
        else
            reversed.push_back({Op::kRemoved, from + static_cast<std::size_t>(--x)});
    }
    while (x > 0) reversed.push_back({Op::kSame, from + static_cast<std::size_t>(--x)});
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
    return true;
}

std::string range(std::size_t before, std::size_t count) {
    // diff -u: "l,n", "l" alone for one line, the line before for none.
    if (count == 1) return std::to_string(before + 1);
    return std::to_string(count ? before + 1 : before) + "," + std::to_string(count);
}

void appendLine(std::string &out, char mark, std::string_view line) {
    out += mark;
    out.append(line.data(), line.size());
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unifiedDiff(std::string_view before, std::string_view after, const std::string &fromLabel,
                        const std::string &toLabel) {
    if (before == after) return std::string();
    const std::vector<std::string_view> a = linesOf(before), b = linesOf(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

    std::vector<Step> steps;
    for (std::size_t i = 0; i < head; ++i) steps.push_back({Op::kSame, i});
    if (!shortestScript(a, b, head, a.size() - tail, b.size() - tail, steps)) {
        for (std::size_t i = head; i < a.size() - tail; ++i) steps.push_back({Op::kRemoved, i});
        for (std::size_t i = head; i < b.size() - tail; ++i) steps.push_back({Op::kAdded, i});
    }
    for (std::size_t i = a.size() - tail; i < a.size(); ++i) steps.push_back({Op::kSame, i});

    std::string out = "--- " + fromLabel + "\n+++ " + toLabel + "\n";
    // Old and new lines in front of each step.
    std::vector<std::size_t> oldBefore(steps.size() + 1), newBefore(steps.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        oldBefore[i + 1] = oldBefore[i] + (steps[i].op != Op::kAdded);
        newBefore[i + 1] = newBefore[i] + (steps[i].op != Op::kRemoved);
    }
    std::size_t i = 0;
    while (i < steps.size()) {
        while (i < steps.size() && steps[i].op == Op::kSame) ++i;
        if (i == steps.size()) break;
        const std::size_t start = i > kContext ? i - kContext : 0;
        // The hunk goes on while the next change is within twice the context.
        std::size_t end = i;
        for (std::size_t j = i; j < steps.size(); ++j) {
            if (steps[j].op != Op::kSame) end = j + 1;
            else if (j - end + 1 > 2 * kContext) break;
        }
        const std::size_t stop = std::min(steps.size(), end + kContext);
        out += "@@ -" + range(oldBefore[start], oldBefore[stop] - oldBefore[start]) + " +" +
               range(newBefore[start], newBefore[stop] - newBefore[start]) + " @@\n";
        for (std::size_t j = start; j < stop; ++j)
            appendLine(out, static_cast<char>(steps[j].op), steps[j].op == Op::kAdded ? b[steps[j].line] : a[steps[j].line]);
        i = stop;
    }
    return out;
}

}  // namespace zqbtool
