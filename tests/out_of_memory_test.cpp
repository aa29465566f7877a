// Running out of memory changes nothing: a realistic read-edit-save sequence
// is run once to count its allocations, then again and again with each
// allocation in turn made to fail. The failing call must return 0 (null for
// a text) with "Out of memory" and leave the document, its selection and
// fileName exactly as they were before it (a load: no document, as for any
// failed load), the saved files as they were and no temporary file behind.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "support/allocation_failure.h"
#include "support/fixture.h"

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

const std::string kSource =
    "<?xml version=\"1.0\"?>\n"
    "<!-- settings -->\n"
    "<cfg version=\"2\">\n"
    "  <serverConnection name=\"main\" port=\"80\">\n"
    "    <host>example.org</host>\n"
    "    <!-- the line below -->\n"
    "    <documentRootPath>/srv</documentRootPath>\n"
    "  </serverConnection>\n"
    "  <serverConnection name=\"backup\" port=\"81\"><host>b.example.org</host></serverConnection>\n"
    "  <emptyPlaceholderGroup/>\n"
    "  <user name=\"ann\">caf\xC3\xA9</user>\n"
    "</cfg>\n";
const std::string kOldTarget = "<old>target</old>\n";

// What a call may change, as the tests compare it.
struct Snapshot {
    bool document = false;
    bool crLfLineEnds = false;
    std::string text;
    std::vector<int32_t> highBytes;
    std::vector<zqb::LevelEntry> levelTable;
    int32_t depth = 0, valueStart = 0, valueEnd = 0, staleEntry = 0;
    std::string fileName;

    static Snapshot take() {
        const zqb::Document &s = zqb::flatDocument();
        Snapshot p;
        p.document = zqb::hasDocument(zqb::flatDocument());
        p.crLfLineEnds = s.crLfLineEnds;
        p.text = s.docText.str();
        p.highBytes = s.highBytes.offsets();
        p.levelTable.assign(s.levelTable, s.levelTable + zqb::kLevelCount);
        p.depth = s.depth;
        p.valueStart = s.valueStart;
        p.valueEnd = s.valueEnd;
        p.staleEntry = s.staleEntry;
        p.fileName = s.fileName;
        return p;
    }
    // The state a failed load leaves: no document, fileName as before.
    static Snapshot noDocument(const std::string &fileName) {
        Snapshot p;
        p.levelTable.assign(zqb::kLevelCount, zqb::LevelEntry());
        p.staleEntry = -1;
        p.fileName = fileName;
        return p;
    }
    bool operator==(const Snapshot &o) const {
        // Without a document its text is no concern.
        return document == o.document && crLfLineEnds == o.crLfLineEnds && (!document || (text == o.text && highBytes == o.highBytes)) &&
               levelTable == o.levelTable && depth == o.depth && valueStart == o.valueStart &&
               valueEnd == o.valueEnd && staleEntry == o.staleEntry && fileName == o.fileName;
    }
};

std::ostream &operator<<(std::ostream &out, const Snapshot &p) {
    out << "document " << p.document << ", depth " << p.depth << ", value " << p.valueStart << "-" << p.valueEnd
        << ", stale " << p.staleEntry << ", fileName " << p.fileName << ", entries";
    for (const zqb::LevelEntry &e : p.levelTable)
        if (e.populated())
            out << " {" << e.openStart << "," << e.nameEnd << "," << e.childOrdinal << "," << e.closeStart << ","
                << e.closeEnd << "}";
    return out << ", text " << p.text.size() << " bytes";
}

// What a call gave back: its flag or number, or the text it returned.
struct Outcome {
    long flag = 0;
    const char *text = nullptr;
};

struct Step {
    enum Kind { edit, load, start };  // load: ZQB_readFile; start: ZQB_newFile, ZQB_newStream
    std::string what;
    std::function<Outcome()> call;
    Kind kind = edit;
    bool returnsText = false;
};

class OutOfMemoryTest : public LibraryTest {
protected:
    std::string source, target, fresh;
    char buffer[256] = {};
    std::string token, streamed;
    std::vector<Step> steps;

    static Outcome flag(long f) { return {f, nullptr}; }
    static Outcome text(const char *t) { return {t != nullptr, t}; }

    void SetUp() override {
        LibraryTest::SetUp();
        source = path("settings.xml");
        target = path("target.xml");
        fresh = path("fresh.xml");
        auto add = [this](std::string what, std::function<Outcome()> call, Step::Kind kind = Step::edit,
                          bool returnsText = false) { steps.push_back({std::move(what), std::move(call), kind, returnsText}); };
        add("readFile", [this] { return flag(ZQB_readFile(source.c_str(), "cfg")); }, Step::load);
        add("getFrstGroup serverConnection", [] { return flag(ZQB_getFrstGroup("serverConnection", 1)); });
        add("getAttribute port", [this] { return flag(ZQB_getAttribute("port", buffer)); });
        add("putAttribute port (longer)", [] { return flag(ZQB_putAttribute("port", "8080")); });
        add("putAttribute name (same length)", [] { return flag(ZQB_putAttribute("name", "mine")); });
        add("getFrstGroup host", [] { return flag(ZQB_getFrstGroup("host", 2)); });
        add("putGroup host", [] { return flag(ZQB_putGroup("host", "example.com & <co>")); });
        add("deProfundis", [] { return flag(ZQB_deProfundis()); });
        add("getNextGroup serverConnection", [] { return flag(ZQB_getNextGroup("serverConnection", 1)); });
        add("getLastGroup serverConnection", [] { return flag(ZQB_getLastGroup("serverConnection", 1)); });
        add("newGroup extraSettingsGroup", [] { return flag(ZQB_newGroup("extraSettingsGroup")); });
        add("newAttribute id", [] { return flag(ZQB_newAttribute("id")); });
        add("newAttPutVal id (exists)", [] { return flag(ZQB_newAttPutVal("id", "7")); });
        add("newAttPutVal kindOfConnection (new)", [] { return flag(ZQB_newAttPutVal("kindOfConnection", "a value of some length")); });
        add("newGrpPutVal childWithAValue", [] { return flag(ZQB_newGrpPutVal("childWithAValue", "<v> and more text")); });
        add("deProfundis", [] { return flag(ZQB_deProfundis()); });
        add("pokeNewGrpPutVal leafWithAValue", [] { return flag(ZQB_pokeNewGrpPutVal("leafWithAValue", "1")); });
        add("newComment", [] { return flag(ZQB_newComment("edited by the test")); });
        add("XMLteaEncrypt", [] { return text(XMLteaEncrypt("a secret")); }, Step::edit, true);
        add("newAttPutVal secret (token)", [this] { return flag(ZQB_newAttPutVal("secret", token.c_str())); });
        add("getAttribute secret", [this] { return flag(ZQB_getAttribute("secret", buffer)); });
        add("XMLteaDecrypt", [this] { return text(XMLteaDecrypt(buffer)); }, Step::edit, true);
        add("delAttribute kindOfConnection", [] { return flag(ZQB_delAttribute("kindOfConnection")); });
        add("getFrstGroup serverConnection", [] { return flag(ZQB_getFrstGroup("serverConnection", 1)); });
        add("getFrstGroup documentRootPath", [] { return flag(ZQB_getFrstGroup("documentRootPath", 2)); });
        add("delComment documentRootPath", [] { return flag(ZQB_delComment("documentRootPath")); });
        add("delGroup documentRootPath", [] { return flag(ZQB_delGroup("documentRootPath")); });
        add("getFrstGroup emptyPlaceholderGroup", [] { return flag(ZQB_getFrstGroup("emptyPlaceholderGroup", 1)); });
        add("delGroup emptyPlaceholderGroup", [] { return flag(ZQB_delGroup("emptyPlaceholderGroup")); });
        add("getStream", [] { return text(ZQB_getStream()); }, Step::edit, true);
        add("writeFile target", [this] { return flag(ZQB_writeFile(target.c_str())); });
        add("writeFile last file read", [] { return flag(ZQB_writeFile("")); });
        add("reset", [] { return flag(ZQB_reset()); });
        add("newFile", [] { return flag(ZQB_newFile("fresh")); }, Step::start);
        add("newGrpPutVal groupOfTheNewFile", [] { return flag(ZQB_newGrpPutVal("groupOfTheNewFile", "1")); });
        add("writeFile fresh", [this] { return flag(ZQB_writeFile(fresh.c_str())); });
        add("reset", [] { return flag(ZQB_reset()); });
        add("newStream", [this] { return flag(ZQB_newStream(streamed.c_str(), 0)); }, Step::start);
        add("getStream", [] { return text(ZQB_getStream()); }, Step::edit, true);
    }

    // Back to the start: the library's initial state and the original files only.
    void prepare() {
        zqb::resetFlatState();
        for (const fs::directory_entry &e : fs::directory_iterator(path(""))) fs::remove_all(e.path());
        writeTemp("settings.xml", kSource);
        writeTemp("target.xml", kOldTarget);
        token.clear();
        streamed.clear();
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

    // What the step gave back, as a text to compare between runs.
    static std::string result(const Step &step, const Outcome &o) {
        if (!step.returnsText) return std::to_string(o.flag);
        return o.text ? std::string(o.text, countOf(o.text)) : std::string("<null>");
    }

    void afterStep(const Step &step, const Outcome &o) {
        if (step.what == "XMLteaEncrypt") token = result(step, o);
        if (step.what == "getStream" && streamed.empty()) streamed = result(step, o);
    }
};

TEST_F(OutOfMemoryTest, EveryAllocationOfAReadEditSaveSequenceMayFail) {
    // The reference run: the results and the allocations of each call.
    prepare();
    std::vector<std::string> expected;
    std::vector<long> allocations;
    long total = 0;
    for (const Step &step : steps) {
        armAllocations(0);
        const Outcome o = step.call();
        allocations.push_back(disarmAllocations());
        total += allocations.back();
        expected.push_back(result(step, o));
        ASSERT_NE(expected.back(), step.returnsText ? "<null>" : "0") << step.what << ": " << lastError();
        afterStep(step, o);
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
            const Snapshot previous = Snapshot::take();
            const std::vector<std::string> filesBefore = contents();
            armAllocations(failAt - before);
            const Outcome o = step.call();
            disarmAllocations();
            if (!allocationFailed()) {
                ASSERT_EQ(result(step, o), expected[i]) << step.what;
                afterStep(step, o);
                before += allocations[i];
                continue;
            }
            SCOPED_TRACE(step.what);
            EXPECT_EQ(result(step, o), step.returnsText ? "<null>" : "0");
            EXPECT_EQ(lastError(), "Out of memory");
            const Snapshot now = Snapshot::take();
            if (step.kind == Step::load)
                EXPECT_EQ(now, Snapshot::noDocument(previous.fileName));
            else
                EXPECT_EQ(now, previous);
            EXPECT_EQ(contents(), filesBefore);
            break;
        }
    }
}

}  // namespace
