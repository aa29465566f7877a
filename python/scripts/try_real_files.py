#!/usr/bin/env python3
"""Loads every XML file under the given folders (default /usr/share and /etc)
with the Python package, as a user would, and checks what comes back:

- a load and a save give the file back byte for byte;
- an added attribute on the root changes the file by exactly its bytes, and
  reads back;
- the values of the root, of its first child of each name and of their
  first children of each name read as lxml reads them (Debian's python3-lxml), where lxml can parse the file; the
  values that differ are counted by why (XML's rules the engine does not
  apply: character references, single quotes, attribute white space).

Prints the counts and every file that fails a check; exits 1 when one does.
It depends on the files this machine has, so it is no part of the test suite.

    python3 python/scripts/try_real_files.py [folder...]
"""
import os
import re
import sys
import tempfile

import zqb

try:
    from lxml import etree
except ImportError:
    etree = None

EXTENSIONS = (".xml", ".svg", ".xsl", ".xslt", ".xsd", ".policy", ".ui", ".xhtml", ".rng", ".conf")
PROBE = b' zqb-probe="1"'


def wanted(path):
    if not path.lower().endswith(EXTENSIONS) or os.path.islink(path) or not os.path.isfile(path):
        return False
    if not path.endswith((".conf", ".policy")):
        return True
    # Configurations and policies only when they are XML (fontconfig, D-Bus, polkit).
    try:
        with open(path, "rb") as file:
            return file.read(4096).lstrip().startswith(b"<")
    except OSError:
        return False


def written_name(element):
    """An element's name as the file writes it: prefix:local."""
    local = etree.QName(element).localname
    return f"{element.prefix}:{local}" if element.prefix else local


def first_children(element, most):
    """The first child of each name, as (written name, element), the first `most` names."""
    firsts = {}
    for child in element.iterchildren(etree.Element):
        firsts.setdefault(written_name(child), child)
    return list(firsts.items())[:most]


def why_different(ours, theirs):
    if ours is None:
        return "not found by zqb"
    if "&#" in ours:
        return "character reference (not decoded by zqb)"
    if ours.startswith("'"):
        return "single-quoted value (read as unquoted by zqb)"
    if re.sub(r"[\t\r\n]", " ", ours) == theirs:
        return "white space in an attribute (normalized by XML)"
    if "&" in ours:
        return "entity of the document type (not expanded by zqb)"
    return "other"


def compare_values(doc, raw, counts, reasons, examples, path):
    parser = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True, load_dtd=False)
    try:
        root = etree.fromstring(raw, parser)
    except (etree.XMLSyntaxError, ValueError):
        counts["not parsed by lxml"] += 1
        return
    if written_name(root) != doc.root:
        counts["another root for lxml"] += 1
        return
    # The root, its first child of each name, and the first child of each name of those.
    targets = [(doc.root, root)]
    for name, child in first_children(root, 20):
        targets.append((f"{doc.root}/{name}", child))
        targets += [(f"{doc.root}/{name}/{inner}", e) for inner, e in first_children(child, 5)]
    for where, element in targets:
        if "[" in where or "]" in where or "'" in where:
            continue
        for name, theirs in element.attrib.items():
            if name.startswith("{"):
                continue
            try:
                ours = doc.get(where, name, default=None)
            except (zqb.Error, UnicodeDecodeError):
                ours = None
            counts["values compared"] += 1
            if ours == theirs:
                counts["values equal"] += 1
                continue
            reason = why_different(ours, theirs)
            reasons[reason] = reasons.get(reason, 0) + 1
            if len(examples.setdefault(reason, [])) < 3:
                examples[reason].append(f"{path}: {where} @{name}: zqb {ours!r}, lxml {theirs!r}")


def main():
    folders = sys.argv[1:] or ["/usr/share", "/etc"]
    files = sorted(os.path.join(d, f) for top in folders for d, _, names in os.walk(top) for f in names
                   if wanted(os.path.join(d, f)))
    counts = dict.fromkeys(["files", "unreadable", "UTF-16, not 8-bit text", "no element", "byte for byte", "bytes differ",
                            "edit exact", "edit not exact", "not parsed by lxml", "another root for lxml",
                            "values compared", "values equal"], 0)
    problems, reasons, examples = [], {}, {}
    with tempfile.TemporaryDirectory() as tmp:
        copy, out = os.path.join(tmp, "in.xml"), os.path.join(tmp, "out.xml")
        for path in files:
            counts["files"] += 1
            try:
                with open(path, "rb") as file:
                    raw = file.read()
            except OSError:
                counts["unreadable"] += 1
                continue
            if raw.startswith((b"\xff\xfe", b"\xfe\xff")):
                counts["UTF-16, not 8-bit text"] += 1
                continue
            # Read and saved in one folder, as a user's edit would be.
            with open(copy, "wb") as file:
                file.write(raw)
            try:
                doc = zqb.load(copy)
                doc.save(out)
            except zqb.NotFoundError:
                if b"<" in raw:
                    problems.append((path, "no root found"))
                counts["no element"] += 1
                continue
            except zqb.Error as error:
                problems.append((path, f"load: {error}"))
                continue
            with open(out, "rb") as file:
                saved = file.read()
            if saved == raw and bytes(doc) == raw:
                counts["byte for byte"] += 1
            else:
                counts["bytes differ"] += 1
                problems.append((path, "bytes differ"))
            if etree is not None:
                compare_values(doc, raw, counts, reasons, examples, path)
            try:
                doc.set(doc.root, "zqb-probe", "1")
                edited = bytes(doc)
                at = edited.find(PROBE)
                exact = at >= 0 and edited[:at] + edited[at + len(PROBE):] == raw and doc.get(doc.root, "zqb-probe") == "1"
            except (zqb.Error, UnicodeDecodeError) as error:
                exact, error_text = False, str(error)
            else:
                error_text = "the edit changed other bytes"
            if exact:
                counts["edit exact"] += 1
            else:
                counts["edit not exact"] += 1
                problems.append((path, f"edit: {error_text}"))
    for key, value in counts.items():
        print(f"{key:>28}: {value}")
    for reason, count in sorted(reasons.items(), key=lambda item: -item[1]):
        print(f"{'values differ':>28}: {count}, {reason}")
        for example in examples[reason]:
            print(f"{'':>30}{example}")
    for path, what in problems:
        print(f"{what}: {path}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
