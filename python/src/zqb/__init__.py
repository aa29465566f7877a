"""zqb: edit XML files and keep every byte you did not change.

    import zqb
    with zqb.edit("settings.xml") as doc:          # saved on a clean exit, if changed
        port = doc.get("config/server[2]", "port")
        doc.set("config/users/user[@name='bob']", "role", "admin")
        doc.add("config/users", "user", name="cy", role="viewer")

A document is the file's text: a load and a save give back every byte, and an
edit changes only the bytes of its value, group or comment line. See
:class:`Document` for paths and values, :class:`Cipher` for tokens, and the
exceptions below for what a refusal raises.
"""
from __future__ import annotations

import contextlib
from typing import Iterator, Optional

from . import _zqb
from ._cipher import Cipher
from ._document import Document, Group, PathName, load, loads, new
from ._errors import (
    ArgumentError,
    Error,
    FileError,
    NotFoundError,
    OutOfMemoryError,
    StateError,
    Status,
    TooLongError,
)

__version__: str = _zqb.version

__all__ = [
    "ArgumentError",
    "Cipher",
    "Document",
    "Error",
    "FileError",
    "Group",
    "NotFoundError",
    "OutOfMemoryError",
    "StateError",
    "Status",
    "TooLongError",
    "edit",
    "load",
    "loads",
    "new",
]


# The public classes are zqb's, wherever they are defined.
for _public in (ArgumentError, Cipher, Document, Error, FileError, Group, NotFoundError, OutOfMemoryError,
                StateError, Status, TooLongError):
    _public.__module__ = __name__
del _public


@contextlib.contextmanager
def edit(path: PathName, root: Optional[str] = None) -> Iterator[Document]:
    """Loads a file for a block of edits: on a clean exit the document is
    saved to it when something changed; when the block raises, the file is
    left as it was (and nothing is written)::

        with zqb.edit("settings.xml", root="config") as doc:
            doc.set("config/server", "port", "9443")
    """
    doc = load(path, root)
    yield doc
    if doc.changed:
        doc.save()
