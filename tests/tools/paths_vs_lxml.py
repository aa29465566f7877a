#!/usr/bin/env python3
"""Compares the groups the new interface's paths select with what lxml's
XPath selects for the same path, on generated documents: child and "//"
steps, [k], [last()], [@A='V'] and [CHILD='V'] predicates in chains, a
prefixed name, the root named or not; the number of matches, every match
(by its unique id) in order, what a final @NAME or text() reads, and that
each match's own path (zqb_group_path) names it alone. Exit
status 1 on the first disagreement.

    paths_vs_lxml.py LIBRARY [FILE ...]

With files, paths made from each file's own element names and attribute
values are compared too (files lxml does not read, in another encoding
than UTF-8, with a DTD, prefixed element names or names the library does
not take are passed over; a default namespace is taken off for XPath).
"""
import ctypes
import random
import sys

import lxml.etree as etree

import zqb_library

lib = zqb_library.load(sys.argv[1])

NAMES = ["a", "b", "c", "x:y"]
NS = "urn:test"


def generated(rng):
    ids = iter(range(1, 10 ** 6))

    def element(depth):
        name = rng.choice(NAMES if depth < 4 else ["c"])
        attrs = ' id="%d"' % next(ids)
        if rng.random() < 0.5:
            attrs += " k='%s'" % rng.choice("12")
        # A c is a leaf with a text: XPath's string value and the group's
        # own text are then the same.
        if name == "c":
            return "<c%s>%s</c>" % (attrs, rng.choice(["v", "w", "", "v w"]))
        children = [element(depth + 1) for _ in range(rng.randint(0, 4 if depth < 3 else 2))]
        if not children and rng.random() < 0.3:
            return "<%s%s/>" % (name, attrs)
        pad = rng.choice(["", "\n  ", " "])
        return "<%s%s>%s%s</%s>" % (name, attrs, "".join(pad + c for c in children), pad, name)

    pad = rng.choice(["", "\n  "])
    children = "".join(pad + element(1) for _ in range(rng.randint(1, 5)))
    return '<r id="0" xmlns:x="%s">%s%s</r>' % (NS, children, pad)


def random_path(rng):
    steps = []
    lead = rng.choice(["", "/", "/", "//"])
    first = "r" if lead != "//" else rng.choice(NAMES + ["r"])
    if rng.random() < 0.05:
        first = "q"
    steps.append(first + predicates(rng, first == "r" and lead != "//"))
    path = lead + steps[0]
    for _ in range(rng.randint(0, 3)):
        name = rng.choice(NAMES)
        path += rng.choice(["/", "/", "/", "//"]) + name + predicates(rng, False)
    tail = rng.random()
    if tail < 0.15:
        path += "/@k"
    elif tail < 0.25:
        path += "/text()"
    return path


def predicates(rng, root):
    out = ""
    for _ in range(rng.choice([0, 0, 1, 1, 2])):
        kind = rng.random()
        if kind < 0.35:
            out += "[%d]" % rng.choice([1, 1, 2, 3])
        elif kind < 0.5:
            out += "[last()]"
        elif kind < 0.8:
            out += rng.choice(["[@k='1']", '[@k="2"]', "[ @k = '1' ]"])
        elif not root:
            out += rng.choice(["[c='v']", "[c='w']", '[c="v w"]'])
    return out


def read(doc, call, *args):
    out, length = ctypes.c_void_p(), ctypes.c_size_t()
    if call(doc, *args, ctypes.byref(out), ctypes.byref(length)) != 0:
        return None
    return ctypes.string_at(out, length.value).decode()


def fail(message):
    print("DISAGREE: " + message)
    sys.exit(1)


def real_paths(tree, rng):
    """Paths over a real file's own names: any depth, children, positions and attribute values."""
    root = tree.getroot()
    elements = [e for e in root.iter() if isinstance(e.tag, str)]
    picks = rng.sample(elements, min(len(elements), 12))
    paths = []
    for e in picks:
        name = e.tag
        paths += ["//" + name, "//%s[1]" % name, "%s//%s[last()]" % (root.tag, name)]
        for attr, value in list(e.attrib.items())[:2]:
            if "'" not in value and ":" not in attr and "{" not in attr:
                paths.append("//%s[@%s='%s']" % (name, attr, value))
        parent = e.getparent()
        if parent is not None and parent is not root and isinstance(parent.tag, str):
            paths.append("//%s/%s[2]" % (parent.tag, name))
    return paths


def compare_file(name, rng):
    """The paths of one real file against lxml; the number compared, None when passed over."""
    data = open(name, "rb").read()
    try:
        tree = etree.fromstring(data, etree.XMLParser(resolve_entities=False, huge_tree=True)).getroottree()
    except Exception:
        return None
    elements = [e for e in tree.iter() if isinstance(e.tag, str)]
    # Values are the file's bytes: only UTF-8 ones compare with the path's.
    utf8 = (tree.docinfo.encoding or "UTF-8").upper() in ("UTF-8", "US-ASCII", "ASCII")
    if not utf8 or tree.docinfo.doctype or b"\0" in data or any(e.prefix or len(e.tag.encode()) > 255 for e in elements):
        return None
    # A default namespace: the library matches names as written, XPath
    # needs them without it.
    for e in elements:
        e.tag = etree.QName(e).localname
    doc = lib.zqb_doc_new(0)
    try:
        if lib.zqb_doc_load_text(doc, data, len(data), None) != 0:
            return None
        compared = 0
        for path in real_paths(tree, rng):
            expected = tree.xpath(path if path.startswith("/") else "/" + path)
            count = ctypes.c_size_t()
            encoded = path.encode()
            status = lib.zqb_select_path(doc, encoded, len(encoded), ctypes.byref(count))
            if status == 2:
                continue  # a name the library's rules do not take
            if count.value != len(expected):
                fail("%s: %s: %d matches, lxml %d" % (name, path, count.value, len(expected)))
            compared += 1
        return compared
    finally:
        lib.zqb_doc_free(doc)


def main():
    rng = random.Random(20261226)
    documents = paths = matches = 0
    for _ in range(400):
        text = generated(rng)
        tree = etree.fromstring(text.encode())
        doc = lib.zqb_doc_new(0)
        raw = text.encode()
        if lib.zqb_doc_load_text(doc, raw, len(raw), None) != 0:
            fail("load: " + lib.zqb_doc_error(doc).decode())
        documents += 1
        for _ in range(30):
            path = random_path(rng)
            xpath = path if path.startswith("/") else "/" + path
            target = None
            if xpath.endswith("/@k") or xpath.endswith("/text()"):
                xpath, target = xpath.rsplit("/", 1)
            expected = tree.getroottree().xpath(xpath, namespaces={"x": NS})
            encoded = path.encode()
            # Only the first wanted: the search may stop there; the next
            # match asked for finds the rest.
            status = lib.zqb_select_path(doc, encoded, len(encoded), None)
            if (status == 0) != bool(expected) or (expected and read(doc, lib.zqb_get, b"id") != expected[0].get("id")):
                fail("%s in %s: first match id %s, lxml's %s" % (path, text, read(doc, lib.zqb_get, b"id"),
                                                                expected[0].get("id") if expected else None))
            if len(expected) > 1 and (lib.zqb_select_match(doc, len(expected) - 1) != 0 or
                                      read(doc, lib.zqb_get, b"id") != expected[-1].get("id")):
                fail("%s in %s: last match after the first only" % (path, text))
            count = ctypes.c_size_t()
            status = lib.zqb_select_path(doc, encoded, len(encoded), ctypes.byref(count))
            if status not in (0, 1):
                fail("%s: status %d %s" % (path, status, lib.zqb_doc_error(doc).decode()))
            if (status == 1) != (not expected) or count.value != len(expected):
                fail("%s in %s: %d matches, lxml %d (%s)" % (path, text, count.value, len(expected),
                                                             lib.zqb_doc_error(doc).decode()))
            for index, element in enumerate(expected):
                if index and lib.zqb_select_match(doc, index) != 0:
                    fail("%s: match %d: %s" % (path, index, lib.zqb_doc_error(doc).decode()))
                if read(doc, lib.zqb_get, b"id") != element.get("id"):
                    fail("%s in %s: match %d is id %s, lxml's %s" % (path, text, index, read(doc, lib.zqb_get, b"id"),
                                                                    element.get("id")))
                # The group's own path names it alone.
                own = read(doc, lib.zqb_group_path).encode()
                alone = ctypes.c_size_t()
                if lib.zqb_select_path(doc, own, len(own), ctypes.byref(alone)) != 0 or alone.value != 1 or \
                        read(doc, lib.zqb_get, b"id") != element.get("id"):
                    fail("%s in %s: the group path %s of id %s names %d groups" % (path, text, own, element.get("id"),
                                                                                  alone.value))
                lib.zqb_select_path(doc, encoded, len(encoded), None)
                if index:
                    lib.zqb_select_match(doc, index)
                got = read(doc, lib.zqb_get_target)
                if target == "@k" and got != element.get("k"):
                    fail("%s: @k of id %s reads %r, lxml %r" % (path, element.get("id"), got, element.get("k")))
                if target == "text()" and len(element) == 0 and got != (element.text or ""):
                    fail("%s: text of id %s reads %r, lxml %r" % (path, element.get("id"), got, element.text))
                matches += 1
            paths += 1
        lib.zqb_doc_free(doc)
    print("paths agree with lxml on %d paths over %d documents (%d matches)" % (paths, documents, matches))
    files = compared = 0
    for name in sys.argv[2:]:
        count = compare_file(name, rng)
        if count is not None:
            files += 1
            compared += count
    if sys.argv[2:]:
        print("and on %d paths over %d of %d files" % (compared, files, len(sys.argv) - 2))


main()
