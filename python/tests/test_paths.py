"""Paths: the library's language (docs/paths.md) as the package takes it, and which groups a path names."""
import pytest

import zqb

USERS = (
    b"<config>\n  <users>\n"
    b'    <user name="ann" role="admin"/>\n'
    b'    <user name="bob" role="viewer"/>\n'
    b'    <user name="cy" role="admin"/>\n'
    b'    <user name="dan" role="admin"><role>x</role></user>\n'
    b"  </users>\n  <users>\n"
    b'    <user name="eve" role="viewer"/>\n'
    b"  </users>\n</config>\n"
)


LINKS = (
    b'<c>\n  <link href="http://a/b[1]" x:kind="a"/>\n  <link href="o\'k"/>\n'
    b"  <x:item>1</x:item>\n  <x:item>2</x:item>\n</c>\n"
)


@pytest.mark.parametrize(
    "path, names",
    [
        ("c/link[@href='http://a/b[1]']", ["http://a/b[1]"]),
        ('c/link[ @href = "o\'k" ]', ["o'k"]),
        ("/c/link[2]", ["o'k"]),
        ("c/link[last()]", ["o'k"]),
        ("c/link[@x:kind='a']", ["http://a/b[1]"]),
        ("c[@missing='']/link", []),
    ],
)
def test_quoted_values_blanks_and_prefixed_names(path, names):
    doc = zqb.loads(LINKS)
    assert [g["href"] for g in doc.find_all(path)] == names
    assert [g.text for g in doc.find_all("c/x:item")] == ["1", "2"]
    assert doc.get("c/x:item[last()]") == "2"


@pytest.mark.parametrize(
    "text, why",
    [
        ("", "Path : it is empty"),
        ("config/", "Path config/: it ends with '/'"),
        ("config///server", "Path config///server: a name is missing before '/'"),
        ("config/server[0]", "Path config/server[0]: positions count from 1"),
        ("config/server[x]", "Path config/server[x]: '=' is missing in [x...]"),
        ("config/server[1", "Path config/server[1: ']' is missing"),
        ("config/server[@a=b]", "Path config/server[@a=b]: a value in '...' or \"...\" is missing"),
        ("config/server[@a='b]", "Path config/server[@a='b]: the value has no closing '"),
        ("config/server[@='b']", "Path config/server[@='b']: a name is missing before '='"),
        ("config/ser ver", "Path config/ser ver: unexpected ' '"),
        ("config/server]", "Path config/server]: unexpected ']'"),
        ("config/1a", "Path config/1a: 1a is not an XML name"),
        ("@name", "Path @name: it begins with @: the first step names the root"),
        ("config/@a/b", "Path config/@a/b: @NAME can only be the last step"),
        ("config/text()/x", "Path config/text()/x: text() can only be the last step"),
    ],
)
def test_paths_off_the_grammar_are_refused_with_the_library_s_reason(text, why):
    doc = zqb.loads(USERS)
    for call in (lambda: doc.get(text), lambda: doc.find_all(text), lambda: text in doc,
                 lambda: doc.get(text, "name", default=None)):
        with pytest.raises(zqb.ArgumentError) as refused:
            call()
        assert str(refused.value) == why
        assert isinstance(refused.value, ValueError) and refused.value.code == zqb.Status.ARGUMENT


@pytest.mark.parametrize(
    "path, name",
    [
        ("config/users/user", "ann"),
        ("/config/users/user[2]", "bob"),
        ("config/users/user[last()]", "dan"),
        ("config/users/user[@name='cy']", "cy"),
        ("config/users/user[@role='admin'][2]", "cy"),
        ("config/users/user[@role='admin'][last()]", "dan"),
        ("config/users/user[@role='viewer']", "bob"),
        ("config/users[2]/user", "eve"),
        ("config/users/user[@name='eve']", "eve"),
        ("config/users[2]/user[@role='viewer'][1]", "eve"),
    ],
)
def test_a_path_names_the_first_group_its_steps_match(path, name):
    doc = zqb.loads(USERS)
    assert doc.get(path, "name") == name
    assert path in doc


@pytest.mark.parametrize(
    "path",
    [
        "config/users/user[5]",
        "config/users/user[@name='zed']",
        "config/users/user[2][@role='admin']",
        "config/users[3]/user",
        "config/groups/user",
        "settings/users/user",
    ],
)
def test_a_path_that_matches_nothing_is_not_found(path):
    doc = zqb.loads(USERS)
    assert path not in doc
    with pytest.raises(zqb.NotFoundError):
        doc.get(path, "name")
    assert doc.get(path, "name", default="none") == "none"


def test_the_first_step_is_the_root():
    doc = zqb.loads(USERS)
    assert doc.root == "config"
    for call in (lambda: doc.get("users/user", "name"), lambda: doc.find_all("users/user")):
        with pytest.raises(zqb.NotFoundError) as refused:
            call()
        assert str(refused.value) == "users/user: No root group users (its root is config)"
    assert doc.get("users/user", "name", default=None) is None
    # Predicates on the root, as on any step.
    assert doc.get("config[1]/users[2]/user", "name") == "eve"
    assert doc.get("config[@version='3']/users/user", "name", default=None) is None
    with pytest.raises(zqb.NotFoundError) as refused:
        doc.get("config[@version='3']/users/user")
    assert str(refused.value) == "config[@version='3']/users/user: No root group config[@version='3']"
    assert list(doc.find_all("config[2]/users")) == []


def test_the_root_of_a_file_is_found_behind_its_prolog(tmp_path):
    path = tmp_path / "a.xml"
    path.write_bytes(b'<?xml version="1.0"?>\n<!-- <fake> -->\n<!DOCTYPE r [<!ENTITY e "<no>">]>\n<r a="1"/>\n')
    assert zqb.load(path).root == "r"
    assert zqb.load(path).get("r", "a") == "1"


def test_where_the_first_match_does_not_go_on_the_next_one_is_tried():
    doc = zqb.loads(b"<config>\n  <server><name>a</name></server>\n  <server><port>2</port></server>\n</config>\n")
    assert doc.get("config/server/port") == "2"
    assert doc.find("config/server/port").path == "config/server[2]/port"


def test_a_step_names_children_only():
    doc = zqb.loads(b"<config><a><b>1</b></a><b>2</b><b>3</b></config>")
    assert doc.get("config/b") == "2"
    assert doc.get("config/b[2]") == "3"
    assert doc.get("config/a/b") == "1"
    assert [g.path for g in doc.find_all("config/b")] == ["config/b", "config/b[2]"]


def test_find_all_gives_every_match_in_document_order_with_paths_that_name_it_again():
    doc = zqb.loads(USERS)
    groups = list(doc.find_all("config/users/user"))
    assert [g["name"] for g in groups] == ["ann", "bob", "cy", "dan", "eve"]
    assert [g.path for g in groups] == [
        "config/users/user", "config/users/user[2]", "config/users/user[3]", "config/users/user[4]",
        "config/users[2]/user",
    ]
    assert [doc.find(g.path)["name"] for g in groups] == ["ann", "bob", "cy", "dan", "eve"]
    assert [g["name"] for g in doc.find_all("config/users/user[@role='admin']")] == ["ann", "cy", "dan"]
    assert [g["name"] for g in doc.find_all("config/users/user[1]")] == ["ann", "eve"]
    assert [g["name"] for g in doc.find_all("config/users/user[last()]")] == ["dan", "eve"]
    assert list(doc.find_all("config/users/user[@name='zed']")) == []


def test_a_group_finds_paths_inside_it():
    doc = zqb.loads(USERS)
    second = doc.find("config/users[2]")
    assert second.find("user").get("name") == "eve"
    assert [g["name"] for g in doc.find("config/users").find_all("user[@role='admin']")] == ["ann", "cy", "dan"]
    with pytest.raises(zqb.NotFoundError) as refused:
        second.find("user[2]")
    assert str(refused.value) == "config/users[2]/user[2]: No group user[2]"
    with pytest.raises(zqb.ArgumentError, match="begins with a child's name or '//'"):
        second.find("/config/users")


def test_a_group_finds_paths_at_any_depth_inside_it_and_only_there():
    doc = zqb.loads(NESTED)
    server = doc.find("config/server")
    assert [g["n"] for g in server.find_all("//port")] == ["2", "3", "4"]
    assert server.find("//port[2]")["n"] == "4"
    assert [g["n"] for g in doc.find("config/port[2]").find_all("//port")] == ["6"]
    assert [g["n"] for g in doc.find("config/server[2]").find_all("//port")] == ["7"]
    assert list(doc.find("config/port").find_all("//port")) == []
    assert server.find("group//port[last()]").path == "config/server/group/port[2]"


def test_a_group_and_what_it_finds_at_any_depth_are_read_in_turn():
    # Between the groups a "//" search inside a group found, the group itself
    # is read and written: each write goes to its own group.
    doc = zqb.loads(NESTED)
    for server in doc.find_all("config/server"):
        for port in server.find_all("//port"):
            server["last"] = port["n"]
            port["seen"] = server["last"]
    assert bytes(doc) == NESTED.replace(b"<server>\n", b'<server last="4">\n').replace(
        b"<server><team>", b'<server last="7"><team>').replace(b'n="2"', b'n="2" seen="2"').replace(
        b'n="3"', b'n="3" seen="3"').replace(b'n="4"', b'n="4" seen="4"').replace(b'n="7"', b'n="7" seen="7"')


def test_a_group_found_by_a_descendant_step_survives_edits_and_the_right_one_is_removed():
    doc = zqb.loads(NESTED)
    # A "//" step selects its group at a level of its own: a group found before is still found again.
    two = doc.find("config/server/port")
    assert (two["n"], doc.find("config//group/port[2]")["n"], two["n"]) == ("2", "4", "2")
    four = doc.find("config//port[@n='4']")
    six = list(doc.find_all("//port"))[5]
    assert (four.path, six.path) == ("config/server/group/port[2]", "config/port[2]/port")
    four["seen"] = "yes"
    doc.remove("config/server/group/port")            # the one in front of it
    doc.add("config/server/group", "port", "t", n="8")
    assert four.path == "config/server/group/port" and four["n"] == "4"
    four.remove()
    assert six["n"] == "6"
    six.remove()
    assert bytes(doc) == (
        b'<config>\n  <port n="1"/>\n  <server>\n    <port n="2"/>\n    <group>\n'
        b'      <port n="8">t</port>\n    </group>\n  </server>\n  <port n="5"></port>\n'
        b'  <server><team>ops</team><port n="7"/></server>\n</config>\n')


def test_an_iteration_over_descendants_survives_the_edits_of_its_groups():
    doc = zqb.loads(NESTED)
    seen = []
    for port in doc.find_all("config//port"):
        seen.append(port["n"])
        if port["n"] in ("2", "6"):
            port.remove()
        else:
            port.add("x")
            port["n"] += "!"
    assert seen == ["1", "2", "3", "4", "5", "6", "7"]
    assert [g["n"] for g in doc.find_all("config//port")] == ["1!", "3!", "4!", "5!", "7!"]
    assert len(list(doc.find_all("config//port/x"))) == 5


def test_an_attribute_predicate_tests_the_attribute_and_a_child_predicate_the_child_s_text():
    # dan has an attribute role="admin" and a child role "x".
    doc = zqb.loads(USERS)
    assert doc.get("config/users/user[@role='x']", "name", default=None) is None
    assert [g["name"] for g in doc.find_all("config/users/user[@role='admin']")] == ["ann", "cy", "dan"]
    assert [g["name"] for g in doc.find_all("config/users/user[role='x']")] == ["dan"]
    assert [g["name"] for g in doc.find_all("config/users/user[role='admin']")] == []
    assert doc.get("config/users/user[4]", "role") == "admin"


NESTED = (
    b'<config>\n  <port n="1"/>\n  <server>\n    <port n="2"/>\n    <group>\n      <port n="3"/>\n'
    b'      <port n="4"/>\n    </group>\n  </server>\n  <port n="5"><port n="6"/></port>\n'
    b"  <server><team>ops</team><port n=\"7\"/></server>\n</config>\n"
)


@pytest.mark.parametrize(
    "path, found",
    [
        ("config//port", ["1", "2", "3", "4", "5", "6", "7"]),
        ("//port", ["1", "2", "3", "4", "5", "6", "7"]),
        ("config/port", ["1", "5"]),
        ("config/server//port", ["2", "3", "4", "7"]),
        ("config//port[1]", ["1", "2", "3", "6", "7"]),
        ("config//port[last()]", ["2", "4", "5", "6", "7"]),
        ("config//group/port[2]", ["4"]),
        ("config//port//port", ["6"]),
        ("config/server[team='ops']//port", ["7"]),
        ("config//server[2]/port", ["7"]),
        ("config//port[@n='6']", ["6"]),
        ("//config", []),
    ],
)
def test_descendant_steps_give_every_match_once_in_document_order(path, found):
    doc = zqb.loads(NESTED)
    groups = list(doc.find_all(path))
    assert [g["n"] for g in groups if g.name == "port"] == found
    # Each group's path names it again, and it reads the same.
    assert [doc.find(g.path).get("n", default=None) for g in groups] == [g.get("n", default=None) for g in groups]
    if found:
        assert doc.get(path, "n") == found[0]


def test_a_leading_descendant_step_takes_the_root_too():
    doc = zqb.loads(NESTED)
    assert [g.path for g in doc.find_all("//config")] == ["config"]
    assert doc.find("//config//group").path == "config/server/group"


def test_a_last_step_at_name_or_text_names_a_value():
    doc = zqb.loads(b'<config>\n  <server port="1"><name>a</name></server>\n  <motd>hi</motd>\n</config>\n')
    assert doc.get("config/server/@port") == "1"
    assert doc.get("config/server/@name") == "a"  # the value as get reads it: else a child's text
    assert doc.get("config/motd/text()") == doc.get("config/motd") == "hi"
    assert doc.get("config/server/@missing", default="none") == "none"
    assert "config/server/@port" in doc and "config/server/@missing" not in doc
    doc.set("config/server/@port", None, "2")
    doc.set("config/motd/text()", None, "bye")
    doc.remove("config/server/@port")
    assert bytes(doc) == b'<config>\n  <server><name>a</name></server>\n  <motd>bye</motd>\n</config>\n'
    for call in (lambda: doc.get("config/server/@port", "port"), lambda: doc.find("config/server/@port"),
                 lambda: doc.find_all("config/motd/text()"), lambda: doc.add("config/motd/text()", "x"),
                 lambda: doc.remove("config/motd/text()")):
        with pytest.raises(zqb.ArgumentError):
            call()
    assert bytes(doc) == b'<config>\n  <server><name>a</name></server>\n  <motd>bye</motd>\n</config>\n'
