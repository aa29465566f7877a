/*
 * Finds where a group stands in a document's text and reads its markup from there. groupOffset
 * lets the library add an unused attribute to a copy and compares the copy with the original to
 * get the offset. readOutline scans forwards from that offset, with a stack holding one frame for
 * each open group. A finished frame moves into its parent's children or is dropped, and the scan
 * ends when the first group closes. The offset is only good for the very text it was computed
 * from.
 */
#include "outline.h"

#include <algorithm>
#include <map>

#include "selection.h"

namespace zqbtool {

// All marking happens in the copy, so doc's text and selection stay as they are. A Failure on the
// way, such as a path that selects nothing, becomes npos instead of reaching the caller.
std::size_t groupOffset(Document &doc, const GroupPath *path) {
    try {
        const std::string before(doc.text());
        Document copy;
        copy.loadText(before, "", doc.shownName());
        if (path) selectGroup(copy, *path);
        // An attribute no group has: the first byte where the copy differs
        // lies in the marked group's start tag.
        std::string mark = "zqb-mark";
        while (before.find(mark) != std::string::npos) mark += 'x';
        // The mark was lengthened until it occurs nowhere in the text, so setting it must add an
        // attribute and cannot overwrite one.
        if (zqb_set_attribute(copy.handle(), mark.c_str(), "", 0) != ZQB_OK) return std::string::npos;
        const std::string_view after = copy.text();
        const std::size_t common = std::min(before.size(), after.size());
        const std::size_t differs =
            static_cast<std::size_t>(std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(common),
                                                   after.begin()).first - before.begin());
        // A difference at 0 has no '<' before it, and differs - 1 would wrap around. Example: if
        // the mark is put behind the last attribute in <a><b x="1"/></a>, the texts first differ
        // at offset 11, and searching back from 10 finds the '<' of b at 3.
        if (differs == 0 || differs > before.size()) return std::string::npos;
        return before.rfind('<', differs - 1);
    } catch (const Failure &) {
        return std::string::npos;
    }
}

int lineAt(std::string_view text, std::size_t offset) {
    int line = 1;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    return line;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Holds a view of the text, not a copy, so the text must outlive the reader. The outlines it
// returns own their strings.
class OutlineReader {
public:
    explicit OutlineReader(std::string_view text) : t_(text) {}

    // Reads one group in a single forward pass; at is the position from which the next '<' is
    // looked for. Groups deeper than those asked for still get a frame, because their end tags
    // must be paired off and their parents' childCount needs them.
    GroupOutline read(std::size_t offset, bool recursive) {
        Frame top;
        bool empty = false;
        std::size_t at = offset;
        top.group.offset = offset;
        top.group.line = lineOf(offset);
        if (!startTag(offset, top.group, empty, at) || empty) return top.group;
        top.collect = true;
        std::vector<Frame> stack;
        stack.push_back(std::move(top));
        GroupOutline done;
        while (!stack.empty()) {
            const std::size_t open = t_.find('<', at);
            if (open == std::string_view::npos) break;
            // This has to come before the tag checks: startTag would take "<!--" for a group named
            // "!--".
            if (skipped(open, at)) continue;
            if (t_.compare(open, 2, "</") == 0) {
                const std::size_t close = t_.find('>', open);
                at = close == std::string_view::npos ? t_.size() : close + 1;
                // An end tag closes the innermost open group. The last call, which empties the
                // stack, returns the outermost group, and that is the value left in done.
                done = finish(stack);
                continue;
            }
            Frame child;
            child.group.offset = open;
            // A '<' that begins no readable tag is passed over as if it were text.
            if (!startTag(open, child.group, empty, at)) {
                at = open + 1;
                continue;
            }
            Frame &parent = stack.back();
            ++parent.group.childCount;
            // Counted before the ordinal is read, so ordinals start at 1: children port, host,
            // port get 1, 1, 2.
            if (parent.collect) ++parent.counts[child.group.name];
            child.kept = parent.collect;
            if (child.kept) {
                child.group.line = lineOf(open);
                child.group.ordinal = parent.counts[child.group.name];
            }
            child.collect = child.kept && recursive;
            // push_back may move the frames, so the reference parent must not be used after this
            // line.
            stack.push_back(std::move(child));
            // An empty tag has no end tag to pop it, so its frame is closed at once. The outermost
            // group is still below it, so the result is not needed.
            if (empty) finish(stack);
        }
        // A text that ends inside the group: what was read is kept.
        while (!stack.empty()) done = finish(stack);
        return done;
    }

private:
    struct Frame {
        GroupOutline group;
        std::map<std::string, int> counts;  // its child groups of each name
        bool collect = false;               // its child groups are kept
        bool kept = false;                  // it goes into its parent's children
    };

    // Pops the innermost group, with the counts of its children's names,
    // into its parent's children where it is kept; returns the others.
    GroupOutline finish(std::vector<Frame> &stack) {
        Frame done = std::move(stack.back());
        stack.pop_back();
        // sameName can only be filled in here, when all the children have been counted: port,
        // host, port get 2, 1, 2.
        for (GroupOutline &child : done.group.children) child.sameName = done.counts[child.name];
        if (done.kept && !stack.empty()) {
            stack.back().group.children.push_back(std::move(done.group));
            return GroupOutline();
        }
        return std::move(done.group);
    }

    // Comments, processing instructions, CDATA sections and declarations at
    // open are passed over: at goes behind them.
    bool skipped(std::size_t open, std::size_t &at) {
        struct Hidden {
            const char *begin;
            const char *end;
        };
        // The order matters: "<!" begins the first two entries as well and must be tried last, or
        // a comment would end at its first '>'.
        static const Hidden kHidden[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
        for (const Hidden &h : kHidden) {
            if (t_.compare(open, std::char_traits<char>::length(h.begin), h.begin) != 0) continue;
            // The search starts behind the opening mark, so the dashes of "<!-->" do not also
            // close it. Without an end mark, the rest of the text counts as hidden.
            const std::size_t close = t_.find(h.end, open + std::char_traits<char>::length(h.begin));
            at = close == std::string_view::npos ? t_.size() : close + std::char_traits<char>::length(h.end);
            return true;
        }
        return false;
    }

    // Reads the start tag at t_[p] ('<'): its name and attributes, whether
    // it is an empty tag, and where it ends. False when none stands there.
    bool startTag(std::size_t p, GroupOutline &g, bool &empty, std::size_t &end) {
        std::size_t q = p + 1;
        while (q < t_.size() && !blank(t_[q]) && t_[q] != '/' && t_[q] != '>') ++q;
        if (q == p + 1 || t_[p] != '<') return false;
        g.name = std::string(t_.substr(p + 1, q - p - 1));
        for (;;) {
            while (q < t_.size() && blank(t_[q])) ++q;
            if (q >= t_.size()) return false;
            if (t_[q] == '>' || t_.compare(q, 2, "/>") == 0) {
                empty = t_[q] == '/';
                end = q + (empty ? 2 : 1);
                return true;
            }
            const std::size_t nameStart = q;
            while (q < t_.size() && !blank(t_[q]) && t_[q] != '=' && t_[q] != '>' && t_[q] != '/') ++q;
            if (q == nameStart) {
                ++q;  // a stray '/' or '='
                continue;
            }
            AttributeText a{std::string(t_.substr(nameStart, q - nameStart)), std::string(), 0};
            while (q < t_.size() && blank(t_[q])) ++q;
            // An attribute without '=' is kept with an empty value and quote 0.
            if (q < t_.size() && t_[q] == '=') {
                ++q;
                while (q < t_.size() && blank(t_[q])) ++q;
                if (q < t_.size() && (t_[q] == '"' || t_[q] == '\'')) {
                    a.quote = t_[q];
                    // Looking straight for the closing quote lets a value hold '>' or '/': t="x>y"
                    // does not end the tag.
                    const std::size_t close = t_.find(a.quote, q + 1);
                    if (close == std::string_view::npos) return false;
                    a.value = std::string(t_.substr(q + 1, close - q - 1));
                    q = close + 1;
                } else {
                    // A value without quotes ends at a blank, at '>' or at "/>", so a lone '/'
                    // belongs to it: x=a/b/> gives a/b.
                    const std::size_t from = q;
                    while (q < t_.size() && !blank(t_[q]) && t_[q] != '>' && t_.compare(q, 2, "/>") != 0) ++q;
                    a.value = std::string(t_.substr(from, q - from));
                }
            }
            g.attributes.push_back(std::move(a));
        }
    }

    // Lines are counted forwards from the last offset asked for.
    int lineOf(std::size_t offset) {
        // Only an offset before the last one forces a recount from the start. read asks in rising
        // order, so each byte is counted at most once.
        if (offset < lineFrom_) lineFrom_ = 0, line_ = 1;
        for (; lineFrom_ < offset && lineFrom_ < t_.size(); ++lineFrom_) {
            const char c = t_[lineFrom_];
            if (c == '\n' || (c == '\r' && (lineFrom_ + 1 >= t_.size() || t_[lineFrom_ + 1] != '\n'))) ++line_;
        }
        return line_;
    }

    std::string_view t_;
    // line_ is the line on which lineFrom_ lies; the two must change together.
    std::size_t lineFrom_ = 0;
    int line_ = 1;
};

}  // namespace

GroupOutline readOutline(std::string_view text, std::size_t offset, bool recursive) {
    return OutlineReader(text).read(offset, recursive);
}

}  // namespace zqbtool
