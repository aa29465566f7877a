#!/usr/bin/env python3
"""The Python package against lxml on the benchmark's configuration document
(the bytes bench/documents.cpp's configDocument makes): each workload timed
from the start of the load to the end of the save, best and median of the
rounds, and zqb's time over lxml's.

    python3 bench/python_vs_lxml.py [--sizes 10,50,100] [--rounds 5]

Each library runs each workload in a process of its own: a process that has
just freed lxml's millions of small blocks makes its next large allocation
wait while the allocator sorts them.

Needs zqb installed (python/README.md) and lxml (Debian: python3-lxml). The
files live in /dev/shm where there is one, so that saves measure the copy and
not the disk (zqb's save also syncs the file, which lxml's does not).
"""
import argparse
import itertools
import os
import statistics
import subprocess
import sys
import tempfile
import time

import zqb
from lxml import etree


def config_document(size):
    """About size bytes of commented groups with attributes, texts and an empty tag each; the number of groups."""
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        "<!-- generated configuration for the benchmark ============================== -->\n"
        '<config version="3">\n'
    ]
    written = len(parts[0])
    groups = 0
    while written < size:
        n = str(groups)
        groups += 1
        piece = (
            f"  <!-- service {n} -->\n"
            f'  <group name="service-{n}" id="{n}" enabled="true">\n'
            f"    <host>node-{n}.example.net</host>\n"
            f"    <port>{8000 + groups % 1000}</port>\n"
            f'    <path value="/var/lib/service/{n}"/>\n'
            f'    <timeout unit="s">30</timeout>\n'
            "  </group>\n"
        )
        written += len(piece)
        parts.append(piece)
    parts.append("</config>\n")
    return "".join(parts).encode(), groups


def zqb_load_save(path, out, groups):
    zqb.load(path).save(out)


def lxml_load_save(path, out, groups):
    etree.parse(path).write(out, xml_declaration=True, encoding="UTF-8")


def zqb_get_set(path, out, groups):
    doc = zqb.load(path)
    port = doc.get("config/group", "port")
    doc.set("config/group", "port", str(int(port) + 1))
    doc.save(out)


def lxml_get_set(path, out, groups):
    tree = etree.parse(path)
    port = tree.getroot().find("group").find("port")
    port.text = str(int(port.text) + 1)
    tree.write(out, xml_declaration=True, encoding="UTF-8")


def zqb_set_middle(path, out, groups):
    doc = zqb.load(path)
    doc.set(f"config/group[{groups // 2 + 1}]", "id", "edited")
    doc.save(out)


def lxml_set_middle(path, out, groups):
    tree = etree.parse(path)
    # Walked to: lxml's find("group[n]") looks at every group before it for each candidate.
    next(itertools.islice(tree.getroot().iterfind("group"), groups // 2, None)).set("id", "edited")
    tree.write(out, xml_declaration=True, encoding="UTF-8")


def zqb_read_ids(path, out, groups):
    ids = [group.get("id") for group in zqb.load(path).find_all("config/group")]
    assert len(ids) == groups and ids[-1] == str(groups - 1)


def lxml_read_ids(path, out, groups):
    ids = [group.get("id") for group in etree.parse(path).getroot().iterfind("group")]
    assert len(ids) == groups and ids[-1] == str(groups - 1)


WORKLOADS = [
    ("load + get + set + save", zqb_get_set, lxml_get_set, None),
    ("load + save", zqb_load_save, lxml_load_save, 0.25),
    ("load + set the middle id + save", zqb_set_middle, lxml_set_middle, 0.25),
    ("load + read every group's id", zqb_read_ids, lxml_read_ids, 0.5),
]


def timed(work, path, out, groups, rounds):
    """The best and median time of a workload, run in a process of its own."""
    result = subprocess.run(
        [sys.executable, __file__, "--worker", work.__name__, path, out, str(groups), str(rounds)],
        check=True, capture_output=True, text=True)
    times = [float(t) for t in result.stdout.split()]
    return min(times), statistics.median(times)


def worker(name, path, out, groups, rounds):
    work = globals()[name]
    for _ in range(rounds):
        started = time.perf_counter()
        work(path, out, groups)
        print(time.perf_counter() - started, flush=True)


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "--worker":
        worker(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="10", help="document sizes in MB, comma-separated (default 10)")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    print(f"zqb {zqb.__version__}, lxml {'.'.join(map(str, etree.LXML_VERSION))} (libxml2 "
          f"{'.'.join(map(str, etree.LIBXML_VERSION))}), Python {sys.version.split()[0]}; "
          f"{args.rounds} rounds each, times in ms")
    print(f"{'workload':<34} {'MB':>4} {'zqb best':>9} {'median':>8} {'lxml best':>10} {'median':>8} "
          f"{'zqb/lxml':>9} {'target':>7}")
    with tempfile.TemporaryDirectory(dir=base) as work:
        for size in (int(s) for s in args.sizes.split(",")):
            data, groups = config_document(size << 20)
            path = os.path.join(work, "config.xml")
            out = os.path.join(work, "out.xml")
            with open(path, "wb") as file:
                file.write(data)
            zqb_load_save(path, out, groups)
            with open(out, "rb") as file:
                assert file.read() == data, "zqb's save is not the input byte for byte"
            del data
            for name, ours, theirs, target in WORKLOADS:
                ours_best, ours_median = timed(ours, path, out, groups, args.rounds)
                theirs_best, theirs_median = timed(theirs, path, out, groups, args.rounds)
                ratio = ours_median / theirs_median
                verdict = "" if target is None else f"{'met' if ratio <= target else 'MISSED'} <= {target}"
                print(f"{name:<34} {size:>4} {ours_best * 1e3:>9.1f} {ours_median * 1e3:>8.1f} "
                      f"{theirs_best * 1e3:>10.1f} {theirs_median * 1e3:>8.1f} {ratio:>9.2f} {verdict}")


if __name__ == "__main__":
    main()
