"""Every byte kept: what comes back from a load and a save, and what an edit changes."""
import re

import pytest

import zqb

# Each fixture holds a group `server` right inside the root with port="8443",
# which the edit test changes.
FIXTURES = {
    "declaration and comments": (
        b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<!-- head -->\n'
        b'<config>\n  <!-- the server -->\n  <server port="8443"/>\n</config>\n'
    ),
    "CR LF": b'<config>\r\n  <server port="8443"/>\r\n  <a>1</a>\r\n</config>\r\n',
    "lone CR": b'<config>\r  <server port="8443"/>\r  <a>1</a>\r</config>\r',
    "mixed line ends": b'<config>\r\n  <server port="8443"/>\n  <a>1</a>\r  <b>2</b>\r\n</config>\n',
    "no final line end": b'<config>\n  <server port="8443"/>\n</config>',
    "blank lines and control bytes at the end": b'<config>\n  <server port="8443"/>\n</config>\n\n  \n\t\x1a\x03\n',
    "byte order mark": b'\xef\xbb\xbf<?xml version="1.0"?>\n<config>\n  <server port="8443"/>\n</config>\n',
    "empty tags of every spelling": (
        b'<config>\n  <a/>\n  <br />\n  <b x="1"/>\n  <c\n    d="2" />\n  <d\t/>\n'
        b'  <server port="8443"></server>\n  <e></e>\n</config>\n'
    ),
    "quotes and blanks in tags": (
        b"<config >\n  <server  port = \"8443\"\tname='x y' />\n  <a k='1' >v</a >\n</config>\n"
    ),
    "references": (
        b'<config>\n  <server port="8443" t="&lt;&amp;&gt;&quot;&apos;"/>\n'
        b"  <n>&#65;&#x263A;&copy;</n>\n</config>\n"
    ),
    "CDATA": b'<config>\n  <c><![CDATA[ <fake/> & "x ]]></c>\n  <server port="8443"/>\n</config>\n',
    "doctype": (
        b'<?xml version="1.0"?>\n<!DOCTYPE config [\n  <!ENTITY who "the team">\n]>\n'
        b'<config>\n  <server port="8443" by="&who;"/>\n</config>\n'
    ),
    "processing instruction": (
        b'<?xml version="1.0"?>\n<?xml-stylesheet type="text/xsl" href="a.xsl"?>\n'
        b'<config>\n  <server port="8443"/>\n  <?keep this?>\n</config>\n'
    ),
    "UTF-8 text": (
        '<config>\n  <server port="8443" name="Zürich"/>\n  <t>日本語 – café</t>\n</config>\n'.encode()
    ),
    "Latin-1 text": (
        b'<?xml version="1.0" encoding="ISO-8859-1"?>\n<config>\n  <server port="8443" city="Z\xfcrich"/>\n'
        b"  <t>caf\xe9</t>\n</config>\n"
    ),
    "namespaces": (
        b'<x:config xmlns:x="urn:x" xmlns="urn:d">\n  <server port="8443"/>\n  <x:item>1</x:item>\n</x:config>\n'
    ),
    "deep nesting and tabs": (
        b"<config>\n\t<server port=\"8443\">\n\t\t<a><b><c><d>deep</d></c></b></a>\n\t</server>\n</config>\n"
    ),
    "NUL bytes in a comment": b'<config>\n  <!-- a\x00b -->\n  <server port="8443"/>\n</config>\n',
}


def root_of(data: bytes) -> str:
    return "x:config" if b"<x:config" in data else "config"


@pytest.mark.parametrize("data", FIXTURES.values(), ids=FIXTURES.keys())
def test_a_load_and_a_save_give_every_byte_back(tmp_path, data):
    path = tmp_path / "in.xml"
    path.write_bytes(data)
    doc = zqb.load(path)
    assert bytes(doc) == data
    assert not doc.changed
    doc.save(tmp_path / "out.xml")
    assert (tmp_path / "out.xml").read_bytes() == data
    assert bytes(zqb.loads(data)) == data


@pytest.mark.parametrize("data", FIXTURES.values(), ids=FIXTURES.keys())
def test_an_edit_changes_only_its_bytes(tmp_path, data):
    path = tmp_path / "in.xml"
    path.write_bytes(data)
    doc = zqb.load(path)
    doc.set(f"{root_of(data)}/server", "port", "9443")
    assert doc.changed
    doc.save()
    assert path.read_bytes() == data.replace(b'"8443"', b'"9443"', 1)


def test_a_text_given_as_str_is_kept_as_its_utf8():
    text = FIXTURES["UTF-8 text"].decode()
    doc = zqb.loads(text)
    assert doc.text == text
    assert bytes(doc) == text.encode()


def test_new_lines_take_the_line_end_of_the_line_they_go_into():
    doc = zqb.loads(b"<config>\r\n  <users>\r\n    <user/>\r\n  </users>\r\n</config>\r\n")
    doc.add("config/users", "user", name="cy")
    doc.comment("config/users", "people")
    assert re.fullmatch(
        rb"<config>\r\n  <!--people *-->\r\n  <users>\r\n    <user/>\r\n"
        rb'    <user name="cy"/>\r\n  </users>\r\n</config>\r\n',
        bytes(doc),
    )


def test_an_empty_tag_an_edit_touches_takes_the_form_the_edit_needs():
    doc = zqb.loads(b'<config>\n  <a/>\n  <b x="1"/>\n  <c />\n</config>\n')
    doc.set("config/b", "x", "2")
    doc.add("config/a", "child")
    assert bytes(doc) == b'<config>\n  <a>\n    <child/>\n  </a>\n  <b x="2"/>\n  <c />\n</config>\n'
