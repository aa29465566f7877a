#!/usr/bin/env python3
"""Compares what documents of the new interface select and read with what
lxml sees in the same text, on generated documents (and on the XML files
given as arguments): at every element, the number of children of each name
and every attribute value of each child, read through zqb_select_first /
zqb_select_next and zqb_get; and every unedited text comes back byte for
byte. Exit status 1 on the first disagreement.

    xml_rules_vs_lxml.py LIBRARY [FILE ...]
"""
import ctypes
import random
import re
import sys

import lxml.etree as etree

lib = ctypes.CDLL(sys.argv[1])
lib.zqb_doc_new.restype = ctypes.c_void_p
lib.zqb_doc_new.argtypes = [ctypes.c_uint]
lib.zqb_doc_free.argtypes = [ctypes.c_void_p]
lib.zqb_doc_error.restype = ctypes.c_char_p
lib.zqb_doc_error.argtypes = [ctypes.c_void_p]
lib.zqb_doc_load_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
lib.zqb_doc_text.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
for name in ("zqb_select_first", "zqb_select_next"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
lib.zqb_select_up.argtypes = [ctypes.c_void_p]
lib.zqb_get.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p),
                        ctypes.POINTER(ctypes.c_size_t)]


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
        if name is not None and ":" not in name and "{" not in name and name not in names:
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
        out, length = ctypes.c_char_p(), ctypes.c_size_t()
        lib.zqb_doc_text(doc, ctypes.byref(out), ctypes.byref(length))
        if ctypes.string_at(out, length.value) != text:
            fail("the text did not come back byte for byte")
        compare(doc, root, 1, root.tag)
    finally:
        lib.zqb_doc_free(doc)
    return True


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
    documents += check(generated(rng))
files = 0
for path in sys.argv[2:]:
    try:
        with open(path, "rb") as f:
            files += check(f.read())
    except OSError:
        pass
print(f"agree with lxml on {documents} generated documents and {files} files")
