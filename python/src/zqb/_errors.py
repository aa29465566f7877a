"""The exceptions of zqb, one class per kind of refusal."""
from __future__ import annotations

import enum
import errno as _errno
import os
import re
from typing import Optional

from . import _zqb


class Status(enum.IntEnum):
    """The library's status codes, as zqb.h defines them."""

    OK = _zqb.OK
    NOT_FOUND = _zqb.ERR_NOT_FOUND
    ARGUMENT = _zqb.ERR_ARGUMENT
    TOO_LONG = _zqb.ERR_TOO_LONG
    FILE = _zqb.ERR_FILE
    MEMORY = _zqb.ERR_MEMORY
    NO_DOCUMENT = _zqb.ERR_NO_DOCUMENT
    STATE = _zqb.ERR_STATE
    INTERNAL = _zqb.ERR_INTERNAL


class Error(Exception):
    """A call the library (or the package) refused.

    ``message`` is the library's message, ``code`` its :class:`Status`, and
    ``path`` the document path concerned, when there is one; ``str()`` of the
    exception gives the path, then the message.
    """

    def __init__(self, message: str, code: int = Status.INTERNAL, path: Optional[str] = None) -> None:
        super().__init__(message)
        self.message = message
        self.code = Status(code)
        self.path = path

    def __str__(self) -> str:
        return f"{self.path}: {self.message}" if self.path else self.message


class NotFoundError(Error, KeyError):
    """No such root, group or value (``Status.NOT_FOUND``).

    A :class:`KeyError`, and so a :class:`LookupError`: ``except KeyError``
    catches a missing value as it does for a mapping.
    """


class ArgumentError(Error, ValueError):
    """A name, value, path or level the library does not take (``Status.ARGUMENT``)."""


class TooLongError(ArgumentError):
    """A name, path or text over its bound (``Status.TOO_LONG``)."""


class FileError(Error, OSError):
    """A file that could not be read or written (``Status.FILE``).

    An :class:`OSError`: ``errno`` and ``strerror`` hold the system's reason
    where the message gives one, ``filename`` the file.
    """


class OutOfMemoryError(Error, MemoryError):
    """Out of memory (``Status.MEMORY``); the document is as it was."""


class StateError(Error, RuntimeError):
    """The document's state refuses the call: no text loaded, a group that was
    deleted, or a group found before the document's groups changed
    (``Status.NO_DOCUMENT``, ``Status.STATE``)."""


_CLASSES = {
    Status.NOT_FOUND: NotFoundError,
    Status.ARGUMENT: ArgumentError,
    Status.TOO_LONG: TooLongError,
    Status.FILE: FileError,
    Status.MEMORY: OutOfMemoryError,
    Status.NO_DOCUMENT: StateError,
    Status.STATE: StateError,
}

# "Cannot open file NAME: REASON", the form of the library's file failures.
_FILE_MESSAGE = re.compile(r"Cannot \w+ file (.*): ([^:]*)\Z", re.S)
_ERRNO_OF_REASON = {os.strerror(number): number for number in sorted(_errno.errorcode, reverse=True)}


def error_for(code: int, message: str, path: Optional[str] = None) -> Error:
    """The exception for a status code and message."""
    status = Status(code) if code in Status._value2member_map_ else Status.INTERNAL
    error = _CLASSES.get(status, Error)(message, status, path)
    if isinstance(error, FileError):
        found = _FILE_MESSAGE.match(message)
        if found:
            error.filename = found.group(1)
            error.strerror = found.group(2)
            number = _ERRNO_OF_REASON.get(found.group(2))
            if number is not None:
                error.errno = number
    return error
