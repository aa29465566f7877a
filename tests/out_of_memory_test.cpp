// Running out of memory changes nothing, through either interface: a
// realistic read-edit-save sequence is run once to count its allocations,
// then again and again with each allocation in turn made to fail. The
// failing call must fail with "Out of memory" (0 or null from a flat call,
// ZQB_ERR_MEMORY from the new interface) and leave the document, its
// selection, the recorded selections and fileName exactly as they were
// before it (a load: no document, as for any failed load), the saved files as
// they were and no temporary file behind. The same call made again then
// succeeds, and the rest of the sequence gives the results of the run
// without a failure.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/api_call.h"
#include "flat/flat_state.h"
#include "frame/document.h"
#include "support/allocation_failure.h"
#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

// The first line end is CR LF, which the saves then write for every line.
// The deep path reaches level 4: its selections write entries 4 and 5 and
// record names longer than a string keeps in place, which allocates after
// the entries are written; so does the selection that ends the staleness
// a deletion left, whose name is the longest at its level.
const std::string kSource =
    "<?xml version=\"1.0\"?>\r\n"
    "<!-- settings -->\n"
    "<cfg version=\"2\">\n"
    "  <serverConnection name=\"main\" port=\"80\">\n"
    "    <host>example.org</host>\n"
    "    <motd><![CDATA[welcome, <all> of you]]></motd>\n"
    "    <!-- the line below -->\n"
    "    <documentRootPath>/srv</documentRootPath>\n"
    "  </serverConnection>\n"
    "  <serverConnection name=\"backup\" port=\"81\"><host>b.example.org</host></serverConnection>\n"
    "  <emptyPlaceholderGroupOfALongName/>\n"
    "  <deepLevelOne>\n"
    "    <deepLevelTwo><levelThreeOfTheDeepPath><levelFourOfTheDeepPath>deep</levelFourOfTheDeepPath>"
    "</levelThreeOfTheDeepPath><siblingAtLevelThreeWithALongName/></deepLevelTwo>\n"
    "  </deepLevelOne>\n"
    "  <user name=\"ann\">caf\xC3\xA9</user>\n"
    "</cfg>\n";

// The same for the new interface, whose documents keep every byte: CR LF,
// LF and lone CR line ends, empty tags in several spellings, a BOM, bytes
// from 0x80 up, no line end at the end.
const std::string kExactSource =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"
    "<!-- settings -->\r\n"
    "<cfg version=\"2\">\r\n"
    "  <serverConnection name=\"main\" port=\"80\"/>\r\n"
    "  <serverConnection name=\"backup\" port=\"81\">\n"
    "    <host>b.example.org</host>\r\n"
    "    <!-- the alias -->\r\n"
    "    <alias kind=\"short\" />\r\n"
    "  </serverConnection>\r\n"
    "  <deepLevelOne>\r\n"
    "    <deepLevelTwo><levelThreeOfTheDeepPath><levelFourOfTheDeepPath a=\"1\"/>"
    "</levelThreeOfTheDeepPath><siblingAtLevelThreeWithALongName\t/></deepLevelTwo>\r\n"
    "  </deepLevelOne>\r"
    "  <user name=\"ann\">caf\xC3\xA9</user>\r\n"
    "</cfg>";
// An element made into a document of its own.
const std::string kElement = "<element a=\"1\">\r\n  <b x=\"2\" />\r\n  <c/>caf\xC3\xA9\r\n</element>";
const std::string kOldTarget = "<old>target</old>\n";

// What a call may change, as the tests compare it.
struct Snapshot {
    bool document = false;
    bool docLoaded = false;
    bool crLfLineEnds = false;
    bool changed = false;
    std::string text;
    std::vector<int32_t> highBytes, emptyTags;
    std::vector<zqb::LevelEntry> levelTable;
    int32_t depth = 0, valueStart = 0, valueEnd = 0, staleEntry = 0;
    std::string fileName;
    // The new interface's view: the text it returns and the level. There the
    // selection and the file a save goes to by default count only while the
    // document holds a text: without one every call refuses.
    bool throughInterface = false;
    std::string hostText;
    int level = 0;

    static Snapshot of(const zqb::Document &s) {
        Snapshot p;
        p.document = zqb::hasDocument(s);
        p.docLoaded = s.docLoaded;
        p.crLfLineEnds = s.crLfLineEnds;
        p.changed = s.changed;
        p.text = s.docText.str();
        p.highBytes = s.highBytes.offsets();
        p.emptyTags = s.emptyTags.offsets();
        p.levelTable.assign(s.levelTable, s.levelTable + zqb::kLevelCount);
        p.depth = s.depth;
        p.valueStart = s.valueStart;
        p.valueEnd = s.valueEnd;
        p.staleEntry = s.staleEntry;
        p.fileName = s.fileName;
        return p;
    }
    static Snapshot of(zqb_doc *doc) {
        Snapshot p = of(doc->document);
        p.throughInterface = true;
        if (!p.document) p.fileName.clear();
        const char *text = nullptr;
        size_t length = 0;
        p.hostText = zqb_doc_text(doc, &text, &length) == ZQB_OK ? std::string(text, length) : "<no text>";
        p.level = zqb_select_level(doc);
        return p;
    }
    // The state a failed load leaves: no document and no text; the flat
    // exports' state cleared (an empty text), fileName as before.
    static Snapshot noDocument(const Snapshot &before) {
        Snapshot p;
        p.throughInterface = before.throughInterface;
        p.docLoaded = !p.throughInterface;
        p.levelTable.assign(zqb::kLevelCount, zqb::LevelEntry());
        p.staleEntry = -1;
        p.fileName = p.throughInterface ? "" : before.fileName;
        p.hostText = p.throughInterface ? "<no text>" : "";
        return p;
    }
    bool operator==(const Snapshot &o) const {
        const bool text = document == o.document && docLoaded == o.docLoaded && this->text == o.text &&
                          highBytes == o.highBytes && emptyTags == o.emptyTags && hostText == o.hostText &&
                          level == o.level && throughInterface == o.throughInterface;
        if (!document && throughInterface) return text;
        return text && changed == o.changed && crLfLineEnds == o.crLfLineEnds && levelTable == o.levelTable &&
               depth == o.depth && valueStart == o.valueStart && valueEnd == o.valueEnd &&
               staleEntry == o.staleEntry && fileName == o.fileName;
    }
};

std::ostream &operator<<(std::ostream &out, const Snapshot &p) {
    out << "document " << p.document << ", loaded " << p.docLoaded << ", changed " << p.changed << ", depth " << p.depth << ", value "
        << p.valueStart << "-" << p.valueEnd << ", stale " << p.staleEntry << ", fileName " << p.fileName
        << ", level " << p.level << ", entries";
    for (const zqb::LevelEntry &e : p.levelTable)
        if (e.populated())
            out << " {" << e.openStart << "," << e.nameEnd << "," << e.childOrdinal << "," << e.closeStart << ","
                << e.closeEnd << "}";
    return out << ", text " << p.text.size() << " bytes, " << p.emptyTags.size() << " empty tags, host text "
               << p.hostText.size() << " bytes";
}

// The selections a document has recorded for the next searches.
struct RecordedSelections {
    uint32_t recorded = 0;
    std::vector<std::string> records;

    static RecordedSelections of(const zqb::Document &d) {
        RecordedSelections r;
        r.recorded = d.nextGroupCache.recorded;
        for (const zqb::NextGroupCache::Record &x : d.nextGroupCache.atLevel)
            r.records.push_back(x.name + " " + std::to_string(x.parent.openStart) + " " +
                                std::to_string(x.parent.nameEnd) + " " + std::to_string(x.parent.childOrdinal) + " " +
                                std::to_string(x.matchPos) + " " + std::to_string(x.resumeAt));
        return r;
    }
    // After a failure only records that stood before may stand: none the
    // failed call made, whose search may have been of a text taken back.
    bool within(const RecordedSelections &before) const {
        for (int level = 0; level <= zqb::kMaxLevel; ++level)
            if ((recorded >> level & 1) &&
                (!(before.recorded >> level & 1) || records[size_t(level)] != before.records[size_t(level)]))
                return false;
        return true;
    }
};

// What a call gave back: its flag, status or number, and the text it
// returned, if any (valid until the next call). Made without allocating, so
// every allocation counted is the library's.
struct Outcome {
    long code = 0;
    const char *text = nullptr;
    std::size_t length = 0;
};

struct Step {
    // load: a call that reads or makes a document anew, whose failure leaves
    // none; start: a flat call that makes one in the no-document state,
    // whose failure leaves that state as it was; cipher: a call on a cipher
    // object, which leaves the document and its message alone.
    enum Kind { edit, load, start, cipher };
    std::string what;
    std::function<Outcome()> call;
    Kind kind = edit;
    // Takes what a later step needs from the outcome of a call that succeeded.
    std::function<void(const Outcome &)> keep;
};

// The outcome as a text to compare between runs.
std::string result(const Outcome &o) {
    return std::to_string(o.code) + (o.text ? " " + std::string(o.text, o.length) : std::string());
}

class OutOfMemoryTest : public LibraryTest {
protected:
    std::vector<Step> steps;

    void add(std::string what, std::function<Outcome()> call, Step::Kind kind = Step::edit,
             std::function<void(const Outcome &)> keep = nullptr) {
        steps.push_back({std::move(what), std::move(call), kind, std::move(keep)});
    }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const fs::directory_entry &e : fs::directory_iterator(path(""))) names.insert(e.path().filename().string());
        return names;
    }
    std::vector<std::string> contents() const {
        std::vector<std::string> all;
        for (const std::string &name : files()) all.push_back(name + ":" + readBytes(path(name)));
        return all;
    }
    void clearFolder() {
        for (const fs::directory_entry &e : fs::directory_iterator(path(""))) fs::remove_all(e.path());
    }

    // Runs the steps once without a failure, then once for every allocation
    // they make, that one failing. prepare() starts a run afresh; failed is
    // the code of a call whose allocation failed; the functions read the
    // document the calls work on, its state and its message.
    void everyAllocationMayFail(const std::function<void()> &prepare, long failed,
                                const std::function<const zqb::Document &()> &document,
                                const std::function<Snapshot()> &snapshot, const std::function<std::string()> &message) {
        // The reference run: the results and the allocations of each call,
        // with the state read between the calls as the other runs read it
        // (reading it may allocate for the document).
        prepare();
        std::vector<std::string> expected;
        std::vector<long> allocations;
        long total = 0;
        for (const Step &step : steps) {
            snapshot();
            armAllocations(0);
            const Outcome o = step.call();
            allocations.push_back(disarmAllocations());
            total += allocations.back();
            ASSERT_NE(o.code, failed) << step.what << ": " << message();
            expected.push_back(result(o));
            if (step.keep) step.keep(o);
        }
        std::string counts;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (allocations[i]) counts += " " + steps[i].what + " " + std::to_string(allocations[i]) + ";";
        RecordProperty("allocation_points", static_cast<int>(total));
        std::printf("allocation points of the sequence: %ld (%zu calls);%s\n", total, steps.size(), counts.c_str());
        ASSERT_GT(total, 0);

        for (long failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE("allocation " + std::to_string(failAt));
            prepare();
            long before = 0;  // allocations of the calls already made
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const Step &step = steps[i];
                const Snapshot previous = snapshot();
                const RecordedSelections recordedBefore = RecordedSelections::of(document());
                const std::vector<std::string> filesBefore = contents();
                const bool toFail = before < failAt;
                armAllocations(toFail ? failAt - before : 0);
                Outcome o = step.call();
                const long made = disarmAllocations();
                before += allocations[i];
                if (!allocationFailed()) {
                    ASSERT_EQ(result(o), expected[i]) << step.what;
                    // Up to the failure every call allocates as in the
                    // reference run, so each allocation is the one counted.
                    if (toFail) ASSERT_EQ(made, allocations[i]) << step.what;
                    if (step.keep) step.keep(o);
                    continue;
                }
                SCOPED_TRACE(step.what);
                EXPECT_EQ(o.code, failed);
                EXPECT_EQ(o.text, nullptr);
                if (step.kind != Step::cipher) EXPECT_EQ(message(), "Out of memory");
                EXPECT_EQ(snapshot(), step.kind == Step::load ? Snapshot::noDocument(previous) : previous);
                EXPECT_TRUE(RecordedSelections::of(document()).within(recordedBefore));
                EXPECT_EQ(contents(), filesBefore);
                if (::testing::Test::HasFailure()) return;
                // The same call made again gives what it gave without a
                // failure, and so does the rest of the sequence.
                o = step.call();
                ASSERT_EQ(result(o), expected[i]) << step.what << " made again";
                if (step.keep) step.keep(o);
            }
        }
    }
};

TEST_F(OutOfMemoryTest, EveryAllocationOfAReadEditSaveSequenceMayFail) {
    const std::string source = path("settings.xml"), target = path("target.xml"), fresh = path("fresh.xml");
    char buffer[256] = {};
    std::string token, streamed;
    auto flag = [](long f) { return Outcome{f}; };
    auto text = [](const char *t) { return t ? Outcome{1, t, countOf(t)} : Outcome{0}; };

    add("readFile", [&] { return flag(ZQB_readFile(source.c_str(), "cfg")); }, Step::load);
    add("getFrstGroup deepLevelOne", [&] { return flag(ZQB_getFrstGroup("deepLevelOne", 1)); });
    add("getFrstGroup deepLevelTwo", [&] { return flag(ZQB_getFrstGroup("deepLevelTwo", 2)); });
    add("getFrstGroup levelThreeOfTheDeepPath", [&] { return flag(ZQB_getFrstGroup("levelThreeOfTheDeepPath", 3)); });
    add("getFrstGroup levelFourOfTheDeepPath", [&] { return flag(ZQB_getFrstGroup("levelFourOfTheDeepPath", 4)); });
    add("getFrstGroup siblingAtLevelThreeWithALongName",
        [&] { return flag(ZQB_getFrstGroup("siblingAtLevelThreeWithALongName", 3)); });
    add("getFrstGroup serverConnection", [&] { return flag(ZQB_getFrstGroup("serverConnection", 1)); });
    // A section's text is copied to be read: that allocates.
    add("getAttribute motd (a CDATA section)", [&] { return flag(ZQB_getAttribute("motd", buffer)); });
    add("getAttribute port", [&] { return flag(ZQB_getAttribute("port", buffer)); });
    add("putAttribute port (longer)", [&] { return flag(ZQB_putAttribute("port", "8080")); });
    add("putAttribute name (same length)", [&] { return flag(ZQB_putAttribute("name", "mine")); });
    add("getFrstGroup host", [&] { return flag(ZQB_getFrstGroup("host", 2)); });
    add("putGroup host", [&] { return flag(ZQB_putGroup("host", "example.com & <co>")); });
    add("deProfundis", [&] { return flag(ZQB_deProfundis()); });
    add("getNextGroup serverConnection", [&] { return flag(ZQB_getNextGroup("serverConnection", 1)); });
    add("getLastGroup serverConnection", [&] { return flag(ZQB_getLastGroup("serverConnection", 1)); });
    add("newGroup extraSettingsGroup", [&] { return flag(ZQB_newGroup("extraSettingsGroup")); });
    add("newAttribute id", [&] { return flag(ZQB_newAttribute("id")); });
    add("newAttPutVal id (exists)", [&] { return flag(ZQB_newAttPutVal("id", "7")); });
    add("newAttPutVal kindOfConnection (new)",
        [&] { return flag(ZQB_newAttPutVal("kindOfConnection", "a value of some length")); });
    add("newGrpPutVal childWithAValue", [&] { return flag(ZQB_newGrpPutVal("childWithAValue", "<v> and more text")); });
    add("deProfundis", [&] { return flag(ZQB_deProfundis()); });
    add("pokeNewGrpPutVal leafWithAValue", [&] { return flag(ZQB_pokeNewGrpPutVal("leafWithAValue", "1")); });
    add("newComment", [&] { return flag(ZQB_newComment("edited by the test")); });
    add("XMLteaEncrypt", [&] { return text(XMLteaEncrypt("a secret")); }, Step::edit,
        [&](const Outcome &o) { token.assign(o.text, o.length); });
    add("newAttPutVal secret (token)", [&] { return flag(ZQB_newAttPutVal("secret", token.c_str())); });
    add("getAttribute secret", [&] { return flag(ZQB_getAttribute("secret", buffer)); });
    add("XMLteaDecrypt", [&] { return text(XMLteaDecrypt(buffer)); });
    add("delAttribute kindOfConnection", [&] { return flag(ZQB_delAttribute("kindOfConnection")); });
    add("getFrstGroup serverConnection", [&] { return flag(ZQB_getFrstGroup("serverConnection", 1)); });
    add("getFrstGroup documentRootPath", [&] { return flag(ZQB_getFrstGroup("documentRootPath", 2)); });
    add("delComment documentRootPath", [&] { return flag(ZQB_delComment("documentRootPath")); });
    add("delGroup documentRootPath", [&] { return flag(ZQB_delGroup("documentRootPath")); });
    add("getFrstGroup emptyPlaceholderGroupOfALongName", [&] { return flag(ZQB_getFrstGroup("emptyPlaceholderGroupOfALongName", 1)); });
    add("delGroup emptyPlaceholderGroupOfALongName", [&] { return flag(ZQB_delGroup("emptyPlaceholderGroupOfALongName")); });
    add("getStream", [&] { return text(ZQB_getStream()); }, Step::edit,
        [&](const Outcome &o) { streamed.assign(o.text, o.length); });
    add("writeFile target", [&] { return flag(ZQB_writeFile(target.c_str())); });
    add("writeFile last file read", [&] { return flag(ZQB_writeFile("")); });
    add("readFile over a document", [&] { return flag(ZQB_readFile(target.c_str(), "cfg")); }, Step::load);
    add("getFrstGroup user", [&] { return flag(ZQB_getFrstGroup("user", 1)); });
    add("reset", [&] { return flag(ZQB_reset()); });
    add("newFile", [&] { return flag(ZQB_newFile("fresh")); }, Step::start);
    add("newGrpPutVal groupOfTheNewFile", [&] { return flag(ZQB_newGrpPutVal("groupOfTheNewFile", "1")); });
    add("writeFile fresh", [&] { return flag(ZQB_writeFile(fresh.c_str())); });
    add("reset", [&] { return flag(ZQB_reset()); });
    add("newStream", [&] { return flag(ZQB_newStream(streamed.c_str(), 0)); }, Step::start);
    add("getStream", [&] { return text(ZQB_getStream()); });

    everyAllocationMayFail(
        [&] {
            zqb::resetFlatState();
            clearFolder();
            writeTemp("settings.xml", kSource);
            writeTemp("target.xml", kOldTarget);
            token.clear();
            streamed.clear();
        },
        0, []() -> const zqb::Document & { return zqb::flatDocument(); },
        [] { return Snapshot::of(zqb::flatDocument()); }, [] { return lastError(); });
}

// Documents of XML's rules and of the flat rules, both keeping every byte.
class OutOfMemoryByRulesTest : public OutOfMemoryTest, public ::testing::WithParamInterface<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Rules, OutOfMemoryByRulesTest, ::testing::Values(0u, unsigned(ZQB_DOC_FLAT_RULES)),
                         [](const ::testing::TestParamInfo<unsigned> &info) {
                             return info.param == 0 ? std::string("XmlRules") : std::string("FlatRules");
                         });

TEST_P(OutOfMemoryByRulesTest, EveryAllocationOfTheSequenceThroughTheNewInterfaceMayFail) {
    const std::string source = path("settings.xml"), target = path("target.xml"), fresh = path("fresh.xml");
    const std::string longValue = std::string(300, 'x') + " & <" + std::string(5000, 'y') + "\">";
    zqb_doc *doc = nullptr;
    zqb_cipher *cipher = nullptr;
    std::string token;
    auto status = [](zqb_status s) { return Outcome{s}; };
    // The status, and the text when there is one.
    auto withText = [](zqb_status s, const char *t, size_t n) { return s == ZQB_OK ? Outcome{s, t, n} : Outcome{s}; };
    auto get = [&](const char *name) {
        const char *v = nullptr;
        size_t n = 0;
        const zqb_status s = zqb_get(doc, name, &v, &n);
        return withText(s, v, n);
    };
    auto put = [&](const char *name, const char *value) { return status(zqb_put(doc, name, value, ZQB_NUL_TERMINATED)); };

    add("load_file", [&] { return status(zqb_doc_load_file(doc, source.c_str(), "cfg")); }, Step::load);
    add("select_first deepLevelOne", [&] { return status(zqb_select_first(doc, "deepLevelOne", 1)); });
    add("select_first deepLevelTwo", [&] { return status(zqb_select_first(doc, "deepLevelTwo", 2)); });
    add("select_first levelThreeOfTheDeepPath",
        [&] { return status(zqb_select_first(doc, "levelThreeOfTheDeepPath", 3)); });
    add("select_first levelFourOfTheDeepPath", [&] { return status(zqb_select_first(doc, "levelFourOfTheDeepPath", 4)); });
    add("put a (long, in an empty tag)", [&] { return put("a", longValue.c_str()); });
    add("get a", [&] { return get("a"); });
    add("select_first siblingAtLevelThreeWithALongName",
        [&] { return status(zqb_select_first(doc, "siblingAtLevelThreeWithALongName", 3)); });
    add("insert_group_value into the empty tag",
        [&] { return status(zqb_insert_group_value(doc, "childOfTheEmptyTag", "v", 1, 0)); });
    add("select_first serverConnection", [&] { return status(zqb_select_first(doc, "serverConnection", 1)); });
    add("get port", [&] { return get("port"); });
    add("put port (longer, in an empty tag)", [&] { return put("port", "8080"); });
    add("put name (same length)", [&] { return put("name", "mine"); });
    add("select_next serverConnection", [&] { return status(zqb_select_next(doc, "serverConnection", 1)); });
    add("select_first host", [&] { return status(zqb_select_first(doc, "host", 2)); });
    add("put host (long)", [&] { return put("host", longValue.c_str()); });
    add("get host", [&] { return get("host"); });
    add("select_up", [&] { return Outcome{zqb_select_up(doc)}; });
    add("select_first alias", [&] { return status(zqb_select_first(doc, "alias", 2)); });
    add("insert_attribute id", [&] { return status(zqb_insert_attribute(doc, "id")); });
    add("put id", [&] { return put("id", "7"); });
    add("set_attribute note (new, long)",
        [&] { return status(zqb_set_attribute(doc, "note", longValue.data(), longValue.size())); });
    add("insert_comment", [&] { return status(zqb_insert_comment(doc, "edited by the test", ZQB_NUL_TERMINATED)); });
    add("encrypt", [&] {
        const char *t = nullptr;
        size_t n = 0;
        const zqb_status s = zqb_encrypt(cipher, "a secret", ZQB_NUL_TERMINATED, 1, &t, &n);
        return withText(s, t, n);
    }, Step::cipher, [&](const Outcome &o) { token.assign(o.text, o.length); });
    add("set_attribute secret (token)",
        [&] { return status(zqb_set_attribute(doc, "secret", token.data(), token.size())); });
    add("get secret", [&] { return get("secret"); });
    add("decrypt", [&] {
        const char *t = nullptr;
        size_t n = 0;
        const zqb_status s = zqb_decrypt(cipher, token.data(), token.size(), &t, &n);
        return withText(s, t, n);
    }, Step::cipher);
    add("delete_attribute kind", [&] { return status(zqb_delete_attribute(doc, "kind")); });
    add("select_last serverConnection", [&] { return status(zqb_select_last(doc, "serverConnection", 1)); });
    add("insert_group", [&] { return status(zqb_insert_group(doc, "extraSettingsGroup")); });
    add("insert_group_value (selected, long)", [&] {
        return status(zqb_insert_group_value(doc, "childWithAValue", longValue.data(), longValue.size(), 1));
    });
    add("select_first alias", [&] { return status(zqb_select_first(doc, "alias", 2)); });
    add("delete_comment alias", [&] { return status(zqb_delete_comment(doc, "alias")); });
    add("delete_group alias", [&] { return status(zqb_delete_group(doc, "alias")); });
    add("select_first user", [&] { return status(zqb_select_first(doc, "user", 1)); });
    add("get name", [&] { return get("name"); });
    add("text", [&] {
        const char *t = nullptr;
        size_t n = 0;
        const zqb_status s = zqb_doc_text(doc, &t, &n);
        return withText(s, t, n);
    });
    add("save target", [&] { return status(zqb_doc_save(doc, target.c_str())); });
    add("save the file read", [&] { return status(zqb_doc_save(doc, nullptr)); });
    add("load_text", [&] { return status(zqb_doc_load_text(doc, kExactSource.data(), kExactSource.size(), nullptr)); },
        Step::load);
    add("select_first user", [&] { return status(zqb_select_first(doc, "user", 1)); });
    add("set_attribute nickname (new, long, the first change)",
        [&] { return status(zqb_set_attribute(doc, "nickname", longValue.data(), longValue.size())); });
    add("put name (longer)", [&] { return put("name", "annabel"); });
    add("save fresh", [&] { return status(zqb_doc_save(doc, fresh.c_str())); });
    add("create", [&] { return status(zqb_doc_create(doc, "fresh")); }, Step::load);
    add("insert_group_value into the new root", [&] { return status(zqb_insert_group_value(doc, "group", "1", 1, 0)); });
    add("save fresh (new root)", [&] { return status(zqb_doc_save(doc, fresh.c_str())); });
    add("create_from_element", [&] {
        return status(zqb_doc_create_from_element(doc, kElement.data(), kElement.size()));
    }, Step::load);
    add("select_first b", [&] { return status(zqb_select_first(doc, "b", 1)); });
    add("put x (in an empty tag)", [&] { return put("x", "3"); });
    add("save fresh (from the element)", [&] { return status(zqb_doc_save(doc, fresh.c_str())); });

    everyAllocationMayFail(
        [&] {
            zqb_doc_free(doc);
            zqb_cipher_free(cipher);
            doc = zqb_doc_new(GetParam());
            cipher = zqb_cipher_new(nullptr);
            clearFolder();
            writeTemp("settings.xml", kExactSource);
            writeTemp("target.xml", kOldTarget);
            token.clear();
        },
        ZQB_ERR_MEMORY, [&]() -> const zqb::Document & { return doc->document; }, [&] { return Snapshot::of(doc); },
        [&] { return std::string(zqb_doc_error(doc)); });
    zqb_doc_free(doc);
    zqb_cipher_free(cipher);
}

}  // namespace
