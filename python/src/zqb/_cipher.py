"""Ciphers: short texts as tokens that may stand in XML names and values."""
from __future__ import annotations

from typing import Optional, Union

from . import _zqb


class Cipher:
    """Turns texts into tokens and back with a key of its own.

    ``key``: 16 bytes (read as four little-endian 32-bit words, as ``zqb
    encrypt --key-file`` reads a key file); None for the library's built-in
    key, that of the build. Tokens are made of letters, digits, '-' and '.',
    are deterministic and carry no check: a token made with another key
    decrypts to other bytes without an error. They keep a value from being
    read at a glance; they are no authenticated encryption.
    """

    def __init__(self, key: Optional[bytes] = None) -> None:
        self._native = _zqb.Cipher(key)

    def encrypt(self, text: Union[str, bytes], *, name_safe: bool = True) -> str:
        """The token of ``text`` (up to 1 MB; a str as UTF-8). With
        ``name_safe`` a '_' goes in front of a token that could not begin an
        XML name."""
        return self._native.encrypt(text, name_safe)

    def decrypt(self, token: Union[str, bytes]) -> str:
        """The text of a token, decoded as UTF-8 (UnicodeDecodeError for a
        token of another key, mostly; see ``decrypt_bytes``)."""
        return self.decrypt_bytes(token).decode("utf-8")

    def decrypt_bytes(self, token: Union[str, bytes]) -> bytes:
        """The bytes of a token's text: its decrypted block up to the first NUL."""
        return self._native.decrypt(token)
