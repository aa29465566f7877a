"""Threads: documents of their own on several threads, one document shared, the GIL let go during loads and saves."""
import subprocess
import sys
import textwrap
import threading

import zqb

TEMPLATE = (
    b'<?xml version="1.0"?>\n<config>\r\n  <counter value="0"/>\n  <items>\n    <item id="0"/>\n  </items>\n</config>\n'
)


def workload(folder, rounds):
    """Load-edit-save loops over files of the folder's own, with a cipher; the final texts."""
    cipher = zqb.Cipher(b"thread key 16 b!")
    paths = [folder / f"doc{i}.xml" for i in range(3)]
    for path in paths:
        path.write_bytes(TEMPLATE)
    for n in range(rounds):
        for i, path in enumerate(paths):
            doc = zqb.load(path)
            value = int(doc.get("config/counter", "value")) + i + 1
            doc.set("config/counter", "value", str(value))
            token = cipher.encrypt(f"{folder.name}-{value}")
            doc.add("config/items", "item", id=str(n), token=token)
            if n % 3 == 2:
                doc.remove("config/items/item")
            assert cipher.decrypt(doc.get("config/items/item[last()]", "token")) == f"{folder.name}-{value}"
            doc.save()
    return [path.read_bytes() for path in paths]


def test_documents_on_several_threads_give_what_one_thread_gives(tmp_path):
    folders = [tmp_path / "alone" / str(i) for i in range(8)] + [tmp_path / "together" / str(i) for i in range(8)]
    for folder in folders:
        folder.mkdir(parents=True)
    expected = [workload(folder, 30) for folder in folders[:8]]
    results = [None] * 8
    errors = []

    def run(i):
        try:
            results[i] = workload(folders[8 + i], 30)
        except Exception as error:  # reported by the main thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    assert results == expected
    assert b'<counter value="60"/>' in expected[0][1]


def test_one_document_shared_by_threads_takes_their_calls_one_at_a_time():
    doc = zqb.loads(b"<config>\n" + b"".join(b'  <slot n="%d" value="0"/>\n' % i for i in range(4)) + b"</config>\n")
    errors = []

    def run(i):
        try:
            for n in range(1, 301):
                doc.set(f"config/slot[@n='{i}']", "value", str(n))
                assert doc.get(f"config/slot[{i + 1}]", "value") == str(n)
                assert len(list(doc.find_all("config/slot"))) == 4
        except Exception as error:
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    # Threads switched as often as the interpreter allows, so that calls meet.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert errors == []
    assert [g["value"] for g in doc.find_all("config/slot")] == ["300"] * 4


def test_loads_and_saves_let_other_threads_run(tmp_path):
    # A load from a pipe waits inside the engine until a writer comes, and a
    # save into one until a reader comes: the main thread can be that writer
    # and reader only when the waiting call let go of the GIL.
    script = textwrap.dedent('''
        import os, sys, threading, zqb
        pipe = sys.argv[1]
        os.mkfifo(pipe)
        loaded = []
        reader = threading.Thread(target=lambda: loaded.append(zqb.load(pipe, root="r")))
        reader.start()
        with open(pipe, "wb") as out:
            out.write(b'<r a="1"/>')
        reader.join()
        doc = loaded[0]
        doc.set("r", "a", "2")
        writer = threading.Thread(target=doc.save)
        writer.start()
        with open(pipe, "rb") as source:
            print(source.read().decode())
        writer.join()
    ''')
    run = subprocess.run([sys.executable, "-c", script, str(tmp_path / "pipe")], capture_output=True, text=True,
                         timeout=30)
    assert (run.returncode, run.stdout, run.stderr) == (0, '<r a="2"/>\n', "")
