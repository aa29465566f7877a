"""Cipher objects: tokens against an independent calculation, keys, bounds."""
import runpy
import types
import pathlib

import pytest

import zqb

KEY = b"sixteen chars!!!"


def runpy_module(path):
    """The Python file at path, run as a module."""
    namespace = runpy.run_path(str(path))
    return types.SimpleNamespace(**namespace)


def oracle():
    """tests/tools/crypto_vectors.py: the cipher and the token format written out again in plain Python."""
    path = pathlib.Path(__file__).resolve().parents[2] / "tests" / "tools" / "crypto_vectors.py"
    # The plain transcription runs as a module of its own, loaded from its path.
    return runpy_module(path)


@pytest.mark.parametrize("text", [b"", b"a", b"s3cret pass", b"1234", b"12345678", bytes(range(1, 189)), b"x" * 5000])
def test_tokens_are_those_of_the_independent_calculation(text):
    expected = oracle().token(text, KEY)
    cipher = zqb.Cipher(KEY)
    assert cipher.encrypt(text) == expected
    assert cipher.encrypt(text, name_safe=False) == expected.lstrip("_")
    assert cipher.decrypt_bytes(expected) == text.rstrip(b"\0")


def test_texts_come_back_and_a_name_safe_token_begins_an_xml_name():
    cipher = zqb.Cipher(KEY)
    prefixed = 0
    for n in range(40):
        text = f"välue {n}"
        token = cipher.encrypt(text)
        assert cipher.decrypt(token) == text
        assert cipher.decrypt(cipher.encrypt(text, name_safe=False)) == text
        assert token[0].isalpha() or token[0] == "_"
        prefixed += token.startswith("_")
    assert 0 < prefixed < 40


def test_each_cipher_has_its_own_key():
    ours, theirs, built_in = zqb.Cipher(KEY), zqb.Cipher(b"another key 16 b"), zqb.Cipher()
    token = ours.encrypt("s3cret pass")
    assert theirs.encrypt("s3cret pass") != token
    assert theirs.decrypt_bytes(token) != b"s3cret pass"
    assert built_in.decrypt(built_in.encrypt("s3cret pass")) == "s3cret pass"
    assert zqb.Cipher(bytearray(KEY)).encrypt("x") == ours.encrypt("x")
    with pytest.raises(TypeError):
        zqb.Cipher("sixteen chars!!!")
