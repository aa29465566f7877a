// The new interface: selecting groups and reading values.
#include "api/api_call.h"
#include "navigation/select.h"

using zqb::Document;

namespace {

// nameArgument's checks with the name measured once: the calls made once
// an item pass it on as a view. The refusals are nameArgument's own.
bool nameView(Document &d, const char *name, std::string_view &view) {
    if (!name || !*name) return zqb::nameArgument(d, name);
    view = name;
    return view.size() <= zqb::kMaxNameLength || zqb::nameArgument(d, name);
}

// A single selection (first or next) changes the selection only behind its
// last step that can fail, so it runs as a reading call, without a snapshot;
// the last one selects many times.
template <bool kSingle = true, class Select>
zqb_status selectWith(zqb_doc *doc, const char *name, int level, Select select, bool descendants = false) {
    return zqb::onDocument<kSingle ? zqb::CallKind::reading : zqb::CallKind::change>(doc, [&](Document &d) -> uint8_t {
        // Only for this call: the next one searches as the rules say.
        struct Descendants {
            Document &d;
            ~Descendants() { d.descendants = false; }
        } reset{d};
        d.descendants = descendants;
        std::string_view view;
        return nameView(d, name, view) && select(d, view, static_cast<int32_t>(level));
    });
}

}  // namespace

extern "C" {

zqb_status ZQB_CALL zqb_select_first(zqb_doc *doc, const char *name, int level) {
    return selectWith(doc, name, level, zqb::getFrstGroup);
}

zqb_status ZQB_CALL zqb_select_next(zqb_doc *doc, const char *name, int level) {
    return selectWith(doc, name, level, zqb::getNextGroup);
}

zqb_status ZQB_CALL zqb_select_last(zqb_doc *doc, const char *name, int level) {
    return selectWith<false>(doc, name, level, zqb::getLastGroup);
}

zqb_status ZQB_CALL zqb_select_first_any(zqb_doc *doc, const char *name, int level) {
    return selectWith(doc, name, level, zqb::getFrstGroup, true);
}

zqb_status ZQB_CALL zqb_select_next_any(zqb_doc *doc, const char *name, int level) {
    return selectWith(doc, name, level, zqb::getNextGroup, true);
}

int ZQB_CALL zqb_select_up(zqb_doc *doc) { return doc ? zqb::deProfundis(doc->document) : 0; }

int ZQB_CALL zqb_select_level(const zqb_doc *doc) {
    if (!doc || !zqb::hasDocument(doc->document)) return 0;
    const int level = zqb::currentLevel(doc->document);
    return level > 0 ? level : 0;
}

zqb_status ZQB_CALL zqb_attribute_name(zqb_doc *doc, size_t index, const char **name, size_t *length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!name || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        if (!zqb::documentLoaded(d)) return 0;
        const int level = zqb::currentLevel(d);
        if (level < 1 || zqb::isStaleEntry(d, level)) return zqb::reportError(d, ZQB_ERR_STATE, "%s", zqb::kStaleGroup);
        zqb::Span span;
        if (!zqb::attributeNameAt(d, d.levelTable[level], index, span))
            return zqb::reportError(d, ZQB_ERR_NOT_FOUND, "No attribute %zu", index);
        d.valueText.resize(static_cast<std::size_t>(span.end - span.start));
        zqb::copyUnmasked(d, span.start, span.end, &d.valueText[0]);
        *name = d.valueText.c_str();
        *length = d.valueText.size();
        return 1;
    });
}

zqb_status ZQB_CALL zqb_get(zqb_doc *doc, const char *name, const char **value, size_t *length) {
    return zqb::onDocument<zqb::CallKind::reading>(doc, [&](Document &d) -> uint8_t {
        if (!value || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        std::string_view view;
        if (!nameView(d, name, view) || !zqb::getValue(d, view, d.valueText)) return 0;
        *value = d.valueText.c_str();
        *length = d.valueText.size();
        return 1;
    });
}

}  // extern "C"
