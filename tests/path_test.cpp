// Paths through the new interface: what they select and read, their errors,
// and how matches live with edits. The comparison with an XPath engine on
// generated documents is tests/tools/paths_vs_lxml.py.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zqb.h"

namespace {

using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;

// Returns an owning handle that frees the document at the end of the test. A failed load is
// reported with the library's message but does not stop the test, as a function that returns a
// value can't use ASSERT.
Doc loaded(const std::string &text) {
    Doc doc(zqb_doc_new(0), zqb_doc_free);
    EXPECT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), nullptr), ZQB_OK) << zqb_doc_error(doc.get());
    return doc;
}

// Takes any getter that hands back a pointer and a length. The value is copied into a string at
// once, so later calls on the document can't disturb it. A failure comes back as the message in
// angle brackets, which makes a failed comparison show the reason.
std::string read(zqb_status(ZQB_CALL *call)(zqb_doc *, const char **, size_t *), zqb_doc *doc) {
    const char *value = nullptr;
    size_t length = 0;
    if (call(doc, &value, &length) != ZQB_OK) return "<" + std::string(zqb_doc_error(doc)) + ">";
    return std::string(value, length);
}

std::string id(zqb_doc *doc) {
    const char *value = nullptr;
    size_t length = 0;
    // A group without an id gives "-", so it still takes its place in a joined list.
    return zqb_get(doc, "id", &value, &length) == ZQB_OK ? std::string(value, length) : "-";
}

// The ids of every match, joined by ' ', or the status and message.
std::string matches(zqb_doc *doc, const std::string &path) {
    size_t count = 0;
    // Asking for the count makes the search find every match, and the indexes below count from 0.
    // The last match is left selected, which some tests rely on; when the path fails, the text
    // begins with the number of the status.
    const zqb_status status = zqb_select_path(doc, path.data(), path.size(), &count);
    if (status != ZQB_OK) return std::to_string(status) + " " + zqb_doc_error(doc);
    std::string ids;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(zqb_select_match(doc, i), ZQB_OK);
        ids += (i ? " " : "") + id(doc);
    }
    return ids;
}

// The user inside the comment must never be selected. Users 4 and 5 sit one level deeper than the
// others, 5 has its role in single quotes, and the name of 6 is written with references: &#99; is
// c and &amp; is &, so it reads c&d.
const char *const kUsers =
    "<?xml version=\"1.0\"?>\n"
    "<config id=\"0\">\n"
    "  <user id=\"1\" name=\"ann\" role=\"admin\"><team>ops</team></user>\n"
    "  <user id=\"2\" name=\"bob\" role=\"dev\"><team>web</team><team>ops</team></user>\n"
    "  <!-- <user id=\"x\" name=\"old\"/> -->\n"
    "  <group id=\"3\"><user id=\"4\" role=\"admin\"/><user id=\"5\" role='admin'/></group>\n"
    "  <user id=\"6\" name=\"&#99;&amp;d\" role=\"admin\"/>\n"
    "  <x:item id=\"7\" xmlns:x=\"urn:x\"/>\n"
    "</config>\n";

// Matches come in document order whatever their depth: config//user puts 4 and 5, inside the
// group, between 2 and 6. When a step finds nothing, the message gives the path up to that step,
// so config/nope/user reports config/nope.
TEST(PathTest, StepsAndPredicatesSelectAsXPathDoes) {
    const Doc doc = loaded(kUsers);
    // Predicates apply from left to right, each to what the one before it left. [@role='admin'][2]
    // keeps 1 and 6 and then takes 6, while [2][@role='admin'] takes user 2, a dev, and ends with
    // nothing. Positions and last() count within one parent, also behind '//': the last admin is 5
    // in the group and 6 in config, hence "5 6".
    const struct {
        const char *path;
        const char *ids;
    } cases[] = {
        {"config", "0"},
        {"/config", "0"},
        {"config/user", "1 2 6"},
        {"config//user", "1 2 4 5 6"},
        {"//user", "1 2 4 5 6"},
        {"//config", "0"},
        {"config/user[2]", "2"},
        {"config/user[last()]", "6"},
        {"config//user[1]", "1 4"},  // the first user of each parent
        {"config/user[@role='admin']", "1 6"},
        {"config/user[@role='admin'][2]", "6"},
        {"config/user[2][@role='admin']", "1 No group config/user[2][@role='admin']"},
        {"config//user[@role=\"admin\"][last()]", "5 6"},
        {"config/user[ team = 'ops' ]", "1 2"},  // any child team with that text
        {"config/user[team='ops'][team='web']", "2"},
        {"config/user[@name='c&d']", "6"},  // references decoded before the comparison
        {"config/x:item", "7"},
        {"config/user[@name='old']", "1 No group config/user[@name='old']"},
        {"config/group/user[@role='admin']", "4 5"},
        {"config/nope/user", "1 No group config/nope"},
        {"other/user", "1 No root group other"},
    };
    // "1 ..." is ZQB_ERR_NOT_FOUND with its message.
    for (const auto &c : cases) EXPECT_EQ(matches(doc.get(), c.path), c.ids) << c.path;
}

TEST(PathTest, AGroupsOwnPathNamesItAlone) {
    const Doc doc = loaded(kUsers);
    // The own path gives each step below the root its position among the siblings of the same
    // name, even when there is just one, as in x:item[1]; the root has none. The last admin is the
    // third user child of config, so a path with a predicate comes back as config/user[3].
    for (const auto &[path, own] : std::vector<std::pair<std::string, std::string>>{
             {"config", "config"},
             {"config/user[2]/team[2]", "config/user[2]/team[2]"},
             {"config/user[@role='admin'][last()]", "config/user[3]"},
             {"config//user[@id='5']", "config/group[1]/user[2]"},
             {"config/x:item", "config/x:item[1]"}}) {
        // With null for the count the call just selects the first match.
        ASSERT_EQ(zqb_select_path(doc.get(), path.data(), path.size(), nullptr), ZQB_OK) << path;
        EXPECT_EQ(read(zqb_group_path, doc.get()), own) << path;
    }
}

TEST(PathTest, APathInsideAGroupStartsAtItsChildren) {
    const Doc doc = loaded(kUsers);
    ASSERT_EQ(zqb_select_path(doc.get(), "config/group", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // Does what matches() does, but starts at the group selected at the given level. The root is
    // level 1, so after config/group level 2 is the group itself.
    const auto inside = [&](int level, const std::string &path) {
        size_t count = 0;
        const zqb_status status = zqb_select_path_from(doc.get(), level, path.data(), path.size(), &count);
        if (status != ZQB_OK) return std::to_string(status) + " " + zqb_doc_error(doc.get());
        std::string ids;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(zqb_select_match(doc.get(), i), ZQB_OK);
            ids += (i ? " " : "") + id(doc.get());
        }
        return ids;
    };
    EXPECT_EQ(inside(2, "user[last()]"), "5");
    EXPECT_EQ(inside(2, "user"), "4 5");
    // The group the path started in is selected again for each match.
    ASSERT_EQ(zqb_select_path(doc.get(), "config/group", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // An attribute step alone refers to the starting group, which is then the single match, so its
    // own id comes back.
    EXPECT_EQ(inside(2, "@id"), "3");
    EXPECT_EQ(inside(1, "//user[@role='admin']"), "1 4 5 6");
    EXPECT_EQ(inside(1, "user/team"), "- - -");  // three teams, without ids
    // Status 2 stands for a wrong argument and 1 for nothing found. A level counts as wrong when
    // it lies below 1 or deeper than the current selection.
    EXPECT_EQ(inside(1, "/config"), "2 Path /config: a path inside a group begins with a name or '//', not '/'");
    EXPECT_EQ(inside(5, "user"), "2 No group is selected at level 5");
    EXPECT_EQ(inside(0, "user"), "2 No group is selected at level 0");
    EXPECT_EQ(inside(1, "nope"), "1 No group nope");
    // Only the first asked for, then the rest, with another group selected meanwhile.
    ASSERT_EQ(zqb_select_path(doc.get(), "config/group", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    ASSERT_EQ(zqb_select_path_from(doc.get(), 2, "user", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // Replaces the group at level 2 with the first user of config. The next match must still be
    // looked up in the group the path started from: it is user 5, and a search from the new
    // selection could not find it.
    ASSERT_EQ(zqb_select_first(doc.get(), "user", 1), ZQB_OK);
    ASSERT_EQ(zqb_select_match(doc.get(), 1), ZQB_OK);
    EXPECT_EQ(id(doc.get()), "5");
    EXPECT_EQ(read(zqb_group_path, doc.get()), "config/group[1]/user[2]");
}

TEST(PathTest, GroupPathsOfMatchesAtAnyDepthComeInAnyOrder) {
    // The walk that names a group found at any depth goes on from the last
    // one: in document order, backwards and after an edit it must agree.
    const Doc doc = loaded("<r><a><b/><c><b/></c></a><b/><c><d><b/></d></c></r>");
    size_t count = 0;
    ASSERT_EQ(zqb_select_path(doc.get(), "r//b", ZQB_NUL_TERMINATED, &count), ZQB_OK);
    ASSERT_EQ(count, 4u);
    const char *const expected[] = {"r/a[1]/b[1]", "r/a[1]/c[1]/b[1]", "r/b[1]", "r/c[1]/d[1]/b[1]"};
    // Goes forward through all four, then back and forth, so a walk that could just continue from
    // its last place would give wrong paths. The order must end with 2, because the insertion
    // below goes into the match selected last.
    for (const size_t i : {0, 1, 2, 3, 1, 0, 3, 2}) {
        ASSERT_EQ(zqb_select_match(doc.get(), i), ZQB_OK);
        EXPECT_EQ(read(zqb_group_path, doc.get()), expected[i]) << i;
    }
    ASSERT_EQ(zqb_insert_group(doc.get(), "b"), ZQB_OK);  // inside the third b, now r/b[1]
    ASSERT_EQ(zqb_select_path(doc.get(), "r//b", ZQB_NUL_TERMINATED, &count), ZQB_OK);
    // The new b follows its parent in document order, so it is the fourth of now five matches, at
    // index 3.
    ASSERT_EQ(count, 5u);
    ASSERT_EQ(zqb_select_match(doc.get(), 3), ZQB_OK);
    EXPECT_EQ(read(zqb_group_path, doc.get()), "r/b[1]/b[1]");
    // The walk stopped inside r/b, which goes now.
    ASSERT_EQ(zqb_select_path(doc.get(), "r/b", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // Takes the nested b along with r/b, which leaves three matches; index 2 is then the b inside
    // d.
    ASSERT_EQ(zqb_delete_group(doc.get(), "b"), ZQB_OK);
    ASSERT_EQ(zqb_select_path(doc.get(), "r//b", ZQB_NUL_TERMINATED, &count), ZQB_OK);
    ASSERT_EQ(zqb_select_match(doc.get(), 2), ZQB_OK);
    EXPECT_EQ(read(zqb_group_path, doc.get()), "r/c[1]/d[1]/b[1]");
    // An edit in front of where the walk stopped moves what lies behind it.
    ASSERT_EQ(zqb_select_path(doc.get(), "r/a", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // Puts nine bytes, a space and k="1234", into the start tag of a, so every group behind that
    // tag moves by nine.
    ASSERT_EQ(zqb_set_attribute(doc.get(), "k", "1234", 4), ZQB_OK);
    // last() picks one b for each parent that has any. These are a, the c inside a, and d, so the
    // final match is the b in d.
    ASSERT_EQ(zqb_select_path(doc.get(), "r//b[last()]", ZQB_NUL_TERMINATED, &count), ZQB_OK);
    ASSERT_EQ(zqb_select_match(doc.get(), count - 1), ZQB_OK);
    EXPECT_EQ(read(zqb_group_path, doc.get()), "r/c[1]/d[1]/b[1]");
}

TEST(PathTest, StepsMatchedTellWhereTheSearchStopped) {
    const Doc doc = loaded(kUsers);
    for (const auto &[path, steps] : std::vector<std::pair<std::string, size_t>>{
             {"other/user", 0}, {"config/nope", 1}, {"config/group/nope/x", 2}, {"config/group/user", 3}}) {
        // The status is ignored on purpose: three of the four paths fail, and the steps matched
        // are to be known in either case. For config/group/nope/x the steps config and group were
        // found, which makes 2.
        zqb_select_path(doc.get(), path.data(), path.size(), nullptr);
        EXPECT_EQ(zqb_path_steps_matched(doc.get()), steps) << path;
    }
}

TEST(PathTest, TheLastStepNamesWhatIsRead) {
    const Doc doc = loaded(
        "<c>\n<motd>Hello &amp; <![CDATA[<b>]]></motd>\n<port>80<x/>90</port>\n"
        "<s name='a' port='1'><port>2</port></s>\n<raw>\n  <![CDATA[ <x> ]]>\n</raw>\n</c>\n");
    // A plain name selects the group and reads its text, "@" reads an attribute and "text()" the
    // text alone. The s group has a port both as attribute (1) and as child (2), which shows that
    // the two spellings are kept apart. For raw, the white space around the CDATA section is
    // dropped but the blanks inside it stay.
    const struct {
        const char *path;
        int target;
        const char *value;
    } cases[] = {
        {"c/s/@name", ZQB_PATH_VALUE, "a"},
        {"c/s/@port", ZQB_PATH_VALUE, "1"},  // the attribute before the child's text, as zqb_get
        {"c/s/port", ZQB_PATH_GROUP, "2"},
        {"c/s/port/text()", ZQB_PATH_TEXT, "2"},
        {"c/port", ZQB_PATH_GROUP, "90"},  // behind the last child
        {"c/raw", ZQB_PATH_GROUP, " <x> "},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(zqb_select_path(doc.get(), c.path, ZQB_NUL_TERMINATED, nullptr), ZQB_OK) << c.path;
        const char *name = nullptr;
        size_t length = 0;
        EXPECT_EQ(zqb_path_target(doc.get(), &name, &length), c.target) << c.path;
        EXPECT_EQ(read(zqb_get_target, doc.get()), c.value) << c.path;
    }
    ASSERT_EQ(zqb_select_path(doc.get(), "c/s/@port", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    const char *name = nullptr;
    size_t length = 0;
    zqb_path_target(doc.get(), &name, &length);
    // The reported name comes without the '@'.
    EXPECT_EQ(std::string(name, length), "port");
    // An attribute step adds no level: the selection is the s group, one below the root.
    EXPECT_EQ(zqb_select_level(doc.get()), 2);
}

TEST(PathTest, WrongPathsAreRefusedWithTheReason) {
    const Doc doc = loaded(kUsers);
    // Each message repeats the path as given and then names the first thing wrong with it. These
    // are errors of the path itself, so they are argument errors and not "not found", whatever the
    // document holds.
    const struct {
        const char *path;
        const char *message;
    } cases[] = {
        {"", "Path : it is empty"},
        {"config/", "Path config/: it ends with '/'"},
        {"@id", "Path @id: it begins with @: the first step names the root"},
        {"config/@id/user", "Path config/@id/user: @NAME can only be the last step"},
        {"config/user[0]", "Path config/user[0]: positions count from 1"},
        {"config/user[99999999999]", "Path config/user[99999999999]: a position over 2147483647"},
        {"config/user[@a]", "Path config/user[@a]: '=' is missing in [@a...]"},
        {"config/user[@a='x]", "Path config/user[@a='x]: the value has no closing '"},
        {"config/user[@a='x'", "Path config/user[@a='x': ']' is missing"},
        {"config/user]", "Path config/user]: unexpected ']'"},
        {"config/1user", "Path config/1user: 1user is not an XML name"},
        {"config//@id", "Path config//@id: '//' before @NAME"},
        {"config/text()/x", "Path config/text()/x: text() can only be the last step"},
    };
    // Checking and selecting must refuse the same paths, so a path that passes the check can't
    // fail for its form later.
    for (const auto &c : cases) {
        EXPECT_EQ(zqb_path_check(doc.get(), c.path, ZQB_NUL_TERMINATED), ZQB_ERR_ARGUMENT) << c.path;
        EXPECT_STREQ(zqb_doc_error(doc.get()), c.message);
        EXPECT_EQ(zqb_select_path(doc.get(), c.path, ZQB_NUL_TERMINATED, nullptr), ZQB_ERR_ARGUMENT) << c.path;
    }
    std::string deep = "config";
    // The root and 30 steps make 31, the deepest path accepted; one more step makes 32 and is
    // refused.
    for (int i = 0; i < 30; ++i) deep += "/a";
    EXPECT_EQ(zqb_path_check(doc.get(), deep.c_str(), ZQB_NUL_TERMINATED), ZQB_OK);
    deep += "/a";
    EXPECT_EQ(zqb_path_check(doc.get(), deep.c_str(), ZQB_NUL_TERMINATED), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_select_path(doc.get(), nullptr, 3, nullptr), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_select_path(nullptr, "config", ZQB_NUL_TERMINATED, nullptr), ZQB_ERR_ARGUMENT);
    // Checking a path needs no loaded text, whereas selecting with a well-formed one then fails
    // for want of a document.
    const Doc empty(zqb_doc_new(0), zqb_doc_free);
    EXPECT_EQ(zqb_path_check(empty.get(), "a/b[@c='d']", ZQB_NUL_TERMINATED), ZQB_OK);
    EXPECT_EQ(zqb_select_path(empty.get(), "a", ZQB_NUL_TERMINATED, nullptr), ZQB_ERR_NO_DOCUMENT);
}

TEST(PathTest, MatchesHoldUntilTheTextChanges) {
    const Doc doc = loaded(kUsers);
    size_t count = 0;
    ASSERT_EQ(zqb_select_path(doc.get(), "config//user", ZQB_NUL_TERMINATED, &count), ZQB_OK);
    ASSERT_EQ(count, 5u);
    // Five matches have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(zqb_select_match(doc.get(), 5), ZQB_ERR_NOT_FOUND);
    ASSERT_EQ(zqb_select_match(doc.get(), 3), ZQB_OK);
    EXPECT_EQ(id(doc.get()), "5");
    // From a match the level calls go on as from any selection.
    EXPECT_EQ(zqb_select_level(doc.get()), 2);
    ASSERT_EQ(zqb_select_path(doc.get(), "config/user", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // Moves the selection on by a level call. The matches of the path are kept apart from it, so
    // index 2 below still means the third user.
    ASSERT_EQ(zqb_select_next(doc.get(), "user", 1), ZQB_OK);
    EXPECT_EQ(id(doc.get()), "2");
    ASSERT_EQ(zqb_select_match(doc.get(), 2), ZQB_OK);  // the rest found now
    EXPECT_EQ(id(doc.get()), "6");
    ASSERT_EQ(zqb_select_match(doc.get(), 0), ZQB_OK);
    // Any change to the text makes the kept matches invalid. The next one is refused with a state
    // error, and the path must be selected again.
    ASSERT_EQ(zqb_put(doc.get(), "name", "anna", 4), ZQB_OK);
    EXPECT_EQ(zqb_select_match(doc.get(), 1), ZQB_ERR_STATE);
    // A deep selection of an earlier call goes when a path selects above it.
    ASSERT_EQ(zqb_select_path(doc.get(), "config/user[2]/team[2]", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    // The path names three levels; the shorter path below must cut the selection back to two and
    // not leave the team selected.
    EXPECT_EQ(zqb_select_level(doc.get()), 3);
    EXPECT_EQ(read(zqb_get_text, doc.get()), "ops");
    ASSERT_EQ(zqb_select_path(doc.get(), "config/group", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    EXPECT_EQ(zqb_select_level(doc.get()), 2);
    EXPECT_EQ(id(doc.get()), "3");
}

TEST(PathTest, EditsThroughAPathKeepEveryOtherByte) {
    // Mixes CR LF, single quotes and empty-element tags to show that none of them is rewritten.
    // The one difference expected is the inserted attribute, which gets double quotes.
    const std::string text = "<a>\r\n  <b k='1'/>\r\n  <b k='2'/>\r\n</a>";
    const Doc doc = loaded(text);
    ASSERT_EQ(zqb_select_path(doc.get(), "a/b[@k='2']", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    ASSERT_EQ(zqb_set_attribute(doc.get(), "v", "x", 1), ZQB_OK);
    EXPECT_EQ(read(zqb_doc_text, doc.get()), "<a>\r\n  <b k='1'/>\r\n  <b k='2' v=\"x\"/>\r\n</a>");
}

TEST(PathTest, AGroupFoundAtAnyDepthIsTheOneDeleted) {
    // Its ordinal counts the matches at any depth: deleting it must select
    // it again by that count, not as the ordinal-th child.
    const std::string text = "<a>\n<b id=\"1\"/>\n<c>\n<b id=\"2\"/>\n</c>\n<b id=\"3\"/>\n</a>\n";
    // Reaches the same group by a path and by the calls that search at any depth. It is the second
    // b in the document, while the second b child of a is the one with id 3, so taking the ordinal
    // for a child position would delete the wrong group.
    for (const bool byPath : {true, false}) {
        const Doc doc = loaded(text);
        if (byPath) {
            ASSERT_EQ(zqb_select_path(doc.get(), "a//b[@id='2']", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
        } else {
            ASSERT_EQ(zqb_select_first_any(doc.get(), "b", 1), ZQB_OK);
            ASSERT_EQ(zqb_select_next_any(doc.get(), "b", 1), ZQB_OK);
        }
        ASSERT_EQ(id(doc.get()), "2");
        // A path that finds nothing selects as it searches, then puts back
        // the selection and how it was found.
        ASSERT_EQ(zqb_select_path(doc.get(), "a/c/b/x", ZQB_NUL_TERMINATED, nullptr), ZQB_ERR_NOT_FOUND);
        ASSERT_EQ(id(doc.get()), "2");
        ASSERT_EQ(zqb_delete_group(doc.get(), "b"), ZQB_OK) << zqb_doc_error(doc.get());
        // The line of the deleted group goes with it, so no blank line stays inside c.
        EXPECT_EQ(read(zqb_doc_text, doc.get()), "<a>\n<b id=\"1\"/>\n<c>\n</c>\n<b id=\"3\"/>\n</a>\n") << byPath;
    }
}

TEST(PathTest, APathThatMatchesNothingLeavesTheSelection) {
    const Doc doc = loaded(kUsers);
    ASSERT_EQ(zqb_select_path(doc.get(), "config/user[2]/team", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    EXPECT_EQ(zqb_select_path(doc.get(), "config/group/user/nope", ZQB_NUL_TERMINATED, nullptr), ZQB_ERR_NOT_FOUND);
    EXPECT_EQ(zqb_select_level(doc.get()), 3);
    // The failed path got as far as level 3 itself, so the level alone would not prove anything.
    // The text of the first team of user 2 shows that the old selection is back.
    EXPECT_EQ(read(zqb_get_text, doc.get()), "web");
}

TEST(PathTest, AStartTagWithoutItsEndTagIsNoMatch) {
    // Found by the fuzz target: the second user has no end tag of its own.
    const Doc doc = loaded("<config>\n <user id=\"1\"/>\n <user id=\"2\"><</cfg></)user>\n <user id=\"3\"></user></config>\n");
    EXPECT_EQ(matches(doc.get(), "config/user"), "1 3");
    EXPECT_EQ(read(zqb_group_name, doc.get()), "user");
    EXPECT_EQ(matches(doc.get(), "config/user[2]"), "3");
    EXPECT_EQ(matches(doc.get(), "//user[last()]"), "3");
}

TEST(PathTest, TheFirstMatchAloneIsTheFirstOfAllMatches) {
    // Found by the fuzz target: in a text that is no well-formed document the
    // first r (its start tag holds another '<') spans the second, whose first
    // b is then the first match, though the first r finds a b of its own.
    const Doc doc = loaded("<r><r\n<r></r><r><b id=\"1\"\n//><b id=\"2\"/></r></r></r>");
    const std::string all = matches(doc.get(), "r/r/b");
    // Without a count the search may stop at its first find, which must be the same group that
    // heads the full list. The first id is cut from that list at the blank, or is the whole of it
    // when there is just one.
    ASSERT_EQ(zqb_select_path(doc.get(), "r/r/b", ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    EXPECT_EQ(id(doc.get()), all.substr(0, all.find(' ')));
    EXPECT_EQ(id(doc.get()), "1");
}

TEST(PathTest, GroupLineCountsEveryKindOfLineEnd) {
    const Doc doc = loaded("<a>\n<!-- one\r\ntwo\rthree -->\r\n<b/>\r<c>\n</c><d/></a>");
    for (const auto &[path, line] : std::vector<std::pair<std::string, size_t>>{
             {"a", 1}, {"a/b", 5}, {"a/c", 6}, {"a/d", 7}}) {
        ASSERT_EQ(zqb_select_path(doc.get(), path.data(), path.size(), nullptr), ZQB_OK) << path;
        size_t got = 0;
        ASSERT_EQ(zqb_group_line(doc.get(), &got), ZQB_OK);
        EXPECT_EQ(got, line) << path;
    }
}

}  // namespace
