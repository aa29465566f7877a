"""Paths: the grammar, and which groups a path names."""
import pytest

import zqb
from zqb._path import Equals, Index, Last, Step, parse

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


@pytest.mark.parametrize(
    "text, steps",
    [
        ("config", (Step("config", ()),)),
        ("/config/server[2]", (Step("config", ()), Step("server", (Index(2),)))),
        ("config/users/user[@name='bob']", (Step("config", ()), Step("users", ()),
                                            Step("user", (Equals("name", "bob"),)))),
        ('c/u[ @name = "o\'k" ]', (Step("c", ()), Step("u", (Equals("name", "o'k"),)))),
        ("c/link[@href='http://a/b[1]']", (Step("c", ()), Step("link", (Equals("href", "http://a/b[1]"),)))),
        ("c/user[@role='admin'][2]", (Step("c", ()), Step("user", (Equals("role", "admin"), Index(2))))),
        ("c/user[last()]", (Step("c", ()), Step("user", (Last(),)))),
        ("x:config/x:item[10]", (Step("x:config", ()), Step("x:item", (Index(10),)))),
    ],
)
def test_the_grammar_reads_these_paths(text, steps):
    assert parse(text) == steps


@pytest.mark.parametrize(
    "text, where",
    [
        ("", "a group name expected at character 1"),
        ("config/", "a group name expected at character 8"),
        ("config//server", "a group name expected at character 8"),
        ("config/server[0]", "a number from 1 up"),
        ("config/server[x]", "a number from 1 up"),
        ("config/server[1", "']' expected"),
        ("config/server[@a=b]", "a quoted value expected"),
        ("config/server[@a='b]", "closing quote missing"),
        ("config/server[@='b']", "an attribute name expected"),
        ("config/ser ver", "'/' or '[' expected at character 11"),
        ("config/server]", "'/' or '[' expected"),
        ("config[1]/server", "the root takes no predicate"),
    ],
)
def test_paths_off_the_grammar_are_refused(text, where):
    doc = zqb.loads(USERS)
    with pytest.raises(zqb.ArgumentError) as refused:
        doc.get(text, "name")
    assert where in str(refused.value)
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
    with pytest.raises(zqb.NotFoundError, match="The root is 'config'"):
        doc.get("users/user", "name")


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
    with pytest.raises(zqb.NotFoundError):
        second.find("user[2]")


def test_a_predicate_compares_the_value_as_get_reads_it():
    # dan has an attribute role="admin" and a child role "x": the attribute is read.
    doc = zqb.loads(USERS)
    assert doc.get("config/users/user[@role='x']", "name", default=None) is None
    assert doc.get("config/users/user[4]", "role") == "admin"
