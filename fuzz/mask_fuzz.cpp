// Any bytes as a text. The masked and expanded text, the record of incoming
// non-ASCII bytes and the level-table shifts equal the literal passes' (and
// the markup walk by XML's rules the literal walk's), for
// a text as a load leaves it (with a level table taken from the input, as
// after a new root got its content; copied and where it stands), for a
// document that keeps its empty tags (which writes them back as they came)
// and for the text ZQB_newStream builds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "flat/flat_state.h"
#include "document/host_text.h"
#include "document/mask.h"
#include "frame/byte_kernels.h"
#include "frame/document.h"
#include "frame/state.h"
#include "fuzz_support.h"
#include "oracle/host_text_oracle.h"
#include "oracle/mask_oracle.h"
#include "oracle/stream_oracle.h"
#include "oracle/xml_markup_oracle.h"
#include "zqbdll.h"

using namespace zqbfuzz;

namespace {

std::vector<int32_t> modelHigh(const oracle::MaskModel &m) {
    std::vector<int32_t> high;
    for (std::size_t i = 0; i < m.high.size(); ++i)
        if (m.high[i]) high.push_back(static_cast<int32_t>(i));
    return high;
}

void requireModel(const oracle::MaskModel &m) {
    const zqb::Document &s = zqb::flatDocument();
    requireEqual(maskedText(), m.text, "masked text");
    requireEqual(s.highBytes.offsets(), modelHigh(m), "record of incoming non-ASCII bytes");
    for (int e = 0; e < zqb::kLevelCount; ++e) require(s.levelTable[e] == m.table[e], "level table");
}

std::size_t growthBound(std::size_t n) { return 260 * (n + 2); }

void maskLoadedText(FuzzedDataProvider &in) {
    oracle::MaskModel m;
    const bool withTable = in.ConsumeBool();
    m.text = in.ConsumeRemainingBytesAsString();
    // The markup walk by XML's rules on the same bytes: the walk over the
    // kernel's bits equals the walk one byte at a time.
    {
        std::string walked = m.text, want = m.text;
        zqb::maskXmlMarkup(walked.data(), walked.size());
        oracle::maskXmlMarkup(want);
        requireEqual(walked, want, "markup walked by XML's rules");
        // Each form of the tag walk equals the byte-by-byte one.
        const zqb::KernelForm *forms = nullptr;
        const std::size_t count = zqb::kernelForms(forms);
        const std::vector<char> bytes(m.text.begin(), m.text.end());
        std::vector<char> expected = bytes;
        forms[0].maskTags(expected.data(), expected.size(), oracle::takeUpToClose, &expected);
        for (std::size_t f = 1; f < count; ++f) {
            std::vector<char> tags = bytes;
            forms[f].maskTags(tags.data(), tags.size(), oracle::takeUpToClose, &tags);
            require(tags == expected, "tag walk of a vector form");
        }
    }
    for (char c : m.text) m.high.push_back(static_cast<unsigned char>(c) >= 0x80);
    if (withTable) {
        // Offsets from the text's bytes, so the same input always gives the
        // same table; every field from 0 to the length.
        const uint32_t bound = static_cast<uint32_t>(m.text.size()) + 1;
        uint32_t seed = 2166136261u;
        for (char c : m.text) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
        for (int e = 0; e < 4; ++e) {
            int32_t field[4];
            for (int32_t &f : field) {
                seed = seed * 1103515245u + 12345u;
                f = static_cast<int32_t>((seed >> 8) % bound);
            }
            m.table[e] = {field[0], field[1], e, field[2], field[3]};
        }
    }

    zqb::clearState(zqb::flatDocument());
    zqb::Document &s = zqb::flatDocument();
    zqb::installText(zqb::flatDocument(), zqb::TextBlock(m.text), highOffsets(m.text));
    for (int e = 0; e < zqb::kLevelCount; ++e) s.levelTable[e] = m.table[e];
    s.levelsInUse = zqb::kLevelCount;

    const std::string text = m.text;
    const oracle::MaskModel loaded = m;
    require(oracle::maskText(m, growthBound(m.text.size())), "the expansion grows the text beyond a linear bound");
    zqb::maskText(zqb::flatDocument());
    requireModel(m);

    // The same with room behind the text, as a file's block has: the tags
    // are rewritten where the text stands.
    const std::size_t room = m.text.size() + text.size() % 3;
    zqb::clearState(zqb::flatDocument());
    zqb::installText(zqb::flatDocument(), zqb::TextBlock(text, room), highOffsets(text));
    for (int e = 0; e < zqb::kLevelCount; ++e) s.levelTable[e] = loaded.table[e];
    s.levelsInUse = zqb::kLevelCount;
    zqb::maskText(zqb::flatDocument());
    requireModel(m);

    // A document that keeps its empty tags, copied and in place: the step-by-
    // step rewrite's text and record, and the text written back as it came.
    oracle::MaskModel kept = loaded;
    std::vector<int32_t> keptTags;
    oracle::maskComments(kept);
    oracle::maskQuotedText(kept);
    require(oracle::expandEmptyTags(kept, growthBound(text.size()), 0, &keptTags), "the expansion grows too much");
    oracle::maskElementText(kept);
    for (const std::size_t capacity : {std::size_t(0), kept.text.size() + text.size() % 2}) {
        zqb::Document d;
        d.docText.assign(zqb::TextBlock(text, capacity));
        d.highBytes.install(highOffsets(text), static_cast<int32_t>(text.size()));
        zqb::maskText(d);
        requireEqual(d.docText.str(), kept.text, "text of a document that keeps its empty tags");
        requireEqual(d.highBytes.offsets(), modelHigh(kept), "record of incoming non-ASCII bytes, tags kept");
        requireEqual(d.emptyTags.offsets(), keptTags, "record of the kept empty tags");
        std::string host;
        zqb::writeHostText(d, [&](const char *bytes, std::size_t size) { host.append(bytes, size); });
        requireEqual(host, text, "kept empty tags written back");
        // A splice about a kept tag, of bytes of the input, as an edit makes
        // one: the tags it leaves standing are written back, the others not.
        if (keptTags.empty()) continue;
        const std::size_t pick = text.size() + capacity;
        const int32_t length = static_cast<int32_t>(d.docText.size());
        const int32_t near = keptTags[pick % keptTags.size()] + static_cast<int32_t>(pick % 11) - 5;
        const int32_t cut = std::max(0, std::min(length, near));
        const int32_t cutEnd = std::min(length, cut + static_cast<int32_t>(pick % 4));
        const std::string bytes = text.substr(pick % text.size(), pick % 7);
        const std::vector<int32_t> high = zqb::highByteOffsets(bytes);
        zqb::spliceText(d, cut, cutEnd, bytes, &high);
        host.clear();
        zqb::writeHostText(d, [&](const char *b, std::size_t size) { host.append(b, size); });
        requireEqual(host, oracle::hostText(d.docText.str(), d.highBytes.offsets(), d.emptyTags.offsets()),
                     "kept empty tags written back after an edit");
    }
}

// The document ZQB_newFile makes for the root name, with the attributes and
// the content of the caller's text put in literally, then masked literally.
oracle::MaskModel streamModel(const oracle::StreamParts &parts) {
    oracle::MaskModel m;
    m.text = zqb::flatDocument().docText.str();
    for (int e = 0; e < zqb::kLevelCount; ++e) m.table[e] = zqb::flatDocument().levelTable[e];
    m.high.assign(m.text.size(), false);
    auto insert = [&](int32_t at, const std::string &bytes, int32_t openMin, int32_t closeMin) {
        m.text.insert(static_cast<std::size_t>(at), bytes);
        std::vector<bool> high;
        for (char c : bytes) high.push_back(static_cast<unsigned char>(c) >= 0x80);
        m.high.insert(m.high.begin() + at, high.begin(), high.end());
        const int32_t delta = static_cast<int32_t>(bytes.size());
        for (zqb::LevelEntry &e : m.table) {
            if (e.openStart >= openMin) e.openStart += delta;
            if (e.nameEnd >= openMin) e.nameEnd += delta;
            if (e.closeStart >= closeMin) e.closeStart += delta;
            if (e.closeEnd >= closeMin) e.closeEnd += delta;
        }
    };
    const zqb::LevelEntry root = m.table[1];
    if (!parts.attributes.empty()) insert(root.nameEnd, parts.attributes, root.nameEnd + 1, root.nameEnd);
    const int32_t close = m.table[1].closeStart;
    if (!parts.content.empty()) insert(close, parts.content, close, close);
    return m;
}

// One attempt; false when the clock moved between the two documents (their
// header comments then differ).
bool maskStreamText(const std::string &text, int32_t length) {
    const std::size_t available = std::strlen(text.c_str());
    const bool refused = length < 0 || (length == 0 ? available : std::min<std::size_t>(available, length)) <= 7 ||
                         text[0] != '<';

    zqb::resetFlatState();
    const zqb_flag made = ZQB_newStream(text.c_str(), length);
    const std::string madeText = maskedText();
    const std::string madeError(ZQB_getLastError());
    zqb::LevelEntry madeTable[zqb::kLevelCount];
    for (int e = 0; e < zqb::kLevelCount; ++e) madeTable[e] = zqb::flatDocument().levelTable[e];
    const std::vector<int32_t> madeHigh = zqb::flatDocument().highBytes.offsets();
    if (refused) {
        requireEqual(made, 0, "a refused stream");
        return true;
    }

    const std::size_t n = length == 0 ? available : std::min<std::size_t>(available, length);
    const oracle::StreamParts parts = oracle::streamParts(text.c_str(), n);
    zqb::resetFlatState();
    if (!ZQB_newFile(parts.rootName.c_str())) {
        requireEqual(made, 0, "a stream whose root name ZQB_newFile refuses");
        requireEqual(madeError, ZQB_getLastError(), "message of a refused root name");
        return true;
    }
    requireEqual(made, 1, "a stream with an accepted root name");
    oracle::MaskModel m = streamModel(parts);
    const std::size_t bound = growthBound(m.text.size());
    require(oracle::maskText(m, bound), "the expansion grows the text beyond a linear bound");
    if (madeText != m.text && madeText.size() == m.text.size()) {
        const std::size_t headerEnd = m.text.find('\n', m.text.find('\n') + 1);
        if (madeText.compare(0, headerEnd, m.text, 0, headerEnd) != 0) return false;
    }
    requireEqual(madeText, m.text, "masked stream text");
    requireEqual(madeHigh, modelHigh(m), "record of incoming non-ASCII bytes");
    for (int e = 0; e < zqb::kLevelCount; ++e) require(madeTable[e] == m.table[e], "level table of a stream");
    return true;
}

void maskStream(FuzzedDataProvider &in) {
    const int lengthKind = in.ConsumeIntegralInRange(0, 3);
    const int32_t offset = in.ConsumeIntegralInRange<int32_t>(-12, 12);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const int32_t available = static_cast<int32_t>(std::strlen(text.c_str()));
    // 0 (the string length), the string length, a bit shorter or longer.
    const int32_t length = lengthKind == 0 ? 0 : lengthKind == 1 ? available : available + offset;
    if (!maskStreamText(text, length)) require(maskStreamText(text, length), "stream text, tried twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    zqb::resetFlatState();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        maskLoadedText(in);
    else
        maskStream(in);
    return 0;
}
