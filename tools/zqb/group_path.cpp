#include "group_path.h"

#include "failure.h"
#include "names.h"

namespace zqbtool {
namespace {

// The library selects 30 levels below the root.
constexpr std::size_t kMostSteps = 31;

bool nameByte(char c) {
    switch (c) {
        case '/': case '[': case ']': case '@': case '=': case '\'': case '"': case '(': case ')': return false;
        default: return true;
    }
}

class PathParser {
public:
    explicit PathParser(const std::string &text) : text_(text) {}

    GroupPath parse() {
        GroupPath path;
        if (at_ < text_.size() && text_[at_] == '/') ++at_;
        for (;;) {
            if (at_ < text_.size() && text_[at_] == '@') {
                if (path.steps.empty()) fail("the path begins with the root's name, not with @");
                ++at_;
                path.target = GroupPath::kValue;
                path.valueName = name("@");
                if (at_ != text_.size()) fail("@NAME can only be the last step");
                break;
            }
            if (text_.compare(at_, 6, "text()") == 0 && !path.steps.empty()) {
                at_ += 6;
                path.target = GroupPath::kText;
                if (at_ != text_.size()) fail("text() can only be the last step");
                break;
            }
            path.steps.push_back(step());
            if (path.steps.size() == 1 && !path.steps[0].predicates.empty())
                fail("the root takes no [...]: a document has one root");
            if (path.steps.size() > kMostSteps) fail("more than 30 steps below the root");
            if (at_ == text_.size()) break;
            if (text_[at_] != '/') fail(std::string("unexpected '") + text_[at_] + "'");
            ++at_;
            if (at_ == text_.size()) fail("it ends with '/'");
            if (text_[at_] == '/') fail("'//' (any depth) is not supported: name each step");
        }
        return path;
    }

private:
    [[noreturn]] void fail(const std::string &why) const { throw UsageError("PATH " + text_ + ": " + why); }

    // A name; one in a predicate ends at a blank.
    std::string name(const char *what) {
        const bool inPredicate = *what == '@';
        const std::size_t from = at_;
        while (at_ < text_.size() && nameByte(text_[at_]) && !(inPredicate && (text_[at_] == ' ' || text_[at_] == '\t')))
            ++at_;
        const std::string found = text_.substr(from, at_ - from);
        if (found.empty()) {
            if (at_ < text_.size() && text_[at_] == '[') fail("a [...] needs a group name in front");
            fail(std::string("a name is missing after ") + (from == 0 ? "the start" : "'" + text_.substr(from - 1, 1) + "'"));
        }
        const std::string problem = nameProblem(found);
        if (!problem.empty()) fail(std::string(what) + found + ": " + problem);
        return found;
    }

    PathStep step() {
        PathStep step;
        step.name = name("");
        while (at_ < text_.size() && text_[at_] == '[') step.predicates.push_back(predicate());
        return step;
    }

    // Blanks may stand around the parts of a predicate.
    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    Predicate predicate() {
        ++at_;
        blanks();
        Predicate p;
        if (text_.compare(at_, 6, "last()") == 0) {
            at_ += 6;
            blanks();
            if (at_ >= text_.size() || text_[at_] != ']') fail("']' expected after [last()");
            ++at_;
            p.kind = Predicate::kLast;
            return p;
        }
        if (at_ < text_.size() && text_[at_] == '@') {
            ++at_;
            p.kind = Predicate::kValue;
            p.name = name("@");
            blanks();
            if (at_ >= text_.size() || text_[at_] != '=') fail("[@NAME='VALUE'] needs '=' after @" + p.name);
            ++at_;
            blanks();
            const char quote = at_ < text_.size() ? text_[at_] : '\0';
            if (quote != '\'' && quote != '"') fail("the value of [@" + p.name + "=...] needs quotes: '...' or \"...\"");
            const std::size_t close = text_.find(quote, at_ + 1);
            if (close == std::string::npos) fail("the quote after [@" + p.name + "= is not closed");
            p.value = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            blanks();
            if (at_ >= text_.size() || text_[at_] != ']') fail("']' expected after [@" + p.name + "=" + quote + p.value + quote);
            ++at_;
            return p;
        }
        const std::size_t close = text_.find(']', at_);
        if (close == std::string::npos) fail("a '[' is not closed");
        std::string inside = text_.substr(at_, close - at_);
        while (!inside.empty() && (inside.back() == ' ' || inside.back() == '\t')) inside.pop_back();
        int k = 0;
        bool number = !inside.empty() && inside.size() <= 9;
        for (const char c : inside) {
            if (c < '0' || c > '9') number = false;
            k = number ? k * 10 + (c - '0') : 0;
        }
        if (!number || k < 1) fail("[" + inside + "]: a [...] holds a number from 1 up, last() or @NAME='VALUE'");
        at_ = close + 1;
        p.position = k;
        return p;
    }

    const std::string &text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string PathStep::shown() const {
    std::string out = name;
    for (const Predicate &p : predicates) {
        if (p.kind == Predicate::kPosition) out += "[" + std::to_string(p.position) + "]";
        if (p.kind == Predicate::kLast) out += "[last()]";
        if (p.kind == Predicate::kValue) {
            const char quote = p.value.find('\'') == std::string::npos ? '\'' : '"';
            out += "[@" + p.name + "=" + quote + p.value + quote + "]";
        }
    }
    return out;
}

std::string GroupPath::shownUpTo(std::size_t last) const {
    std::string out;
    for (std::size_t i = 0; i <= last && i < steps.size(); ++i) out += (i ? "/" : "") + steps[i].shown();
    return out;
}

GroupPath parsePath(const std::string &text) { return PathParser(text).parse(); }

}  // namespace zqbtool
