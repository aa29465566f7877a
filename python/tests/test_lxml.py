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


def nested(seed, most=400):
    """A document of groups a and b nested up to five deep, each with an id i, some with an attribute k and
    child texts t, for paths to pick among."""
    rng = random.Random(seed)
    count = [0]

    def group(depth, indent):
        count[0] += 1
        name = rng.choice("ab")
        attributes = f' i="{count[0]}"' + (f' k="{rng.choice("12")}"' if rng.random() < 0.5 else "")
        inner = [f"{indent}  <t>{rng.choice('xy')}</t>" for _ in range(rng.randrange(3))]
        if depth < 5:
            for _ in range(rng.randrange(5 - depth)):
                if count[0] < most:
                    inner.append(group(depth + 1, indent + "  "))
        rng.shuffle(inner)
        if not inner:
            return f"{indent}<{name}{attributes}/>"
        return f"{indent}<{name}{attributes}>\n" + "\n".join(inner) + f"\n{indent}</{name}>"

    body = "\n".join(group(1, "  ") for _ in range(6))
    return f'<?xml version="1.0"?>\n<r i="0">\n{body}\n</r>\n'.encode()


def random_steps(rng, steps):
    """Steps of a path below its first one, each reached by '/' or '//', with predicates."""
    text = ""
    for _ in range(steps):
        text += rng.choice(["/", "/", "//"]) + rng.choice("ab")
        for _ in range(rng.choice([0, 0, 1, 1, 2])):
            text += rng.choice(["[1]", "[2]", "[3]", "[last()]", "[@k='1']", "[@k='2']", "[t='x']", "[t='y']"])
    return text


@pytest.mark.parametrize("seed", range(6))
def test_find_all_names_what_lxml_s_xpath_names(seed):
    data = nested(seed)
    doc = zqb.loads(data)
    root = etree.fromstring(data)
    rng = random.Random(seed)
    matched = 0
    for _ in range(400):
        first = rng.choice(["r", "r", "r[1]", "r[@i='0']", "/r", "//", "//"])
        steps = random_steps(rng, rng.randint(1, 3))
        path = first + (steps.lstrip("/") if first == "//" else steps)
        xpath = path if path.startswith("/") else "/" + path
        theirs = [e.get("i") for e in root.getroottree().xpath(xpath)]
        assert [g["i"] for g in doc.find_all(path)] == theirs, path
        matched += bool(theirs)
        if theirs:
            assert doc.get(path, "i") == theirs[0], path
    # The generated paths find groups as often as they find none.
    assert 100 < matched < 300


@pytest.mark.parametrize("seed", range(3))
def test_a_group_s_paths_name_what_lxml_names_from_its_element(seed):
    data = nested(seed + 10)
    doc = zqb.loads(data)
    elements = {e.get("i"): e for e in etree.fromstring(data).iter("a", "b")}
    groups = list(doc.find_all("//a")) + list(doc.find_all("//b"))
    rng = random.Random(seed)
    for _ in range(300):
        group = rng.choice(groups)
        steps = random_steps(rng, rng.randint(1, 2))
        path = steps if steps.startswith("//") else steps[1:]
        # From an element, XPath's a is a child and .//a any below it.
        xpath = "." + path if path.startswith("/") else path
        theirs = [e.get("i") for e in elements[group["i"]].xpath(xpath)]
        assert [g["i"] for g in group.find_all(path)] == theirs, (group.path, path)
