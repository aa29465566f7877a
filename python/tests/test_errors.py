"""Refusals as exceptions: the class, the status code and the message."""
import errno
import os

import pytest

import zqb

from conftest import SETTINGS


def test_a_missing_file_is_a_file_error_with_the_system_s_reason(tmp_path):
    with pytest.raises(zqb.FileError) as refused:
        zqb.load(tmp_path / "missing.xml")
    error = refused.value
    assert isinstance(error, OSError) and isinstance(error, zqb.Error)
    assert error.code == zqb.Status.FILE
    assert (error.errno, error.strerror) == (errno.ENOENT, os.strerror(errno.ENOENT))
    assert error.filename == str(tmp_path / "missing.xml")
    assert str(error) == f"Cannot open file {tmp_path / 'missing.xml'}: {os.strerror(errno.ENOENT)}"


def test_a_folder_is_refused_as_a_file_to_read_or_write(tmp_path):
    for attempt in (lambda: zqb.load(tmp_path), lambda: zqb.new("r").save(tmp_path)):
        with pytest.raises(zqb.FileError) as refused:
            attempt()
        assert refused.value.errno == errno.EISDIR


def test_a_save_that_fails_leaves_the_target_and_no_other_file(tmp_path, settings_file):
    doc = zqb.load(settings_file)
    doc.set("config/server", "port", "1")
    with pytest.raises(zqb.FileError) as refused:
        doc.save(tmp_path / "no" / "such" / "folder.xml")
    assert refused.value.errno == errno.ENOENT
    assert sorted(os.listdir(tmp_path)) == ["settings.xml"]
    assert settings_file.read_bytes() == SETTINGS


@pytest.mark.parametrize(
    "call, kind, code, message",
    [
        (lambda d: zqb.loads(SETTINGS, root="settings"), zqb.NotFoundError, zqb.Status.NOT_FOUND,
         "Can't find ROOT settings"),
        (lambda d: d.get("config/server[3]", "port"), zqb.NotFoundError, zqb.Status.NOT_FOUND,
         "config/server[3]: No group config/server[3]"),
        (lambda d: d.remove("config/server", "timeout"), zqb.NotFoundError, zqb.Status.NOT_FOUND,
         "Can't find attribute timeout"),
        (lambda d: d.set("config/server", "port", "a\x01"), zqb.ArgumentError, zqb.Status.ARGUMENT,
         "config/server: Att port value: byte 1 (0x01) is not part of an XML character in UTF-8"),
        (lambda d: d.set("config/server", "bad name", "1"), zqb.ArgumentError, zqb.Status.ARGUMENT,
         "config/server: Att bad name is not an XML name"),
        (lambda d: d.add("config", "a>b"), zqb.ArgumentError, zqb.Status.ARGUMENT, "Grp a>b is not an XML name"),
        (lambda d: d.add("config", "n" * 257), zqb.TooLongError, zqb.Status.TOO_LONG, "Name"),
        (lambda d: d.save(), zqb.ArgumentError, zqb.Status.ARGUMENT, "No file name"),
        (lambda d: zqb.new("bad root"), zqb.ArgumentError, zqb.Status.ARGUMENT, ""),
        (lambda d: zqb.Cipher(b"short"), zqb.ArgumentError, zqb.Status.ARGUMENT, "A key is 16 bytes"),
        (lambda d: zqb.Cipher().encrypt(b"x" * (1 << 20 | 1)), zqb.TooLongError, zqb.Status.TOO_LONG,
         "more than 1048576 bytes"),
    ],
)
def test_each_refusal_has_its_class_code_and_message(call, kind, code, message):
    doc = zqb.loads(SETTINGS)
    with pytest.raises(kind) as refused:
        call(doc)
    assert type(refused.value) is kind
    assert refused.value.code == code
    assert message in str(refused.value)
    assert bytes(doc) == SETTINGS


def test_a_closed_document_refuses_every_call():
    doc = zqb.loads(SETTINGS)
    server = doc.find("config/server")
    doc.close()
    for call in (lambda: doc.get("config/server", "port"), lambda: bytes(doc), lambda: server.get("port")):
        with pytest.raises(zqb.StateError) as refused:
            call()
        assert isinstance(refused.value, RuntimeError)


def test_the_exception_classes_are_the_package_s():
    assert zqb.NotFoundError.__module__ == "zqb"
    assert issubclass(zqb.TooLongError, zqb.ArgumentError)
    for kind in (zqb.NotFoundError, zqb.ArgumentError, zqb.FileError, zqb.OutOfMemoryError, zqb.StateError):
        assert issubclass(kind, zqb.Error)
    error = zqb.NotFoundError("Can't find attribute x", zqb.Status.NOT_FOUND, "c/a")
    assert (error.message, error.path, str(error)) == ("Can't find attribute x", "c/a", "c/a: Can't find attribute x")
