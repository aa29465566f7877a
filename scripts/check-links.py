#!/usr/bin/env python3
"""Checks every relative link of the repository's Markdown files.

A link to a file or folder must name one that exists; a link with an anchor
(README.md#build, #build) must name a heading of that Markdown file, as the
anchor GitHub makes of it, or an explicit <a id="...">. Links in code blocks
and code spans are no links. Prints each broken link and exits with 1 if there
is one.
    python3 scripts/check-links.py [file.md ...]
"""
import os
import re
import sys
from urllib.parse import unquote

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
EXPLICIT = re.compile(r"<a\s+(?:id|name)=\"([^\"]+)\"")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")


def prose_lines(path):
    """(number, line) of the lines outside fenced code blocks."""
    fence = None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            opened = FENCE.match(line)
            if fence:
                if opened and opened.group(1) == fence:
                    fence = None
                continue
            if opened:
                fence = opened.group(1)
                continue
            yield number, line.rstrip("\n")


def without_code_spans(line):
    return re.sub(r"(`+)(?:(?!\1).)+?\1", "", line)


def slug(heading):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


anchor_cache = {}


def anchors(path):
    if path not in anchor_cache:
        found, counts = set(), {}
        for _, line in prose_lines(path):
            found.update(EXPLICIT.findall(line))
            heading = HEADING.match(line)
            if heading:
                base = slug(heading.group(2))
                n = counts.get(base, 0)
                counts[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
        anchor_cache[path] = found
    return anchor_cache[path]


def broken_links(path):
    for number, line in prose_lines(path):
        prose = without_code_spans(line)
        targets = LINK.findall(prose)
        reference = REFERENCE.match(prose)
        if reference:
            targets.append(reference.group(1))
        for target in targets:
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # http:, https:, mailto: and the like
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), unquote(file_part))) if file_part else path
            where = f"{os.path.relpath(path, ROOT)}:{number}: {target}"
            if not os.path.exists(linked):
                yield f"{where}: no such file {os.path.relpath(linked, ROOT)}"
            elif anchor and not linked.endswith(".md"):
                yield f"{where}: an anchor in a file that is not Markdown"
            elif anchor and unquote(anchor) not in anchors(linked):
                yield f"{where}: no heading or anchor '{anchor}' in {os.path.relpath(linked, ROOT)}"


def markdown_files():
    for folder, folders, files in os.walk(ROOT):
        folders[:] = [f for f in folders if not f.startswith(".") and not f.startswith("build")]
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def main(arguments):
    files = [os.path.abspath(a) for a in arguments] or sorted(markdown_files())
    problems = [problem for path in files for problem in broken_links(path)]
    for problem in problems:
        print(problem)
    links = sum(len(LINK.findall(without_code_spans(line))) for path in files for _, line in prose_lines(path))
    print(f"{len(files)} Markdown files, {links} links, {len(problems)} broken")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
