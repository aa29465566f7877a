"""Reading and writing values: names, texts, encodings, lengths."""
import pytest

import zqb

from conftest import SETTINGS


def test_values_are_attributes_else_child_texts_else_the_own_text(settings_file):
    doc = zqb.load(settings_file)
    assert doc.get("config/server", "port") == "8443"
    assert doc.get("config/server[2]", "host") == "beta.example.net"
    assert doc.get("config", "title") == "Monthly & quarterly"
    assert doc.get("config/title") == "Monthly & quarterly"
    assert doc.get_bytes("config/title") == b"Monthly & quarterly"
    assert doc.find("config/title").text == "Monthly & quarterly"


def test_a_missing_value_is_a_key_error_unless_a_default_is_given(settings_file):
    doc = zqb.load(settings_file)
    with pytest.raises(KeyError) as missing:
        doc.get("config/server", "timeout")
    assert isinstance(missing.value, zqb.NotFoundError) and isinstance(missing.value, LookupError)
    assert missing.value.code == zqb.Status.NOT_FOUND
    assert str(missing.value) == "config/server: Can't find attribute timeout"
    assert doc.get("config/server", "timeout", default=None) is None
    assert doc.get_bytes("config/server", "timeout", default=b"30") == b"30"
    server = doc.find("config/server")
    assert "port" in server and "timeout" not in server
    with pytest.raises(KeyError):
        server["timeout"]


@pytest.mark.parametrize(
    "path, name, value, line",
    [
        ("config/server", "port", "9443", b'  <server host="alpha.example.net" port="9443"/>\n'),
        ("config/server", "timeout", "30", b'  <server host="alpha.example.net" port="8443" timeout="30"/>\n'),
        ("config/server[2]", "port", "a<b&\"c'", b'  <server host="beta.example.net" port="a&lt;b&amp;&quot;c&apos;" />\n'),
        ("config/title", None, "A & B", b"  <title>A &amp; B</title>\n"),
        ("config", "title", b"bytes", b"  <title>bytes</title>\n"),
    ],
)
def test_set_replaces_a_value_or_adds_a_missing_attribute(settings_file, path, name, value, line):
    doc = zqb.load(settings_file)
    doc.set(path, name, value)
    changed = [got for got in bytes(doc).splitlines(keepends=True) if got not in SETTINGS.splitlines(keepends=True)]
    assert changed == [line]
    assert doc.get(path, name) == (value.decode() if isinstance(value, bytes) else value)


def test_a_value_set_to_what_it_is_changes_nothing(settings_file):
    doc = zqb.load(settings_file)
    doc.set("config/server", "port", "8443")
    doc.set("config/title", None, "Monthly & quarterly")
    assert not doc.changed
    doc.set("config/server", "port", "1")
    assert doc.changed


def test_values_of_any_length_go_in_and_come_back():
    doc = zqb.new("config")
    doc.add("config", "data", "x")
    for length in (255, 256, 100_000):
        value = ("0123456789" * (length // 10 + 1))[:length]
        doc.set("config/data", "blob", value)
        doc.set("config/data", None, value)
        assert doc.get("config/data", "blob") == value
        assert doc.get("config/data") == value


def test_utf8_values_are_read_and_other_encodings_come_as_bytes():
    doc = zqb.loads('<c><a city="Zürich">日本</a></c>')
    assert doc.get("c/a", "city") == "Zürich"
    assert doc.get("c/a") == "日本"
    latin = zqb.loads(b'<c><a city="Z\xfcrich"/></c>')
    assert latin.get_bytes("c/a", "city") == b"Z\xfcrich"
    with pytest.raises(UnicodeDecodeError, match="get_bytes"):
        latin.get("c/a", "city")


def test_utf8_values_go_in_as_utf8(settings_file):
    doc = zqb.load(settings_file)
    doc.set("config/server", "port", "Zürich")
    doc.set("config/title", None, "日本 & café")
    assert doc.get("config/server", "port") == "Zürich"
    assert bytes(doc) == SETTINGS.replace(b'port="8443"', 'port="Zürich"'.encode()).replace(
        b"Monthly &amp; quarterly", "日本 &amp; café".encode())


def test_a_value_that_is_no_xml_text_is_refused_and_changes_nothing(settings_file):
    doc = zqb.load(settings_file)
    for value in ("a\x01b", b"\xff", b"caf\xe9"):
        with pytest.raises(zqb.ArgumentError, match="is not part of an XML character"):
            doc.set("config/server", "port", value)
    assert bytes(doc) == SETTINGS and not doc.changed


def test_names_and_values_are_checked(settings_file):
    doc = zqb.load(settings_file)
    with pytest.raises(zqb.ArgumentError, match="NUL"):
        doc.get("config/server", "po\x00rt")
    with pytest.raises(zqb.TooLongError) as long_name:
        doc.set("config/server", "n" * 300, "1")
    assert long_name.value.code == zqb.Status.TOO_LONG and isinstance(long_name.value, ValueError)
    for call in (lambda: doc.get("config/server", ""), lambda: doc.set("config/server", "", "1"),
                 lambda: doc.remove("config/server", ""), lambda: doc.add("config", "")):
        with pytest.raises(zqb.ArgumentError, match="is empty"):
            call()
    with pytest.raises(TypeError):
        doc.set("config/server", "port", 9443)
    with pytest.raises(TypeError):
        doc.get(["config"], "port")
    assert bytes(doc) == SETTINGS


def test_a_group_lists_its_attributes_in_the_order_written():
    doc = zqb.loads("<config><server host='a' port=\"8443\" note=\"x &amp; y\"/><empty/></config>")
    server = doc.find("config/server")
    assert server.attributes == {"host": "a", "port": "8443", "note": "x & y"}
    assert list(server.attributes) == ["host", "port", "note"]
    server.set("port", "9443")
    assert doc.find("config/server").attributes["port"] == "9443"
    assert doc.find("config/empty").attributes == {}
    assert [g.attributes for g in doc.find_all("config/server")] == [{"host": "a", "port": "9443", "note": "x & y"}]
