#include "navigation/path.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "frame/document.h"
#include "frame/errors.h"
#include "frame/guard.h"
#include "frame/text_scan.h"
#include "frame/xml_chars.h"
#include "navigation/select.h"

namespace zqb {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes that end a name in a path.
bool nameByte(char c) {
    switch (c) {
        case '/': case '[': case ']': case '@': case '=': case '\'': case '"': case '(': case ')':
            return false;
        default:
            return !blank(c);
    }
}

class PathParser {
public:
    PathParser(std::string_view text, bool xmlNames, std::string &why) : text_(text), xmlNames_(xmlNames), why_(why) {}

    bool parse(Path &path, bool relative) {
        path = Path();
        path.relative = relative;
        path.text.assign(text_.data(), text_.size());
        if (text_.empty()) return fail("it is empty");
        bool descendants = false;
        if (peek('/')) {
            ++at_;
            if (peek('/')) ++at_, descendants = true;
            else if (relative) return fail("a path inside a group begins with a name or '//', not '/'");
        }
        for (;;) {
            // Inside a group, @NAME or text() alone names the group's own value or text.
            const bool valueAllowed = !path.steps.empty() || (relative && at_ == 0);
            if (peek('@')) {
                if (!valueAllowed) return fail("it begins with @: the first step names the root");
                if (descendants) return fail("'//' before @NAME");
                ++at_;
                path.target = Path::kValue;
                if (!name(path.valueName)) return false;
                return atEnd() || fail("@NAME can only be the last step");
            }
            if (text_.compare(at_, 6, "text()") == 0 && valueAllowed) {
                if (descendants) return fail("'//' before text()");
                at_ += 6;
                path.target = Path::kText;
                return atEnd() || fail("text() can only be the last step");
            }
            PathStep step;
            step.descendants = descendants;
            if (!name(step.name) || !predicates(step)) return false;
            step.shownEnd = at_;
            path.steps.push_back(std::move(step));
            if (path.steps.size() > kMostPathSteps) return fail("more than 30 steps below the root");
            if (atEnd()) return true;
            if (!peek('/')) return fail(std::string("unexpected '") + text_[at_] + "'");
            ++at_;
            descendants = peek('/');
            if (descendants) ++at_;
            if (atEnd()) return fail("it ends with '/'");
        }
    }

private:
    bool fail(const std::string &why) {
        why_ = why;
        return false;
    }
    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool atEnd() const { return at_ == text_.size(); }
    void skipBlanks() {
        while (at_ < text_.size() && blank(text_[at_])) ++at_;
    }

    bool name(std::string &out) {
        const std::size_t from = at_;
        while (at_ < text_.size() && nameByte(text_[at_])) ++at_;
        out.assign(text_.data() + from, at_ - from);
        if (out.empty()) {
            if (atEnd()) return fail("a name is missing at its end");
            return fail(std::string("a name is missing before '") + text_[at_] + "'");
        }
        if (out.size() > kMaxNameLength) return fail("the name " + out.substr(0, 20) + "... is longer than 256 bytes");
        if (xmlNames_ && !xmlName(out)) return fail(out + " is not an XML name");
        return true;
    }

    bool quoted(std::string &out) {
        if (!peek('\'') && !peek('"')) return fail("a value in '...' or \"...\" is missing");
        const char quote = text_[at_++];
        const std::size_t close = text_.find(quote, at_);
        if (close == std::string_view::npos) return fail(std::string("the value has no closing ") + quote);
        out.assign(text_.data() + at_, close - at_);
        at_ = close + 1;
        return true;
    }

    bool predicates(PathStep &step) {
        while (peek('[')) {
            ++at_;
            skipBlanks();
            PathPredicate p;
            if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                int64_t k = 0;
                while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                    k = k * 10 + (text_[at_++] - '0');
                    if (k > INT32_MAX) return fail("a position over 2147483647");
                }
                if (k == 0) return fail("positions count from 1");
                p.kind = PathPredicate::kPosition;
                p.position = static_cast<int32_t>(k);
            } else if (text_.compare(at_, 6, "last()") == 0) {
                at_ += 6;
                p.kind = PathPredicate::kLast;
            } else {
                p.kind = PathPredicate::kChild;
                if (peek('@')) ++at_, p.kind = PathPredicate::kAttribute;
                if (!name(p.name)) return false;
                skipBlanks();
                if (!peek('=')) return fail("'=' is missing in [" + std::string(p.kind == PathPredicate::kAttribute ? "@" : "") + p.name + "...]");
                ++at_;
                skipBlanks();
                if (!quoted(p.value)) return false;
            }
            skipBlanks();
            if (!peek(']')) return fail("']' is missing");
            ++at_;
            step.predicates.push_back(std::move(p));
        }
        return true;
    }

    std::string_view text_;
    bool xmlNames_;
    std::string &why_;
    std::size_t at_ = 0;
};

// Calls visit(open, parentOpen) for every start tag of an element in
// [from, limit) in document order, parentOpen being the start tag of the
// element it stands in (owner for those directly inside), while visit
// returns true. Tags are counted whatever their names, as afterMatch steps
// over a child.
template <class Visit>
void walkElements(const Document &d, int32_t from, int32_t limit, int32_t owner, Visit visit) {
    std::vector<int32_t> open;
    for (int32_t p = findByte(d, '<', from, limit); p >= 0; p = findByte(d, '<', p, limit)) {
        const int32_t end = findByte(d, '>', p, limit);
        if (end < 0) return;
        if (byteAt(d, p + 1) == '/') {
            if (!open.empty()) open.pop_back();
        } else if (elementStartAt(d, p)) {
            if (!visit(p, open.empty() ? owner : open.back())) return;
            if (byteAt(d, end - 1) != '/') open.push_back(p);
        }
        p = end + 1;
    }
}

// The entry a candidate would have when selected: its end tag by the
// selections' own rule; false when it has none.
bool candidateEntry(Document &d, std::string_view name, int32_t open, int32_t limit, LevelEntry &entry) {
    const int32_t close = findMatchingEndTag(d, name, open, limit);
    if (close < 0) return false;
    entry = LevelEntry();
    entry.openStart = open;
    entry.nameEnd = open + 1 + static_cast<int32_t>(name.size());
    entry.closeStart = close;
    entry.closeEnd = close + endTagLength(d, close, name);
    return true;
}

bool childHasText(Document &d, const LevelEntry &e, const PathPredicate &p, std::string &scratch) {
    bool found = false;
    walkElements(d, startTagEnd(d, e) + 1, e.closeStart, e.openStart, [&](int32_t open, int32_t parent) {
        LevelEntry child;
        if (parent == e.openStart && startTagAt(d, open, p.name) && candidateEntry(d, p.name, open, e.closeStart, child) &&
            readOwnText(d, child, scratch) && scratch == p.value)
            found = true;
        return !found;
    });
    return found;
}

// A value predicate holds for the candidate of entry e (an attribute reads
// only its start tag).
bool passes(Document &d, const PathPredicate &p, const LevelEntry &e, std::string &scratch) {
    if (p.kind == PathPredicate::kAttribute) return readAttribute(d, e, p.name, scratch) && scratch == p.value;
    return childHasText(d, e, p, scratch);
}

struct Candidate {
    LevelEntry entry;  // as a selection would fill it
    int32_t parent;    // the start tag of the element it stands in: predicates count among its siblings
    int32_t ordinal;   // among the matches of the step's name the selection counts
};

// Applies the step's predicates in order to candidates (in document order).
void filter(Document &d, const PathStep &step, std::vector<Candidate> &candidates) {
    std::string scratch;
    for (const PathPredicate &p : step.predicates) {
        std::vector<Candidate> kept;
        if (p.kind == PathPredicate::kPosition || p.kind == PathPredicate::kLast) {
            // Counted among the candidates each parent holds; siblings may
            // stand apart when a "//" step found them.
            std::unordered_map<int32_t, int32_t> count;  // by parent
            std::vector<int32_t> place(candidates.size());
            for (std::size_t i = 0; i < candidates.size(); ++i) place[i] = ++count[candidates[i].parent];
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                const int32_t want = p.kind == PathPredicate::kLast ? count[candidates[i].parent] : p.position;
                if (place[i] == want) kept.push_back(candidates[i]);
            }
        } else {
            for (const Candidate &c : candidates)
                if (passes(d, p, c.entry, scratch)) kept.push_back(c);
        }
        candidates.swap(kept);
    }
}

std::string shownUpTo(const Path &path, std::size_t step) {
    return path.text.substr(0, path.steps[step].shownEnd);
}

uint8_t reportNoGroup(Document &d, const PathMatches &m) {
    const bool root = m.stepsMatched == 0 && !m.path.relative && !m.path.steps[0].descendants;
    return reportError(d, ZQB_ERR_NOT_FOUND, "No %s %s", root ? "root group" : "group",
                       shownUpTo(m.path, m.stepsMatched).c_str());
}

// The predicates can be tested on each candidate as the walk meets it: the
// value tests, then at most one position, the last.
bool testedInWalk(const PathStep &step) {
    const std::vector<PathPredicate> &p = step.predicates;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind == PathPredicate::kAttribute || p[i].kind == PathPredicate::kChild) continue;
        if (p[i].kind != PathPredicate::kPosition || i + 1 != p.size()) return false;
    }
    return true;
}

}  // namespace

bool parsePath(std::string_view text, bool xmlNames, bool relative, Path &path, std::string &why) {
    return PathParser(text, xmlNames, why).parse(path, relative);
}

void selectPathNode(Document &d, const PathMatches &m, int32_t node) {
    int32_t chain[kLevelCount];
    int count = 0;
    for (int32_t n = node; n >= 0 && m.nodes[static_cast<std::size_t>(n)].level > 1; n = m.nodes[static_cast<std::size_t>(n)].parent)
        chain[count++] = n;
    // Levels the selection holds already stay; the search's kind is the
    // step's, so the next selection there counts as it did.
    bool same = true;
    while (count-- > 0) {
        const PathMatches::Node &n = m.nodes[static_cast<std::size_t>(chain[count])];
        const int32_t level = n.level - 1;
        if (same && currentLevel(d) >= n.level && !isStaleEntry(d, n.level) &&
            d.levelTable[n.level].openStart == n.matchPos && d.levelTable[level].childOrdinal == n.ordinal)
            continue;
        same = false;
        // A group of the levels a path inside a group started from is
        // selected again as it was found.
        const bool base = n.step < 0;
        const std::string &name = base ? m.baseNames[static_cast<std::size_t>(-n.step - 1)]
                                       : m.path.steps[static_cast<std::size_t>(n.step)].name;
        d.descendants = base ? ((m.baseAnyDepth >> n.level) & 1u) != 0 : m.path.steps[static_cast<std::size_t>(n.step)].descendants;
        const uint8_t selected = selectGroupAt(d, name, level, n.matchPos, n.ordinal);
        d.descendants = false;
        if (!selected) throw std::logic_error("a path's match has no end tag");
    }
    // Deeper selections of an earlier path or call go.
    const int32_t level = m.nodes[static_cast<std::size_t>(node)].level;
    for (int current = currentLevel(d); current > level; current = currentLevel(d)) {
        deProfundis(d);
        if (currentLevel(d) == current) break;
    }
}

namespace {

// The steps from the group of entry owner down to the one whose start tag
// is at open, found at any depth inside it: name[k] for each group between.
// The walk goes on from where the cursor's last one stopped when it can.
bool stepsDownTo(const Document &d, const LevelEntry &owner, int32_t open, GroupPathCursor &cursor, std::string &out) {
    using Frame = GroupPathCursor::Frame;
    if (cursor.ownerOpen != owner.openStart || cursor.textChanges != d.textChanges || cursor.resumeAt > open) {
        cursor.ownerOpen = owner.openStart;
        cursor.textChanges = d.textChanges;
        cursor.resumeAt = startTagEnd(d, owner) + 1;
        cursor.frames.assign(1, Frame());
    }
    std::vector<Frame> &frames = cursor.frames;
    const int32_t limit = owner.closeStart;
    for (int32_t p = findByte(d, '<', cursor.resumeAt, limit); p >= 0 && p <= open; p = findByte(d, '<', p, limit)) {
        const int32_t end = findByte(d, '>', p, limit);
        if (end < 0) break;
        cursor.resumeAt = end + 1;
        if (byteAt(d, p + 1) == '/') {
            if (frames.size() > 1) frames.pop_back();
        } else if (elementStartAt(d, p)) {
            int32_t nameEnd = p + 1;
            while (nameEnd < end && byteAt(d, nameEnd) > 0x20 && byteAt(d, nameEnd) != '/') ++nameEnd;
            std::string name(static_cast<std::size_t>(nameEnd - p - 1), '\0');
            copyUnmasked(d, p + 1, nameEnd, &name[0]);
            const int32_t k = ++frames.back().seen[name];
            std::string step = name + "[" + std::to_string(k) + "]";
            const bool found = p == open;
            if (found) {
                for (std::size_t f = 1; f < frames.size(); ++f) out += "/" + frames[f].step;
                out += "/" + step;
            }
            if (byteAt(d, end - 1) != '/') frames.push_back({std::move(step), {}});
            if (found) return true;
        }
        p = end + 1;
    }
    cursor.ownerOpen = -1;
    return false;
}

}  // namespace

bool groupPath(Document &d, int level, GroupPathCursor &cursor, std::string &out) {
    out = tagName(d, d.levelTable[1]);
    for (int l = 2; l <= level; ++l) {
        const LevelEntry &e = d.levelTable[l];
        // A group a child search found is the childOrdinal-th child of its name.
        if (!((d.anyDepthLevels >> l) & 1u) && d.mode.xmlRules)
            out += "/" + tagName(d, e) + "[" + std::to_string(d.levelTable[l - 1].childOrdinal) + "]";
        else if (!stepsDownTo(d, d.levelTable[l - 1], e.openStart, cursor, out))
            return false;
    }
    return true;
}

namespace {

// The matches are the groups of results: the first is selected.
bool foundMatches(Document &d, PathMatches &m, std::vector<int32_t> &results) {
    m.stepsMatched = m.path.steps.size();
    m.results = std::move(results);
    m.textChanges = d.textChanges;
    m.valid = true;
    selectPathNode(d, m, m.results[0]);
    return true;
}

}  // namespace

bool findPathMatches(Document &d, bool all, int32_t from, PathMatches &m) {
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    const Path &path = m.path;
    const int32_t base = path.relative ? from : 1;
    if (base < 1 || base > currentLevel(d)) return reportError(d, ZQB_ERR_ARGUMENT, "No group is selected at level %d", base);
    for (int32_t l = 1; l <= base; ++l)
        if (isStaleEntry(d, l)) return reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
    m.from = base;
    m.nodes.clear();
    m.results.clear();
    m.baseNames.clear();
    m.baseAnyDepth = d.anyDepthLevels;
    m.stepsMatched = 0;
    m.valid = false;
    m.complete = true;
    const LevelEntry root = d.levelTable[1];
    if (!root.populated() || !entryInText(d, root)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (path.relative && static_cast<std::size_t>(base) + path.steps.size() > kMostPathSteps)
        return reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", kMaxLevel);
    std::vector<int32_t> contexts;
    m.nodes.push_back({root.openStart, -1, 1, 1, -1});
    if (path.relative) {
        // The groups selected down to the base, as they were selected.
        for (int32_t l = 2; l <= base; ++l) {
            m.baseNames.push_back(tagName(d, d.levelTable[l]));
            m.nodes.push_back({d.levelTable[l].openStart, l - 2, d.levelTable[l - 1].childOrdinal, l, -(l - 1)});
        }
        contexts.push_back(base - 1);
        if (path.steps.empty()) return foundMatches(d, m, contexts);
    }
    const PathStep &first = path.steps[0];
    // The root first: the first step names it, or with "//" it or a group inside it.
    if (!path.relative) {
        std::vector<Candidate> rootOnly;
        if (startTagAt(d, root.openStart, first.name)) rootOnly.push_back({root, -1, 1});
        filter(d, first, rootOnly);
        if (!rootOnly.empty()) contexts.push_back(0);
        else if (!first.descendants) return reportNoGroup(d, m);
    }
    // Groups found among children of groups that do not nest come in
    // document order: the first match then ends the search where only it
    // is wanted.
    bool ordered = true;
    for (const PathStep &step : path.steps) ordered = ordered && !step.descendants;
    const PathStep descendantsOfRoot{true, first.name, first.predicates, first.shownEnd};
    // Each step's contexts: the groups the step before found, in document order.
    for (std::size_t s = path.relative || first.descendants ? 0 : 1; s < path.steps.size(); ++s) {
        const bool rootSearch = s == 0 && !path.relative;  // "//" first: the groups inside the root too
        const PathStep &step = rootSearch ? descendantsOfRoot : path.steps[s];
        const bool firstOnly = !all && ordered && s + 1 == path.steps.size() && testedInWalk(step);
        if (firstOnly) m.complete = false;
        const bool positioned = !step.predicates.empty() && step.predicates.back().kind == PathPredicate::kPosition;
        // Tested as the walk meets them, the predicates let it stop at the
        // first group that passes them all (the k-th of a last [k] among
        // one parent's children).
        const bool inWalk = testedInWalk(step) && (firstOnly || (positioned && !step.descendants));
        std::vector<int32_t> found;
        std::string scratch;
        for (const int32_t context : rootSearch ? std::vector<int32_t>{0} : contexts) {
            selectPathNode(d, m, context);
            const int32_t level = m.nodes[static_cast<std::size_t>(context)].level;
            const LevelEntry &owner = d.levelTable[level];
            std::vector<Candidate> candidates;
            int32_t ordinal = 0;
            int32_t kept = 0;
            walkElements(d, startTagEnd(d, owner) + 1, owner.closeStart, owner.openStart, [&](int32_t open, int32_t parent) {
                if ((!step.descendants && parent != owner.openStart) || !startTagAt(d, open, step.name)) return true;
                ++ordinal;
                Candidate c{LevelEntry(), parent, ordinal};
                c.entry.openStart = open;
                c.entry.nameEnd = open + 1 + static_cast<int32_t>(step.name.size());
                c.entry.closeStart = owner.closeStart;
                // Attributes first: they read the start tag only, and most
                // candidates fail there before their end tag is looked for.
                if (inWalk)
                    for (const PathPredicate &p : step.predicates)
                        if (p.kind == PathPredicate::kAttribute && !passes(d, p, c.entry, scratch)) return true;
                // A start tag without its end tag is no group a selection can make.
                if (!candidateEntry(d, step.name, open, owner.closeStart, c.entry)) return true;
                if (inWalk) {
                    for (const PathPredicate &p : step.predicates)
                        if (p.kind == PathPredicate::kChild && !passes(d, p, c.entry, scratch)) return true;
                    if (positioned && ++kept < step.predicates.back().position) return true;
                }
                candidates.push_back(c);
                return !inWalk;
            });
            if (!inWalk) filter(d, step, candidates);
            for (const Candidate &c : candidates) {
                found.push_back(static_cast<int32_t>(m.nodes.size()));
                m.nodes.push_back({c.entry.openStart, context, c.ordinal, level + 1, static_cast<int32_t>(s)});
            }
        }
        // Contexts inside one another find the same groups: each once, in document order.
        std::stable_sort(found.begin(), found.end(), [&](int32_t a, int32_t b) {
            return m.nodes[static_cast<std::size_t>(a)].matchPos < m.nodes[static_cast<std::size_t>(b)].matchPos;
        });
        found.erase(std::unique(found.begin(), found.end(), [&](int32_t a, int32_t b) {
                        return m.nodes[static_cast<std::size_t>(a)].matchPos == m.nodes[static_cast<std::size_t>(b)].matchPos;
                    }),
                    found.end());
        // Each context gave its first match at most: the first of all is the
        // first of those. In a text that is no well-formed document a context
        // may lie inside another one, so the first context's match need not be it.
        if (firstOnly && found.size() > 1) found.erase(found.begin() + 1, found.end());
        if (rootSearch) found.insert(found.begin(), contexts.begin(), contexts.end());
        if (found.empty()) {
            m.stepsMatched = s;
            return reportNoGroup(d, m);
        }
        contexts.swap(found);
        m.stepsMatched = s + 1;
    }
    if (contexts.empty()) return reportNoGroup(d, m);
    return foundMatches(d, m, contexts);
}

}  // namespace zqb
