"""What zqb reads where XML's rules apply, against lxml, on generated documents."""
import random

import pytest

import zqb

etree = pytest.importorskip("lxml.etree")

PATHS_AND_XPATHS = [
    ("config/server", "port", "/config/server[1]/@port"),
    ("config/server[2]", "host", "/config/server[2]/@host"),
    ("config/server[last()]", "port", "/config/server[last()]/@port"),
    ("config/users/user[@name='bob']", "role", "/config/users/user[@name='bob'][1]/@role"),
    ("config/users/user[@role='admin'][2]", "name", "(/config/users/user[@role='admin'])[2]/@name"),
    ("config/title", None, "/config/title/text()"),
    ("config", "title", "/config/title/text()"),
]


def generated(seed, groups=300, line_end="\n"):
    """A configuration with values that need entities and references, both quotes, UTF-8 texts, empty tags and comments."""
    rng = random.Random(seed)
    words = ["alpha", "R&D", "a<b", 'say "hi"', "it's", "Zürich", "日本", "x > y", "  spaced  ", "", "\u263a"]

    def escaped(text, quote):
        text = text.replace("&", "&amp;").replace("<", "&lt;").replace(quote, "&quot;" if quote == '"' else "&apos;")
        # Some characters as references, decimal or hexadecimal.
        return text.replace("é", "&#233;").replace("\u263a", "&#x263A;")

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- generated -->", '<config version="3">']
    for i in range(groups):
        quote = rng.choice(['"', "'"])
        note = escaped(rng.choice(words) + rng.choice(["", "é"]), quote)
        host = escaped(rng.choice(words), '"').replace(">", "&gt;")
        lines.append(f"  <!-- group {i} -->")
        lines.append(f'  <group id="{i}" note={quote}{note}{quote} enabled="{rng.choice(["true", "false"])}">')
        lines.append(f"    <host>{host}</host>")
        lines.append(f'    <path value="/srv/{i}"/>')
        lines.append(f'    <timeout unit="s">{rng.randrange(1000)}</timeout>')
        lines.append("  </group>")
    lines.append("</config>")
    return (line_end.join(lines) + line_end).encode()


@pytest.mark.parametrize("seed, line_end", [(1, "\n"), (2, "\r\n")])
def test_every_value_reads_as_lxml_reads_it(seed, line_end):
    data = generated(seed, line_end=line_end)
    doc = zqb.loads(data)
    root = etree.fromstring(data)
    ours = [
        (g["id"], g["note"], g["enabled"], g.get("host"), g.find("path")["value"], g.get("timeout"),
         g.find("timeout")["unit"])
        for g in doc.find_all("config/group")
    ]
    theirs = [
        (e.get("id"), e.get("note"), e.get("enabled"), e.findtext("host"), e.find("path").get("value"),
         e.findtext("timeout"), e.find("timeout").get("unit"))
        for e in root.iterfind("group")
    ]
    assert ours == theirs
    assert bytes(doc) == data


def test_values_written_read_back_as_lxml_reads_them():
    data = generated(3, groups=50)
    doc = zqb.loads(data)
    values = ['a & b < c > d "e" \'f\'', "", "   ", "x" * 300]
    for n, group in enumerate(doc.find_all("config/group")):
        group["note"] = values[n % len(values)]
        group.set("host", values[(n + 1) % len(values)])
        group["added"] = values[(n + 2) % len(values)]
    root = etree.fromstring(bytes(doc))
    assert [(e.get("note"), e.findtext("host"), e.get("added")) for e in root.iterfind("group")] == [
        (values[n % 4], values[(n + 1) % 4], values[(n + 2) % 4]) for n in range(50)
    ]


@pytest.mark.parametrize("path, name, xpath", PATHS_AND_XPATHS)
def test_paths_name_what_the_same_xpath_names(path, name, xpath):
    from conftest import SETTINGS

    users = SETTINGS.replace(b"  </users>", b'    <user name="cy" role="admin"/>\n  </users>')
    assert zqb.loads(users).get(path, name) == str(etree.fromstring(users).xpath(xpath)[0])
