#!/usr/bin/env python3
"""Compares what documents of the new interface select and read with what
lxml sees in the same text, on generated documents (and on the XML files
given as arguments): at every element, the number of children of each name
and every attribute value of each child, read through zqb_select_first /
zqb_select_next and zqb_get; every unedited text comes back byte for byte;
and after a random edit of a generated document (a value put, an attribute
or a child added, a child deleted) lxml parses the result and sees exactly
that change. Exit status 1 on the first disagreement.

    xml_rules_vs_lxml.py LIBRARY [FILE ...]
"""
import ctypes
import random
import re
import sys

import lxml.etree as etree

import zqb_library

lib = zqb_library.load(sys.argv[1])


DECLARED = re.compile(rb"&(?!(lt|gt|amp|quot|apos);)[A-Za-z_:][^;&]*;")


def value(doc, name):
    out, length = ctypes.c_void_p(), ctypes.c_size_t()
    if lib.zqb_get(doc, name, ctypes.byref(out), ctypes.byref(length)) != 0:
        return None
    return ctypes.string_at(out, length.value)


def local(tag):
    return tag if isinstance(tag, str) else None


def compare(doc, element, level, where):
    """The children of element (selected at level) against the document."""
    names = []
    for child in element:
        name = local(child.tag)
        # Names keep the library's bounds: 256 bytes, 255 in an empty tag.
        if name is not None and ":" not in name and "{" not in name and name not in names and len(name.encode()) <= 255:
            names.append(name)
    for name in names:
        expected = [c for c in element if c.tag == name]
        raw = name.encode()
        got = 0
        status = lib.zqb_select_first(doc, raw, level)
        while status == 0:
            child = expected[got] if got < len(expected) else None
            got += 1
            if child is not None:
                for attribute, text in child.attrib.items():
                    if "{" in attribute:
                        continue
                    read = value(doc, attribute.encode())
                    # Entities a DTD declares are kept as written (the
                    # engine reads no DTD); lxml expands them.
                    if read is not None and DECLARED.search(read):
                        continue
                    if read != text.encode():
                        fail(f"{where}/{name}[{got}] @{attribute}: read {read!r}, lxml {text!r}")
                compare(doc, child, level + 1, f"{where}/{name}[{got}]")
            status = lib.zqb_select_next(doc, raw, level)
        if got != len(expected):
            fail(f"{where}: {got} children {name}, lxml {len(expected)}")
        lib.zqb_select_up(doc)


def fail(message):
    print("disagreement:", message)
    print(current[:2000].decode("utf-8", "replace"))
    sys.exit(1)


def check(text):
    global current
    current = text
    if text[:2] in (b"\xff\xfe", b"\xfe\xff") or b"\0" in text:
        return False  # UTF-16 and UTF-32: not ASCII-compatible
    try:
        root = etree.fromstring(text, etree.XMLParser(resolve_entities=False, huge_tree=True))
    except etree.XMLSyntaxError:
        return False
    # The engine gives values back as the bytes of the file: compared where
    # those are UTF-8, as lxml gives them.
    if root.getroottree().docinfo.encoding.upper() not in ("UTF-8", "UTF8", "US-ASCII", "ASCII"):
        return False
    doc = lib.zqb_doc_new(0)
    try:
        if lib.zqb_doc_load_text(doc, text, len(text), None) != 0:
            fail("load: " + lib.zqb_doc_error(doc).decode("utf-8", "replace"))
        if zqb_library.text_of(lib, doc) != text:
            fail("the text did not come back byte for byte")
        compare(doc, root, 1, root.tag)
    finally:
        lib.zqb_doc_free(doc)
    return True


def shape(element):
    """The element as lxml sees it, blank text, comments and processing
    instructions left out: what an edit must change and nothing else."""
    children = [shape(c) for c in element if isinstance(c.tag, str)]
    text = "".join(t.strip() for t in element.itertext(with_tail=False) if t) if not children else None
    return (element.tag, sorted(element.attrib.items()), text, children)


def text_of(doc):
    return zqb_library.text_of(lib, doc)


def edit(text, rng):
    """One random edit through the library, the same through lxml; both
    results compared."""
    parser = etree.XMLParser(resolve_entities=False)
    try:
        expected = etree.fromstring(text, parser)
    except etree.XMLSyntaxError:
        return
    elements = [e for e in expected.iter() if isinstance(e.tag, str) and e is not expected]
    if not elements:
        return
    target = rng.choice(elements)
    # The path of selections down to the target: at each level the ordinal
    # among the parent's children of that name.
    path = []
    node = target
    while node is not expected:
        parent = node.getparent()
        same = [c for c in parent if c.tag == node.tag]
        path.append((node.tag, same.index(node)))
        node = parent
    path.reverse()
    doc = lib.zqb_doc_new(0)
    try:
        assert lib.zqb_doc_load_text(doc, text, len(text), None) == 0
        for level, (name, ordinal) in enumerate(path, start=1):
            status = lib.zqb_select_first(doc, name.encode(), level)
            for _ in range(ordinal):
                status = status or lib.zqb_select_next(doc, name.encode(), level)
            if status != 0:
                fail(f"selecting {name}[{ordinal + 1}] at level {level}")
        kind = rng.randrange(4)
        new = rng.choice(["x", "caf\u00e9 & <b> \"q\" 'a'", "", "tab\there"])
        if kind == 0 and target.attrib:
            attribute = rng.choice(sorted(target.attrib))
            status = lib.zqb_put(doc, attribute.encode(), new.encode(), len(new.encode()))
            target.set(attribute, new)
            operation = "value"
        elif kind == 1:
            status = lib.zqb_set_attribute(doc, b"added", new.encode(), len(new.encode()))
            target.set("added", new)
            operation = "value"
        elif kind == 2 and len(target) and all(isinstance(c.tag, str) or c.tail is None for c in target):
            status = lib.zqb_insert_group_value(doc, b"child", new.encode(), len(new.encode()), 0)
            etree.SubElement(target, "child").text = new
            operation = "insert"
        else:
            status = lib.zqb_delete_group(doc, target.tag.encode())
            # The text behind the element stays (lxml's remove takes it along).
            parent, previous = target.getparent(), target.getprevious()
            if target.tail:
                if previous is not None:
                    previous.tail = (previous.tail or "") + target.tail
                else:
                    parent.text = (parent.text or "") + target.tail
            parent.remove(target)
            operation = "delete"
        if status != 0:
            fail(f"edit {kind}: {lib.zqb_doc_error(doc).decode('utf-8', 'replace')}")
        out = text_of(doc)
        try:
            got = etree.fromstring(out, parser)
        except etree.XMLSyntaxError as error:
            fail(f"edit {kind} left a text lxml cannot parse ({error}):\n{out[:2000]!r}")
        if shape(got) != shape(expected):
            fail(f"edit {kind} changed more or less than intended:\n{out[:2000]!r}")
        # Every other byte is the input's: one run of bytes changed, inside
        # one tag for a value, removed for a deletion, added for an insertion.
        prefix = 0
        while prefix < min(len(text), len(out)) and text[prefix] == out[prefix]:
            prefix += 1
        suffix = 0
        while suffix < min(len(text), len(out)) - prefix and text[-1 - suffix] == out[-1 - suffix]:
            suffix += 1
        removed, added = text[prefix:len(text) - suffix], out[prefix:len(out) - suffix]
        if (operation == "value" and (b"<" in removed or b"<" in added)) or (operation == "delete" and added) or (
                operation == "insert" and removed):
            fail(f"{operation}: the bytes {removed!r} became {added!r}")
    finally:
        lib.zqb_doc_free(doc)


def generated(rng):
    """A document with the constructs the rules are about."""
    names = ["a", "b", "g", "item", "caf\u00e9"]
    pieces = []

    def element(depth):
        name = rng.choice(names)
        attributes = ""
        for k in range(rng.randrange(3)):
            quote = rng.choice("\"'")
            text = rng.choice(["1", "x y", "a>b", "/>", "&amp;&#65;&#xE9;", "\u00e9t\u00e9",
                               "it's" if quote == '"' else 'say "hi"', "\t"])
            attributes += f" v{k}={quote}{text}{quote}"
        if depth > 3 or rng.random() < 0.3:
            pieces.append(f"<{name}{attributes}{rng.choice(['/>', ' />', '></' + name + '>'])}")
            return
        pieces.append(f"<{name}{attributes}>")
        for _ in range(rng.randrange(4)):
            kind = rng.random()
            if kind < 0.5:
                element(depth + 1)
            elif kind < 0.6:
                pieces.append(rng.choice(["text", "a > b", 'lone " quote', "it's", "x/>y", "&lt;b&gt;", "\n  "]))
            elif kind < 0.7:
                pieces.append("<!-- <b/> \" -->")
            elif kind < 0.8:
                pieces.append("<![CDATA[<a/> ']]>")
            elif kind < 0.9:
                pieces.append("<?pi <g/> ?>")
            else:
                pieces.append("\t\n")
        pieces.append(f"</{name}>")

    prologue = rng.choice(["", "<?xml version=\"1.0\"?>\n", "<!DOCTYPE r [\n<!ENTITY e \"<b/>\">\n]>\n"])
    pieces.append(prologue + "<r>")
    for _ in range(rng.randrange(1, 6)):
        element(1)
    pieces.append("</r>\n")
    return "".join(pieces).encode()


rng = random.Random(20261226)
documents = 0
for _ in range(3000):
    text = generated(rng)
    documents += check(text)
    edit(text, rng)
files = 0
for path in sys.argv[2:]:
    try:
        with open(path, "rb") as f:
            files += check(f.read())
    except OSError:
        pass
print(f"agree with lxml on {documents} generated documents and {files} files")
