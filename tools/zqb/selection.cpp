#include "selection.h"

#include "outline.h"

namespace zqbtool {
namespace {

bool passes(Document &doc, const Predicate &p) {
    const std::optional<std::string> value = readValue(doc, p.name);
    return value && *value == p.value;
}

// The ordinals of the matches of step at level its predicates keep, in
// order; with firstOnly, at most the first of them.
std::vector<int> keptMatches(Document &doc, const PathStep &step, int level, bool firstOnly) {
    const std::vector<Predicate> &predicates = step.predicates;
    MatchWalk walk(doc, step.name, level);
    if (predicates.size() == 1 && predicates[0].kind == Predicate::kPosition) {
        if (walk.select(predicates[0].position)) return {predicates[0].position};
        return {};
    }
    // The leading [@NAME='VALUE'] predicates are tested as the walk passes
    // each match; the others on the list they leave.
    std::size_t leading = 0;
    while (leading < predicates.size() && predicates[leading].kind == Predicate::kValue) ++leading;
    std::size_t enough = 0;  // the walk may stop once it has this many (0: never)
    if (leading == predicates.size() && firstOnly) enough = 1;
    if (leading + 1 == predicates.size() && predicates[leading].kind == Predicate::kPosition)
        enough = static_cast<std::size_t>(predicates[leading].position);

    std::vector<int> kept;
    for (int ordinal = 1; walk.selectNext(); ++ordinal) {
        bool keep = true;
        for (std::size_t i = 0; i < leading && keep; ++i) keep = passes(doc, predicates[i]);
        if (keep) kept.push_back(ordinal);
        if (enough && kept.size() == enough) break;
    }
    for (std::size_t i = leading; i < predicates.size(); ++i) {
        const Predicate &p = predicates[i];
        if (p.kind == Predicate::kPosition) {
            const std::size_t k = static_cast<std::size_t>(p.position);
            kept = k <= kept.size() ? std::vector<int>{kept[k - 1]} : std::vector<int>();
        } else if (p.kind == Predicate::kLast) {
            if (!kept.empty()) kept = {kept.back()};
        } else {
            std::vector<int> still;
            for (const int ordinal : kept)
                if (walk.select(ordinal) && passes(doc, p)) still.push_back(ordinal);
            kept.swap(still);
        }
    }
    if (firstOnly && kept.size() > 1) kept.resize(1);
    return kept;
}

[[noreturn]] void notFound(Document &doc, const GroupPath &path, std::size_t step) {
    throw Failure(kNotFound, doc.shownName() + ": no group " + path.shownUpTo(step));
}

bool plainOrdinal(const PathStep &step, int &ordinal) {
    if (step.predicates.empty()) return (ordinal = 1), true;
    if (step.predicates.size() == 1 && step.predicates[0].kind == Predicate::kPosition)
        return (ordinal = step.predicates[0].position), true;
    return false;
}

// Makes the group of the path's first count steps the current one. Where the
// selection the document holds already leads part of the way (the same
// groups, or an earlier one of the same name at the next level), it goes on
// from there: an edit script that works down a long list walks it once.
void selectSteps(Document &doc, const GroupPath &path, std::size_t count) {
    if (!doc.rootName().empty() && path.rootName() != doc.rootName())
        throw Failure(kFileFailed, doc.shownName() + ": no root group " + path.rootName() + " (its root is " +
                                       doc.rootName() + ")");
    std::vector<Document::Choice> &chosen = doc.choices();
    zqb_doc *handle = doc.handle();
    if (!doc.choicesKnown() || zqb_select_level(handle) != static_cast<int>(chosen.size()) + 1) {
        for (int guard = 0; guard < 64 && zqb_select_level(handle) > 1; ++guard) zqb_select_up(handle);
        chosen.clear();
    }
    doc.setChoicesKnown();
    for (std::size_t i = 1; i < count; ++i) {
        const PathStep &step = path.steps[i];
        const int level = static_cast<int>(i);
        int ordinal = 0;
        if (plainOrdinal(step, ordinal) && i <= chosen.size() && chosen[i - 1].name == step.name &&
            chosen[i - 1].ordinal <= ordinal) {
            if (chosen[i - 1].ordinal == ordinal) continue;  // selected already, and what lies below it too
            chosen.resize(i);  // the next selection at this level lets the deeper ones go
            doc.forgetChoices();  // until the walk below is done
            for (int at = chosen[i - 1].ordinal; at < ordinal; ++at) {
                const zqb_status status = zqb_select_next(handle, step.name.c_str(), level);
                if (status == ZQB_ERR_NOT_FOUND) notFound(doc, path, i);
                if (status != ZQB_OK) failWithLibraryMessage(doc, status);
            }
            chosen[i - 1].ordinal = ordinal;
            doc.setChoicesKnown();
            continue;
        }
        chosen.resize(i - 1);
        if (!plainOrdinal(step, ordinal)) {
            // The predicates' walk may go past the one it keeps.
            const std::vector<int> kept = keptMatches(doc, step, level, true);
            ordinal = kept.empty() ? 0 : kept[0];
        }
        if (ordinal < 1 || !selectOrdinal(doc, step.name, level, ordinal)) notFound(doc, path, i);
        chosen.push_back({step.name, ordinal});
        doc.setChoicesKnown();
    }
    // Groups selected deeper by an earlier path are let go.
    while (chosen.size() + 1 > count) {
        zqb_select_up(handle);
        chosen.pop_back();
    }
}

}  // namespace

bool MatchWalk::select(int ordinal) {
    doc_.forgetChoices();
    if (at_ < 1 || ordinal <= at_) {
        at_ = 0;
        if (!step(zqb_select_first(doc_.handle(), name_.c_str(), level_))) return false;
    }
    while (at_ < ordinal)
        if (!step(zqb_select_next(doc_.handle(), name_.c_str(), level_))) return false;
    return true;
}

bool MatchWalk::selectNext() {
    doc_.forgetChoices();
    return at_ < 1 ? select(1) : step(zqb_select_next(doc_.handle(), name_.c_str(), level_));
}

bool MatchWalk::step(zqb_status status) {
    if (status == ZQB_OK) {
        ++at_;
        return true;
    }
    at_ = 0;
    if (status != ZQB_ERR_NOT_FOUND) failWithLibraryMessage(doc_, status);
    return false;
}

void selectGroup(Document &doc, const GroupPath &path) { selectSteps(doc, path, path.steps.size()); }

std::vector<int> selectMatches(Document &doc, const GroupPath &path) {
    const std::size_t last = path.steps.size() - 1;
    selectSteps(doc, path, last ? last : 1);
    if (last == 0) return {1};
    return keptMatches(doc, path.steps[last], static_cast<int>(last), false);
}

bool selectOrdinal(Document &doc, const std::string &name, int level, int ordinal) {
    return MatchWalk(doc, name, level).select(ordinal);
}

std::optional<std::string> readValue(Document &doc, const std::string &name) {
    const char *value = nullptr;
    std::size_t length = 0;
    const zqb_status status = zqb_get(doc.handle(), name.c_str(), &value, &length);
    if (status == ZQB_ERR_NOT_FOUND) return std::nullopt;
    if (status != ZQB_OK) failWithLibraryMessage(doc, status);
    return std::string(value, length);
}

std::string targetValueName(const GroupPath &path) {
    // A group's own text is read as the library reads a child's text, from
    // the group itself: its text behind the last markup inside it.
    return path.target == GroupPath::kValue ? path.valueName : path.groupName();
}

std::string lineNote(Document &doc, const GroupPath &path, std::size_t lastStep) {
    const std::size_t offset = groupOffset(doc, path, lastStep);
    if (offset == std::string::npos) return std::string();
    return " (line " + std::to_string(lineAt(doc.text(), offset)) + ")";
}

}  // namespace zqbtool
