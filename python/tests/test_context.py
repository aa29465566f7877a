"""The edit context: saved on a clean exit when changed, the file left alone otherwise."""
import os

import pytest

import zqb

from conftest import SETTINGS


def identity(path):
    st = os.stat(path)
    return st.st_ino, st.st_mtime_ns, path.read_bytes()


def test_a_clean_exit_with_a_change_saves_the_file(settings_file):
    with zqb.edit(settings_file, root="config") as doc:
        doc.set("config/server", "port", "9443")
        assert settings_file.read_bytes() == SETTINGS
    assert settings_file.read_bytes() == SETTINGS.replace(b'"8443"', b'"9443"')
    assert not doc.changed


def test_a_clean_exit_without_a_change_writes_nothing(settings_file):
    before = identity(settings_file)
    with zqb.edit(settings_file) as doc:
        assert doc.get("config/server", "port") == "8443"
        doc.set("config/server", "port", "8443")
    assert identity(settings_file) == before


def test_an_exception_leaves_the_file_alone(settings_file):
    before = identity(settings_file)
    with pytest.raises(KeyError):
        with zqb.edit(settings_file) as doc:
            doc.set("config/server", "port", "9443")
            doc.get("config/server", "timeout")
    assert identity(settings_file) == before
    assert os.listdir(settings_file.parent) == ["settings.xml"]


def test_a_plain_load_never_saves_by_itself(settings_file):
    before = identity(settings_file)
    doc = zqb.load(settings_file)
    doc.set("config/server", "port", "9443")
    del doc
    assert identity(settings_file) == before


def test_save_writes_the_file_it_was_loaded_from_or_another(settings_file, tmp_path):
    doc = zqb.load(settings_file)
    doc.set("config/server", "port", "1")
    doc.save(tmp_path / "copy.xml")
    assert settings_file.read_bytes() == SETTINGS and doc.filename == str(settings_file)
    doc.save()
    assert settings_file.read_bytes() == (tmp_path / "copy.xml").read_bytes() != SETTINGS


def test_a_document_is_freed_with_its_last_reference(settings_file):
    # Its text is as large as the file: it must not wait for the cycle collector.
    import gc
    import weakref

    gc.disable()
    try:
        doc = zqb.load(settings_file)
        groups = list(doc.find_all("config/users/user"))
        assert doc.root == "config" and groups[0]["name"] == "ann"
        gone = weakref.ref(doc)
        del doc, groups
        assert gone() is None
    finally:
        gc.enable()
