// The new interface, in three kinds of run chosen by the first byte:
// - any bytes as a document, by XML's rules and by the flat rules: when the
//   load (root null) succeeds, the text returned is the input byte for byte,
//   and so is a file loaded and saved;
// - a document built from the input by a small grammar (every spelling of an
//   empty tag, quoted values holding "/>" and '<', comments, CDATA, element
//   text holding "/>", a BOM, only LF or only CR LF line ends, a blank tail),
//   loaded twice by the flat rules, once keeping every byte and once with the
//   flat behaviour, then the same random edits on both: every call gives both
//   the same status, value and level, and the exact text, taken through the
//   plain oracle of tests/oracle/flat_text_oracle.h, is the flat one; a
//   twin takes the same calls but makes each group with its value by parts
//   (the group, the sibling search, the value:
//   tests/oracle/new_group_value_oracle.h), and both keep the same text,
//   selection and value span (the sibling search counts as the library does
//   only in a well-formed document);
// - any bytes as a document by either rules, then random edits on it: every
//   call keeps the document sound (the text NUL-terminated, each returned
//   text in range) and a save writes the text returned.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/api_call.h"
#include "fuzz_support.h"
#include "oracle/flat_text_oracle.h"
#include "oracle/new_group_value_oracle.h"
#include "zqb.h"

using namespace zqbfuzz;

namespace {

std::string textOf(zqb_doc *doc, const char *what) {
    const char *t = nullptr;
    size_t n = 0;
    const zqb_status s = zqb_doc_text(doc, &t, &n);
    require(s == ZQB_OK, what);
    require(t[n] == '\0', "a returned text is NUL-terminated");
    return std::string(t, n);
}

// ---- Documents built by a grammar -----------------------------------------

class Grammar {
public:
    Grammar(FuzzedDataProvider &in, bool crLf) : in_(in), eol_(crLf ? "\r\n" : "\n") {}

    std::string document() {
        std::string d;
        if (in_.ConsumeIntegralInRange(0, 7) == 0) d += "\xEF\xBB\xBF";
        if (in_.ConsumeBool()) d += "<?xml version=\"1.0\"?>" + eol_;
        if (in_.ConsumeIntegralInRange(0, 3) == 0) d += comment() + eol_;
        d += element(0);
        switch (in_.ConsumeIntegralInRange(0, 3)) {
            case 0: break;
            case 1: d += eol_; break;
            case 2: d += eol_ + eol_; break;
            default: d += eol_ + "  \t" + eol_ + " "; break;
        }
        return d;
    }

    // A name of the grammar's documents, or an odd one.
    std::string name() {
        static const char *const kNames[] = {"a", "b", "c", "item", "server", "host", "x", "a.b", "ns:z", "r"};
        switch (in_.ConsumeIntegralInRange(0, 15)) {
            case 0: return std::string(255, 'n');
            case 1: return std::string(256, 'n');
            default: return kNames[in_.ConsumeIntegralInRange<std::size_t>(0, 9)];
        }
    }

private:
    std::string pick(const char *const *pieces, std::size_t count, int most) {
        std::string s;
        const int n = in_.ConsumeIntegralInRange(0, most);
        for (int i = 0; i < n; ++i) s += pieces[in_.ConsumeIntegralInRange<std::size_t>(0, count - 1)];
        return s;
    }

    // A quoted value: any piece but a double quote, "/>" and '<' among them.
    std::string value() {
        static const char *const kPieces[] = {"a", "1", " ", "/", ">", "/>", "<", "<b/>", "&amp;", "&quot;", "'", "\t", "\xC3\xA9", "="};
        return pick(kPieces, sizeof kPieces / sizeof *kPieces, 6);
    }

    // Element text: no '<' but in CDATA; "/>" and paired double quotes.
    std::string text() {
        static const char *const kPieces[] = {"t", "42", " ", "/>", "x/>", ">", "\"q\"", "&lt;", "'", "\xC3\xA9",
                                              "<![CDATA[c/>d]]>"};
        return pick(kPieces, sizeof kPieces / sizeof *kPieces, 4);
    }

    std::string comment() {
        static const char *const kPieces[] = {"c", " ", "\"", "/>", "<a/>", "'", "x"};
        return "<!--" + pick(kPieces, sizeof kPieces / sizeof *kPieces, 5) + "-->";
    }

    // What stands between a start tag's parts: blanks, a tab, a line end.
    std::string gap() {
        static const char *const kGaps[] = {" ", " ", "  ", "\t"};
        const int g = in_.ConsumeIntegralInRange(0, 4);
        return g == 4 ? eol_ + "    " : kGaps[g];
    }

    std::string element(int depth) {
        const std::string n = depth == 0 ? "r" : name();
        std::string s = "<" + n;
        static const char *const kAttributes[] = {"x", "id", "name", "port"};
        for (int a = in_.ConsumeIntegralInRange(0, 2); a > 0; --a)
            s += gap() + kAttributes[in_.ConsumeIntegralInRange(0, 3)] + "=\"" + value() + "\"";
        const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
        switch (in_.ConsumeIntegralInRange(0, depth < 4 ? 3 : 1)) {
            case 0: {
                static const char *const kEnds[] = {"/>", " />", "\t/>", "  />"};
                s += in_.ConsumeIntegralInRange(0, 5) == 0 ? eol_ + indent + "/>" : kEnds[in_.ConsumeIntegralInRange(0, 3)];
                return s;
            }
            // A "/>" in the text behind a long name without attributes is no
            // empty tag (the name would run past 255 bytes), but becomes
            // one for the oracle's fresh passes once an attribute goes in.
            case 1: return s + ">" + (n.size() > 200 ? std::string("t") : text()) + "</" + n + ">";
            default: {
                s += ">" + eol_;
                for (int c = in_.ConsumeIntegralInRange(0, 4); c > 0; --c) {
                    s += indent + "  " + (in_.ConsumeIntegralInRange(0, 5) == 0 ? comment() : element(depth + 1)) + eol_;
                    if (in_.ConsumeIntegralInRange(0, 7) == 0) s += eol_;
                }
                return s + indent + "</" + n + ">";
            }
        }
    }

    FuzzedDataProvider &in_;
    std::string eol_;
};

// ---- Edits -----------------------------------------------------------------

// The values read, as the flat rules would read them: CR LF as LF.
std::string value(zqb_doc *doc, const char *name, zqb_status &status) {
    const char *v = nullptr;
    size_t n = 0;
    status = zqb_get(doc, name, &v, &n);
    if (status != ZQB_OK) return std::string();
    require(v[n] == '\0', "a value is NUL-terminated");
    return std::string(v, n);
}

class Edits {
public:
    // exact: the document that keeps every byte; flat: the same made with
    // ZQB_DOC_FLAT, edited alike and compared, or null.
    Edits(FuzzedDataProvider &in, zqb_doc *exact, zqb_doc *flat, Grammar *names, zqb_doc *parts = nullptr)
        : in_(in), exact_(exact), flat_(flat), names_(names), parts_(parts) {}

    void step();

private:
    std::string name() {
        if (names_ && in_.ConsumeBool()) return names_->name();
        // A name that stands in the text.
        const std::string text = textOf(exact_, "text of a loaded document");
        if (text.empty()) return "a";
        std::size_t at = text.find('<', in_.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1));
        if (at == std::string::npos) at = text.find('<');
        if (at == std::string::npos) return "a";
        std::size_t end = at + 1;
        while (end < text.size() && static_cast<unsigned char>(text[end]) > 0x20 && text[end] != '>' &&
               text[end] != '/' && text[end] != '=')
            ++end;
        const std::string found = text.substr(at + 1, end - at - 1);
        // The library takes names that are no XML names ("![CDATA[x", a
        // double quote): written into the text they make comments, CDATA or
        // quoted texts of their own, which the oracle's fresh passes then
        // see while the text's masking did not. Compared runs use XML names.
        if (flat_ && found.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._:-") !=
                         std::string::npos)
            return "a";
        return found;
    }

    std::string anyValue() {
        static const char *const kPieces[] = {"v", "7", " ", "<", ">", "/>", "&", "\"", "'", "\t", "&amp;", "\xC3\xA9", "\x01"};
        switch (in_.ConsumeIntegralInRange(0, 7)) {
            case 0: return std::string(in_.ConsumeBool() ? 255 : 256, 'w');
            case 1: return std::string(in_.ConsumeIntegralInRange(1000, 5000), 'l');
            default: {
                std::string s;
                for (int n = in_.ConsumeIntegralInRange(0, 6); n > 0; --n)
                    s += kPieces[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof kPieces / sizeof *kPieces - 1)];
                return s;
            }
        }
    }

    // A comment's text: no '-', so it holds no "-->", and no line end.
    std::string commentText() {
        static const char *const kPieces[] = {"note", " ", "/>", "<a/>", "\"", "'", "\xC3\xA9", "\t"};
        std::string s;
        for (int n = in_.ConsumeIntegralInRange(0, 5); n > 0; --n)
            s += kPieces[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof kPieces / sizeof *kPieces - 1)];
        return s;
    }

    int level() {
        if (in_.ConsumeIntegralInRange(0, 15) == 0) return in_.ConsumeBool() ? -1 : 31;
        return in_.ConsumeIntegralInRange(0, zqb_select_level(exact_) + 1);
    }

    // Both documents take the call; both must give the same status. The
    // twin made by parts takes it too, or partsCall where one is given;
    // partsCall gives kTwinLost where the twin cannot follow the library,
    // which ends the comparison with it.
    static constexpr int kTwinLost = -1;
    template <class Call>
    void both(const char *what, Call call) {
        both(what, call, call);
    }
    template <class Call, class PartsCall>
    void both(const char *what, Call call, PartsCall partsCall) {
        const zqb_status e = call(exact_);
        require(e >= ZQB_OK && e <= ZQB_ERR_INTERNAL && e != ZQB_ERR_INTERNAL, what);
        if (parts_) {
            const int p = partsCall(parts_);
            if (p == kTwinLost)
                parts_ = nullptr;
            else if (e != p)
                require(false, (std::string(what) + ": status " + std::to_string(e) + ", by parts " + std::to_string(p) +
                                " (" + zqb_doc_error(exact_) + " / " + zqb_doc_error(parts_) + ")")
                                   .c_str());
        }
        if (!flat_) return;
        const zqb_status f = call(flat_);
        if (e != f)
            require(false, (std::string(what) + ": status " + std::to_string(e) + " keeping every byte, " +
                            std::to_string(f) + " by the flat rules (" + zqb_doc_error(exact_) + " / " +
                            zqb_doc_error(flat_) + ")")
                               .c_str());
    }

    FuzzedDataProvider &in_;
    zqb_doc *exact_;
    zqb_doc *flat_;
    Grammar *names_;
    zqb_doc *parts_;
};

void Edits::step() {
    const std::string n = name(), v = anyValue();
    switch (in_.ConsumeIntegralInRange(0, 14)) {
        case 0: { const int l = level(); both("select_first", [&](zqb_doc *d) { return zqb_select_first(d, n.c_str(), l); }); break; }
        case 1: { const int l = level(); both("select_next", [&](zqb_doc *d) { return zqb_select_next(d, n.c_str(), l); }); break; }
        case 2: { const int l = level(); both("select_last", [&](zqb_doc *d) { return zqb_select_last(d, n.c_str(), l); }); break; }
        case 3: {
            const int e = zqb_select_up(exact_);
            if (flat_) requireEqual(zqb_select_up(flat_), e, "select_up");
            if (parts_) requireEqual(zqb_select_up(parts_), e, "select_up by parts");
            break;
        }
        case 4: {
            zqb_status e, f;
            const std::string ve = value(exact_, n.c_str(), e);
            if (parts_) {
                const std::string vp = value(parts_, n.c_str(), f);
                requireEqual(e, f, "get status by parts");
                requireEqual(ve, vp, "value read by parts");
            }
            if (!flat_) break;
            const std::string vf = value(flat_, n.c_str(), f);
            requireEqual(e, f, "get status");
            requireEqual(oracle::crLfToLf(ve), vf, "value read");
            break;
        }
        case 5: both("put", [&](zqb_doc *d) { return zqb_put(d, n.c_str(), v.data(), v.size()); }); break;
        case 6: both("insert_group", [&](zqb_doc *d) { return zqb_insert_group(d, n.c_str()); }); break;
        case 7: {
            const int select = in_.ConsumeBool();
            both(
                "insert_group_value", [&](zqb_doc *d) { return zqb_insert_group_value(d, n.c_str(), v.data(), v.size(), select); },
                [&](zqb_doc *d) {
                    bool reached = true;
                    const zqb_status s = zqb::onDocument(d, [&](zqb::Document &x) -> uint8_t {
                        return zqb::documentLoaded(x) && zqb::nameArgument(x, n.c_str()) &&
                               oracle::groupValueByParts(x, n.c_str(), v, !select, SIZE_MAX, &reached);
                    });
                    // Where the sibling search cannot reach the group inserted
                    // (no well-formed document), the library selects the group
                    // it wrote and the calls by parts write elsewhere.
                    return reached ? int(s) : kTwinLost;
                });
            break;
        }
        case 8: both("insert_attribute", [&](zqb_doc *d) { return zqb_insert_attribute(d, n.c_str()); }); break;
        case 9: both("set_attribute", [&](zqb_doc *d) { return zqb_set_attribute(d, n.c_str(), v.data(), v.size()); }); break;
        case 10: {
            const std::string c = commentText();
            both("insert_comment", [&](zqb_doc *d) { return zqb_insert_comment(d, c.data(), c.size()); });
            break;
        }
        case 11: both("delete_group", [&](zqb_doc *d) { return zqb_delete_group(d, n.c_str()); }); break;
        case 12: both("delete_attribute", [&](zqb_doc *d) { return zqb_delete_attribute(d, n.c_str()); }); break;
        case 13: both("delete_comment", [&](zqb_doc *d) { return zqb_delete_comment(d, n.c_str()); }); break;
        default: textOf(exact_, "text after an edit"); break;
    }
    if (flat_) {
        requireEqual(zqb_select_level(exact_), zqb_select_level(flat_), "level");
        requireEqual(zqb_doc_changed(exact_), zqb_doc_changed(flat_), "changed");
    }
    if (parts_) {
        const zqb::Document &a = exact_->document, &b = parts_->document;
        // The text as it stands, masks included: a group made empty keeps
        // its record as an empty tag, which may change the text returned.
        requireEqual(a.docText.str(), b.docText.str(), "text by parts");
        requireEqual(a.depth, b.depth, "depth by parts");
        requireEqual(a.valueStart, b.valueStart, "value start by parts");
        requireEqual(a.valueEnd, b.valueEnd, "value end by parts");
        require(a.highBytes.offsets() == b.highBytes.offsets(), "bytes with bit 7 by parts");
        for (int e = 0; e < zqb::kLevelCount; ++e)
            require(a.levelTable[e] == b.levelTable[e], ("entry " + std::to_string(e) + " by parts").c_str());
    }
}

// A save of the document writes exactly its text.
void requireSaveWritesText(zqb_doc *doc, const std::string &expected, const char *what) {
    const std::string path = scratchPath("saved.xml");
    require(zqb_doc_save(doc, path.c_str()) == ZQB_OK, what);
    requireEqual(readBytes(path), expected, what);
}

// ---- The three runs --------------------------------------------------------

void anyBytesComeBack(const std::string &bytes, unsigned flags) {
    zqb_doc *doc = zqb_doc_new(flags);
    if (zqb_doc_load_text(doc, bytes.data(), bytes.size(), nullptr) == ZQB_OK) {
        requireEqual(textOf(doc, "text of a loaded document"), bytes, "text of an unedited document");
        require(!zqb_doc_changed(doc), "an unedited document has not changed");
        // Through a file: loaded and saved to a copy.
        const std::string path = scratchPath("input.xml");
        writeBytes(path, bytes);
        require(zqb_doc_load_file(doc, path.c_str(), nullptr) == ZQB_OK, "the file loads as the text did");
        requireSaveWritesText(doc, bytes, "copy of an unedited file");
    }
    zqb_doc_free(doc);
}

void editsAgreeWithTheFlatRules(FuzzedDataProvider &in) {
    Grammar grammar(in, in.ConsumeBool());
    const std::string source = grammar.document();
    zqb_doc *exact = zqb_doc_new(ZQB_DOC_FLAT_RULES);
    zqb_doc *flat = zqb_doc_new(ZQB_DOC_FLAT);
    if (zqb_doc_load_text(exact, source.data(), source.size(), nullptr) != ZQB_OK)
        require(false, ("a grammar's document loads (" + std::string(zqb_doc_error(exact)) + "): " + source).c_str());
    requireEqual(textOf(exact, "text"), source, "text of an unedited document");
    if (zqb_doc_load_text(flat, source.data(), source.size(), nullptr) != ZQB_OK) {
        // The flat rules take no "/>" for an empty tag in the last two bytes
        // of a text, so a root written so is not found; a document that keeps
        // every byte takes it.
        require(source.size() >= 2 && source.compare(source.size() - 2, 2, "/>") == 0,
                ("a grammar's document loads by the flat rules (" + std::string(zqb_doc_error(flat)) + "): " + source)
                    .c_str());
        zqb_doc_free(flat);
        flat = nullptr;
    }
    zqb_doc *parts = zqb_doc_new(ZQB_DOC_FLAT_RULES);
    require(zqb_doc_load_text(parts, source.data(), source.size(), nullptr) == ZQB_OK, "the twin loads");
    Edits edits(in, exact, flat, &grammar, parts);
    for (int call = 0; call < 40 && in.remaining_bytes() > 0; ++call) {
        edits.step();
        if (!flat) continue;
        std::string expected;
        const std::string now = textOf(exact, "text");
        require(oracle::flatText(now, source, expected), "the exact text keeps the tail the flat load dropped");
        requireEqual(textOf(flat, "flat text"), expected, "the flat text from the exact text");
    }
    requireSaveWritesText(exact, textOf(exact, "text"), "save keeping every byte");
    zqb_doc_free(parts);
    zqb_doc_free(exact);
    zqb_doc_free(flat);
}

void editsKeepAnyDocumentSound(FuzzedDataProvider &in) {
    const unsigned flags = in.ConsumeBool() ? ZQB_DOC_FLAT_RULES : 0;
    zqb_doc *doc = zqb_doc_new(flags);
    const std::string source = in.ConsumeRandomLengthString(3000);
    if (zqb_doc_load_text(doc, source.data(), source.size(), nullptr) == ZQB_OK) {
        Edits edits(in, doc, nullptr, nullptr, nullptr);
        for (int call = 0; call < 60 && in.remaining_bytes() > 0; ++call) edits.step();
        requireSaveWritesText(doc, textOf(doc, "text"), "save keeping every byte");
    }
    zqb_doc_free(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
        case 0:
            for (const unsigned flags : {0u, unsigned(ZQB_DOC_FLAT_RULES)})
                anyBytesComeBack(std::string(reinterpret_cast<const char *>(data) + 1, size - 1), flags);
            break;
        case 1: {
            FuzzedDataProvider in(data + 1, size - 1);
            editsAgreeWithTheFlatRules(in);
            break;
        }
        default: {
            FuzzedDataProvider in(data + 1, size - 1);
            editsKeepAnyDocumentSound(in);
            break;
        }
    }
    return 0;
}
