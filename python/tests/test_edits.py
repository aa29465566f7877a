"""Adding, removing and commenting groups, and groups that stay right while the document changes."""
import pytest

import zqb

from conftest import SETTINGS


def test_add_appends_a_group_with_its_text_and_attributes_and_returns_it(settings_file):
    doc = zqb.load(settings_file)
    cy = doc.add("config/users", "user", name="cy", role="viewer")
    note = doc.add("config", "note", "A <b> & c", **{"xml:lang": "en"})
    # Positional-only arguments leave every name free for an attribute.
    odd = doc.add("config/users", "user", path="p", group="g", text="t")
    assert bytes(doc) == SETTINGS.replace(
        b"  </users>\n",
        b'    <user name="cy" role="viewer"/>\n    <user path="p" group="g" text="t"/>\n  </users>\n',
    ).replace(b"</title>\n", b'</title>\n  <note xml:lang="en">A &lt;b&gt; &amp; c</note>\n')
    assert (cy.path, cy["name"], cy.name) == ("config/users/user[3]", "cy", "user")
    assert (note.text, note["xml:lang"]) == ("A <b> & c", "en")
    assert odd["text"] == "t"


@pytest.mark.parametrize(
    "group, text, attributes",
    [
        ("bad<name", None, {}),
        ("g h", None, {}),
        ("1st", None, {}),
        ("user", None, {"a=b": "1"}),
        ("user", None, {'"': "1"}),
        ("user", None, {"na me": "1"}),
        ("user", "a\x01b", {}),
        ("user", None, {"name": "cy", "role": "a\x02b"}),
        ("user", None, {"name": "cy", "b<d": "x"}),
        ("user", "ok", {"name": b"\xff"}),
    ],
)
def test_an_add_that_is_refused_in_any_part_changes_nothing(settings_file, group, text, attributes):
    doc = zqb.load(settings_file)
    with pytest.raises(zqb.ArgumentError):
        doc.add("config/users", group, text, **attributes)
    assert bytes(doc) == SETTINGS and not doc.changed
    assert len(list(doc.find_all("config/users/user"))) == 2


@pytest.mark.parametrize("name", ["bad name", "a=b", "q'", "x/y", "-x"])
def test_set_refuses_names_that_are_no_xml_names(settings_file, name):
    doc = zqb.load(settings_file)
    with pytest.raises(zqb.ArgumentError, match="is not an XML name"):
        doc.set("config/server", name, "1")
    assert bytes(doc) == SETTINGS


def test_remove_takes_a_group_with_its_line_and_comments_or_an_attribute(settings_file):
    doc = zqb.load(settings_file)
    doc.comment("config/server[2]", "the spare")
    doc.remove("config/server[2]")
    doc.remove("config/server", "host")
    doc.remove("config/users/user[@name='bob']")
    assert bytes(doc) == SETTINGS.replace(b' host="alpha.example.net"', b"").replace(
        b'  <server host="beta.example.net" port="9000" />\n', b"").replace(
        b'    <user name="bob" role="viewer"></user>\n', b"")
    with pytest.raises(zqb.ArgumentError, match="root"):
        doc.remove("config")


def test_comments_go_above_a_group_and_come_off_again(settings_file):
    doc = zqb.load(settings_file)
    doc.comment("config/users", "who may log in")
    lines = bytes(doc).splitlines()
    at = lines.index(b"  <users>")
    assert lines[at - 1].startswith(b"  <!--who may log in") and lines[at - 1].endswith(b"-->")
    doc.remove_comments("config/users")
    assert bytes(doc) == SETTINGS
    doc.find("config/server").comment("main")
    doc.find("config/server").remove_comments()
    assert bytes(doc) == SETTINGS


def test_a_group_stays_usable_through_changes_that_leave_it_where_it_was(settings_file):
    doc = zqb.load(settings_file)
    users = doc.find("config/users")
    ann = doc.find("config/users/user")
    first = users.add("user", name="cy")
    second = users.add("user", name="dan")
    second.add("email", "dan@example.net")
    doc.set("config/server", "port", "1")
    doc.add("config", "user", name="outside")
    doc.remove("config/users/user[4]/email")
    assert [first["name"], second["name"], ann["name"], users.name] == ["cy", "dan", "ann", "users"]
    assert second.get("email", default=None) is None


def test_a_group_follows_the_removes_in_front_of_it_and_a_removed_one_is_refused():
    doc = zqb.loads(b'<config>\n  <user n="1"/>\n  <user n="2"/>\n  <user n="3"><key/></user>\n</config>\n')
    one, two, three = doc.find_all("config/user")
    key = three.find("key")
    doc.add("config", "user", n="4")
    doc.remove("config/user")
    assert (two.path, two["n"], three.path, three["n"]) == ("config/user", "2", "config/user[2]", "3")
    assert key.path == "config/user[2]/key"
    with pytest.raises(zqb.StateError, match="The group was removed"):
        one.get("n")
    three.remove()
    with pytest.raises(zqb.StateError):
        key.set(None, "x")
    two["n"] = "two"
    assert bytes(doc) == b'<config>\n  <user n="two"/>\n  <user n="4"/>\n</config>\n'


def test_the_groups_of_an_iteration_may_be_changed_and_removed_one_by_one():
    doc = zqb.loads(
        b"<config>\n  <users>\n"
        + b"".join(b'    <user name="%s" role="%s"/>\n' % (n, r) for n, r in
                   [(b"ann", b"admin"), (b"bob", b"viewer"), (b"cy", b"viewer"), (b"dan", b"admin"), (b"eve", b"viewer")])
        + b"  </users>\n</config>\n")
    seen = []
    for user in doc.find_all("config/users/user"):
        seen.append(user["name"])
        if user["role"] == "viewer":
            user.remove()
        else:
            user.add("key", "k-" + user["name"])
            user["role"] = "root"
    assert seen == ["ann", "bob", "cy", "dan", "eve"]
    assert bytes(doc) == (
        b'<config>\n  <users>\n    <user name="ann" role="root">\n      <key>k-ann</key>\n    </user>\n'
        b'    <user name="dan" role="root">\n      <key>k-dan</key>\n    </user>\n  </users>\n</config>\n')


def test_an_iteration_goes_on_through_removes_in_front_of_it_and_ends_when_its_parent_goes():
    doc = zqb.loads(b'<config>\n  <a/>\n  <user n="1"/>\n  <user n="2"/>\n  <user n="3"/>\n</config>\n')
    seen = []
    for user in doc.find_all("config/user"):
        seen.append(user["n"])
        if user["n"] == "2":
            doc.remove("config/user")          # the first, in front of this one
            doc.remove("config/a")
    assert seen == ["1", "2", "3"]
    doc = zqb.loads(b'<config>\n  <g>\n    <user n="1"/>\n    <user n="2"/>\n  </g>\n</config>\n')
    users = doc.find_all("config/g/user")
    next(users)
    doc.remove("config/g")
    with pytest.raises(zqb.StateError, match="removed during the iteration"):
        next(users)


def test_an_iteration_meets_groups_added_and_skips_groups_removed_ahead_of_it():
    doc = zqb.loads(b'<config>\n  <user n="1"/>\n  <user n="2"/>\n  <user n="3"/>\n</config>\n')
    seen = []
    for user in doc.find_all("config/user"):
        seen.append(user["n"])
        if user["n"] == "1":
            doc.remove("config/user[2]")
            doc.add("config", "user", n="4")
    assert seen == ["1", "3", "4"]
