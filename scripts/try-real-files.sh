#!/usr/bin/env bash
# Loads and saves, with the release build of the library, every XML, SVG,
# XSLT, schema, policy and XML configuration file under the given folders
# (default: /usr/share and /etc), as a user would, and checks what comes back:
# - the canonical form (xmllint --c14n) of the saved file equals that of the
#   file read;
# - a file without "/>" comes back byte for byte, but for blank lines behind
#   its last line (not stored) and line ends (a file saved with the line end
#   its first line has);
# - through the new interface (zqb.h), every file comes back byte for byte:
#   its text loaded with the first element as root and returned, and the file
#   loaded and saved to a copy.
# Prints the counts and every file that fails a check. It depends on the files
# this machine has, so it is no part of the test suite.
# Usage: scripts/try-real-files.sh [folder...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xmllint >/dev/null || { echo "needs xmllint (apt-get install libxml2-utils)" >&2; exit 2; }
cmake --preset release -Wno-dev >/dev/null 2>&1
cmake --build --preset release -j 8 --target zqbdll >/dev/null
[ $# -gt 0 ] || set -- /usr/share /etc

python3 - "$PWD/build/release/src/libzqbdll.so" "$@" <<'EOF'
import ctypes, os, re, subprocess, sys, tempfile
import xml.parsers.expat

sys.path.insert(0, "tests/tools")
import zqb_library

lib = zqb_library.load(sys.argv[1])
for name in ("ZQB_readFile", "ZQB_writeFile", "ZQB_reset"):
    getattr(lib, name).restype = ctypes.c_uint8
lib.ZQB_readFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
lib.ZQB_writeFile.argtypes = [ctypes.c_char_p]
lib.ZQB_getLastError.restype = ctypes.c_char_p
doc = lib.zqb_doc_new(0)

def through_new_interface(raw, copy, out):
    """What the new interface gives back of a file: its text loaded with the
    first element as root, and the file loaded and saved to a copy; None for a
    text it does not load, with the message."""
    if lib.zqb_doc_load_text(doc, raw, len(raw), None) != 0:
        return None, None, lib.zqb_doc_error(doc).decode("latin-1")
    returned = zqb_library.text_of(lib, doc)
    if returned is None:
        return None, None, lib.zqb_doc_error(doc).decode("latin-1")
    if lib.zqb_doc_load_file(doc, copy.encode(), None) != 0 or lib.zqb_doc_save(doc, out.encode()) != 0:
        return returned, None, lib.zqb_doc_error(doc).decode("latin-1")
    return returned, open(out, "rb").read(), None

def root_name(raw):
    """The first element's name as written, or None."""
    found = []
    parser = xml.parsers.expat.ParserCreate()
    def start(name, attrs):
        found.append(name)
        raise StopIteration
    parser.StartElementHandler = start
    try:
        parser.Parse(raw, True)
    except StopIteration:
        pass
    except (xml.parsers.expat.ExpatError, ValueError):
        m = re.search(rb"<([^\s<>/!?]+)", raw)
        return m.group(1) if m else None
    return found[0].encode() if found else None

def c14n(path):
    r = subprocess.run(["xmllint", "--nonet", "--c14n", path], capture_output=True)
    return r.stdout if r.returncode == 0 else None

def blank_tail_dropped(text):
    """text without the whitespace-only lines behind its last line end."""
    m = re.search(rb"\n[ \t\r\n\f\v]*\Z", text)
    return text[: m.start() + 1] if m else text

extensions = (".xml", ".svg", ".xsl", ".xslt", ".xsd", ".policy", ".ui", ".xhtml", ".rng", ".conf")

def wanted(path):
    if not path.lower().endswith(extensions) or os.path.islink(path) or not os.path.isfile(path):
        return False
    if not path.endswith((".conf", ".policy")):
        return True
    # Configurations and policies only when they are XML (fontconfig, D-Bus,
    # polkit).
    try:
        return open(path, "rb").read(4096).lstrip().startswith(b"<")
    except OSError:
        return False

files = sorted(
    os.path.join(d, f) for top in sys.argv[2:] for d, _, names in os.walk(top) for f in names
    if wanted(os.path.join(d, f)))

counts = dict.fromkeys(
    ["files", "unreadable", "UTF-16, not 8-bit text", "no element", "load failed", "not well-formed", "same content", "content differs",
     "without empty tags", "byte for byte", "but for a blank tail", "but for line ends", "bytes differ",
     "with empty tags", "with CDATA",
     "new interface: loaded", "new interface: load failed", "new interface: text byte for byte",
     "new interface: saved byte for byte"], 0)
problems = []
notes = []
with tempfile.TemporaryDirectory() as tmp:
    copy, out = os.path.join(tmp, "in.xml"), os.path.join(tmp, "out.xml")
    for path in files:
        counts["files"] += 1
        try:
            raw = open(path, "rb").read()
        except OSError:
            counts["unreadable"] += 1
            continue
        # Every file through the new interface first, whatever it holds.
        open(copy, "wb").write(raw)
        returned, saved_copy, failure = through_new_interface(raw, copy, out)
        if returned is None:
            counts["new interface: load failed"] += 1
            notes.append((path, "new interface: " + failure))
        else:
            counts["new interface: loaded"] += 1
            if returned == raw:
                counts["new interface: text byte for byte"] += 1
            else:
                problems.append((path, "new interface: the text returned differs"))
            if saved_copy == raw:
                counts["new interface: saved byte for byte"] += 1
            else:
                problems.append((path, "new interface: " + (failure or "the saved copy differs")))
        if raw.startswith((b"\xff\xfe", b"\xfe\xff")):
            counts["UTF-16, not 8-bit text"] += 1
            notes.append((path, "UTF-16, not 8-bit text"))
            continue
        root = root_name(raw)
        if root is None:
            counts["no element"] += 1
            notes.append((path, "no element"))
            continue
        # Read and saved in one folder, so relative references resolve alike.
        open(copy, "wb").write(raw)
        lib.ZQB_reset()
        if lib.ZQB_readFile(copy.encode(), root) != 1 or lib.ZQB_writeFile(out.encode()) != 1:
            counts["load failed"] += 1
            problems.append((path, "load: " + lib.ZQB_getLastError().decode("latin-1")))
            continue
        saved = open(out, "rb").read()
        if b"<![CDATA[" in raw:
            counts["with CDATA"] += 1
        before = c14n(copy)
        if before is None:
            counts["not well-formed"] += 1
            notes.append((path, "not well-formed for xmllint"))
        elif c14n(out) == before:
            counts["same content"] += 1
        else:
            counts["content differs"] += 1
            problems.append((path, "canonical forms differ"))
        if b"/>" in raw:
            counts["with empty tags"] += 1
            continue
        counts["without empty tags"] += 1
        lf = lambda text: text.replace(b"\r\n", b"\n")
        if saved == raw:
            counts["byte for byte"] += 1
        elif saved == blank_tail_dropped(raw):
            counts["but for a blank tail"] += 1
        elif lf(saved) == blank_tail_dropped(lf(raw)):
            counts["but for line ends"] += 1
        else:
            counts["bytes differ"] += 1
            problems.append((path, "bytes differ"))

for key, value in counts.items():
    print(f"{key:>36}: {value}")
for path, what in notes + problems:
    print(f"{what}: {path}")
sys.exit(1 if problems else 0)
EOF
