"""Documents and their groups: the package's interface over the engine."""
from __future__ import annotations

import os
import stat
import threading
from typing import Any, Dict, Iterator, Optional, Tuple, TypeVar, Union, overload

from . import _zqb
from ._errors import ArgumentError, Error, FileError, NotFoundError, StateError, Status
from ._selection import Inside, Key, Matches, Selection, first_element_name

Text = Union[str, bytes]
PathName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
T = TypeVar("T")

_MISSING: Any = object()

def _where(where: Union[str, Group]) -> str:
    """The path a message names: given, or that of a Group (made only when needed)."""
    return where if isinstance(where, str) else where.path


class Document:
    """An XML document held as its text, as the engine keeps it.

    Made by :func:`load`, :func:`loads` or :func:`new`. Saving writes every
    byte it was given except where an edit changed it: empty tags, quotes,
    character references, the declaration and each line's end come back as
    they were.

    Paths name groups (elements) in the library's path language
    (docs/paths.md): ``config/server[2]`` is the second ``server`` inside the
    root ``config``, ``config/users/user[@name='bob']`` the users whose
    attribute ``name`` is ``bob``, ``config//port`` the ports at any depth.
    ``find_all`` gives every group a path matches, in document order; the
    other calls work on the first. A path that ends in ``/@NAME`` or
    ``/text()`` names a value for ``get``, ``set`` and ``remove`` (then no
    ``name`` goes with it).

    Values are named by ``name``: the attribute of the group's start tag, or
    else the text of the first group of that name inside it; ``name=None``
    stands for the group's own text (read as the value of its own name, so an
    attribute of the same name comes first).

    Texts go in as ``str`` (UTF-8) or ``bytes`` and come out as ``str``
    (``get_bytes`` and ``bytes(doc)`` give the bytes). A document may be used
    from several threads: its calls take a lock, one at a time; loads and
    saves run without the GIL.
    """

    def __init__(self, native: _zqb.Document, root: Optional[str] = None, filename: Optional[str] = None) -> None:
        self._native = native
        self._lock = threading.RLock()
        self._filename = filename
        self._selection = Selection(native, root)
        self._scratch: Optional[_zqb.Document] = None

    # ---- the document as a whole ----------------------------------------------

    @property
    def root(self) -> str:
        """The root element's name."""
        with self._lock:
            return self._selection.root()

    @property
    def filename(self) -> Optional[str]:
        """The file the document was loaded from, where ``save()`` writes; None for one from text or new."""
        return self._filename

    @property
    def changed(self) -> bool:
        """True when the text changed since it was loaded, made or last saved."""
        with self._lock:
            return self._native.changed()

    @property
    def text(self) -> str:
        """The whole text as it would be saved, decoded as UTF-8 (``bytes(doc)`` gives the bytes)."""
        return bytes(self).decode("utf-8")

    def __bytes__(self) -> bytes:
        with self._lock:
            return self._native.text()

    def save(self, path: Optional[PathName] = None) -> None:
        """Saves the text safely: into a new file beside the target, synced,
        then renamed over it, so the target holds its old text or the new one.

        ``path``: the target; by default the file the document was loaded from.
        Raises FileError when the file cannot be written.
        """
        with self._lock:
            if path is None and self._filename is None:
                raise ArgumentError("No file name: the text was not loaded from a file", Status.ARGUMENT)
            self._native.save(None if path is None else os.fsencode(path))

    def close(self) -> None:
        """Drops the text; the document refuses further calls with StateError."""
        with self._lock:
            self._selection.settle()
            self._native.close()
            self._selection.closed()

    def __repr__(self) -> str:
        where = f" file={self._filename!r}" if self._filename else ""
        root = f" root={self._selection.root_name!r}" if self._selection.root_name is not None else ""
        return f"<zqb.Document{root}{where}>"

    # ---- paths ------------------------------------------------------------------

    @overload
    def get(self, path: str, name: Optional[str] = None) -> str: ...

    @overload
    def get(self, path: str, name: Optional[str], default: T) -> Union[str, T]: ...

    def get(self, path: str, name: Optional[str] = None, default: Any = _MISSING) -> Any:
        """The value ``name`` of the group at ``path`` (``None``: the group's
        own text), entities decoded.

        Raises NotFoundError (a KeyError) when the group or the value is
        missing, unless a ``default`` is given, which is returned instead;
        UnicodeDecodeError for a value that is not UTF-8 (see ``get_bytes``).
        """
        with self._lock:
            key = self._find_key(path, default)
            return self._value(key, self._value_name(path, name), True, default, path)

    @overload
    def get_bytes(self, path: str, name: Optional[str] = None) -> bytes: ...

    @overload
    def get_bytes(self, path: str, name: Optional[str], default: T) -> Union[bytes, T]: ...

    def get_bytes(self, path: str, name: Optional[str] = None, default: Any = _MISSING) -> Any:
        """The value as ``get`` finds it, as bytes, for values in other encodings."""
        with self._lock:
            key = self._find_key(path, default)
            return self._value(key, self._value_name(path, name), False, default, path)

    def set(self, path: str, name: Optional[str], value: Text) -> None:
        """Writes ``value`` as the value ``name`` of the group at ``path``:
        an existing attribute or child text is replaced, a missing attribute
        is added; ``name=None`` writes the group's own text. Entities are
        encoded. A value equal to the one there changes nothing."""
        with self._lock:
            key = self._key(path)
            self._set(key, self._value_name(path, name), value, path)

    def add(self, path: str, group: str, text: Optional[Text] = None, /, **attributes: Text) -> Group:
        """Appends a group ``group`` inside the group at ``path``, on a line
        of its own after the last child, indented by its level: a start and
        an end tag with ``text`` (if any) between them and the attributes
        given; returns it. A name that is no Python identifier goes in as
        ``**{"xml:lang": "en"}``. Nothing changes when any part is refused."""
        with self._lock:
            return self._add(self._group_key(path), group, text, attributes)

    def remove(self, path: str, name: Optional[str] = None) -> None:
        """Removes the group at ``path`` with its line and the comment lines
        above it, or, with ``name``, its attribute ``name``."""
        with self._lock:
            key = self._key(path)
            if self._native.path_target()[0] == _zqb.PATH_TEXT:
                raise ArgumentError("A group's own text is not removed: set it to ''", Status.ARGUMENT, path)
            self._remove(key, self._value_name(path, name), path)

    def comment(self, path: str, text: Text) -> None:
        """Writes a comment line with ``text`` above the group at ``path``."""
        with self._lock:
            self._comment(self._group_key(path), text)

    def remove_comments(self, path: str) -> None:
        """Removes the comment lines right above the group at ``path`` (the
        comments themselves: nothing commented out comes back)."""
        with self._lock:
            self._remove_comments(self._group_key(path))

    def find(self, path: str) -> Group:
        """The group at ``path``; NotFoundError when there is none."""
        with self._lock:
            return Group(self, self._group_key(path), len(self._selection.changes))

    def find_all(self, path: str) -> Iterator[Group]:
        """Every group ``path`` matches, in document order.

        The document may be changed as the iteration goes: each group may be
        read, edited and removed before the next is asked for, and groups may
        be added and removed anywhere. A group removed before the iteration
        reaches it is passed over; groups the path matches that were added
        behind the last one given are met at the end (as items appended to a
        list being iterated). The iteration ends with StateError when a group
        around the last one given is removed.
        """
        with self._lock:
            return self._find_all(path, path)

    def __contains__(self, path: object) -> bool:
        """Whether ``path`` matches a group (and, for a path that ends in
        ``/@NAME`` or ``/text()``, the first one has that value)."""
        if not isinstance(path, str):
            return False
        with self._lock:
            key = self._find_key(path, None)
            if key is None:
                return False
            if self._native.path_target()[0] == _zqb.PATH_GROUP:
                return True
            return self._value(key, self._value_name(path, None), False, None, path) is not None

    # ---- the work behind the calls --------------------------------------------

    def _find_key(self, path: str, default: Any, shown: Optional[str] = None,
                  inside: Optional[Inside] = None) -> Optional[Key]:
        """The key of the first group path matches; None when there is none
        and a default is given. shown: the path a message names; inside: the
        group and the path inside it that path stands for."""
        if not isinstance(path, str):
            raise TypeError(f"a path is a str, not {type(path).__name__}")
        key = self._selection.find(path, inside)
        if key is None and default is _MISSING:
            raise self._not_found(path, path if shown is None else shown)
        return key

    def _key(self, path: str, shown: Optional[str] = None, inside: Optional[Inside] = None) -> Key:
        key = self._find_key(path, _MISSING, shown, inside)
        assert key is not None
        return key

    def _group_key(self, path: str, shown: Optional[str] = None, inside: Optional[Inside] = None) -> Key:
        """The key of the first group path matches, for a call that works on the group itself."""
        key = self._key(path, shown, inside)
        self._refuse_value_path(path if shown is None else shown)
        return key

    def _find_all(self, path: str, shown: str, inside: Optional[Inside] = None) -> Iterator[Group]:
        if not isinstance(path, str):
            raise TypeError(f"a path is a str, not {type(path).__name__}")
        matches = self._selection.find_all(path, inside)
        self._refuse_value_path(shown)
        if matches is None:
            if self._no_root(path):
                raise self._not_found(path, shown)
            return iter(())
        return _Groups(self, matches)

    def _refuse_value_path(self, shown: str) -> None:
        """Refuses the last path where it names a value and the call works on groups."""
        target, _ = self._native.path_target()
        if target != _zqb.PATH_GROUP:
            raise ArgumentError("The path names a value (@NAME or text()), not a group", Status.ARGUMENT, shown)

    def _value_name(self, path: str, name: Optional[str]) -> Optional[str]:
        """The value a call with the last path and name works on: name, or
        the NAME of a final /@NAME (None: the group's own text)."""
        target, value = self._native.path_target()
        if target == _zqb.PATH_GROUP:
            return name
        if name is not None:
            raise ArgumentError("A path that ends in @NAME or text() names the value: no name goes with it",
                                Status.ARGUMENT, path)
        return value

    def _no_root(self, path: str) -> bool:
        """Whether the last path matched nothing because its first step names another root."""
        if self._native.steps_matched() or path.startswith("//"):
            return False
        root = self.root
        named = path[1:] if path.startswith("/") else path
        return not (named == root or named.startswith((root + "/", root + "[")))

    def _not_found(self, path: str, shown: str) -> NotFoundError:
        """The NotFoundError for a path that matched nothing, with the library's message."""
        message = self._native.error()
        if self._no_root(path):
            message += f" (its root is {self.root})"
        return NotFoundError(message, Status.NOT_FOUND, shown)

    def _name_of(self, key: Key) -> str:
        return key[-1][0] if key else self.root

    def _value(self, key: Optional[Key], name: Optional[str], as_text: bool, default: Any, where: Any) -> Any:
        """The value name of key's group. where: the path for a message, or the Group."""
        if key is None:
            return default
        self._selection.select(key)
        try:
            value = self._native.get(self._name_of(key) if name is None else name, as_text)
        except UnicodeDecodeError as error:
            raise UnicodeDecodeError(error.encoding, error.object, error.start, error.end,
                                     f"{error.reason} (get_bytes gives the value's bytes)") from None
        if value is not None:
            return value
        if default is not _MISSING:
            return default
        raise NotFoundError(self._native.error(), Status.NOT_FOUND, _where(where))

    def _set(self, key: Key, name: Optional[str], value: Text, where: Any) -> None:
        self._selection.select_for_edit(key)
        native = self._native
        if not isinstance(value, (str, bytes)):
            raise TypeError(f"a value is str or bytes, not {type(value).__name__}")
        target = self._name_of(key) if name is None else name
        # A value already there is not written again, so the document stays unchanged.
        if native.get(target, False) == (value.encode("utf-8") if isinstance(value, str) else value):
            return
        try:
            if name is None:
                native.put(target, value)
            else:
                native.set_attribute(target, value)
        except Error as error:
            error.path = _where(where)
            raise

    def _add(self, parent: Key, group: str, text: Optional[Text], attributes: Dict[str, Text]) -> Group:
        if text is not None or attributes:
            self._try_add(group, text, attributes)
        selection = self._selection
        selection.select_for_edit(parent)
        native = self._native
        if text is None:
            native.insert_group(group)
        else:
            native.insert_group_value(group, text, False)
        key = selection.added(parent, group)
        if attributes:
            selection.select(key)
            for attribute, value in attributes.items():
                native.set_attribute(attribute, value)
        return Group(self, key, len(selection.changes))

    def _try_add(self, group: str, text: Optional[Text], attributes: Dict[str, Text]) -> None:
        """Makes the same group in a small document of its own first, so that
        a name or value the engine refuses is refused before anything changes
        (the engine takes a text it refuses after it has added the group)."""
        if self._scratch is None:
            self._scratch = _zqb.Document()
        scratch = self._scratch
        scratch.create("t")
        if text is None:
            scratch.insert_group(group)
        else:
            scratch.insert_group_value(group, text, True)
        if attributes:
            scratch.select_nth(group, 1, True, 1)
            for attribute, value in attributes.items():
                scratch.set_attribute(attribute, value)

    def _remove(self, key: Key, name: Optional[str], where: Any) -> None:
        self._selection.select_for_edit(key)
        if name is not None:
            self._native.delete_attribute(name)
            return
        if not key:
            raise ArgumentError("The root cannot be removed", Status.ARGUMENT, _where(where))
        self._native.delete_group(key[-1][0])
        self._selection.removed(key)

    def _comment(self, key: Key, text: Text) -> None:
        self._selection.select_for_edit(key)
        self._native.insert_comment(text)

    def _remove_comments(self, key: Key) -> None:
        self._selection.select_for_edit(key)
        self._native.delete_comment(self._name_of(key))


class _Groups:
    """The iterator of find_all: each step under the document's lock."""

    __slots__ = ("_doc", "_matches")

    def __init__(self, doc: Document, matches: Matches) -> None:
        self._doc = doc
        self._matches = matches

    def __iter__(self) -> _Groups:
        return self

    def __next__(self) -> Group:
        doc = self._doc
        with doc._lock:
            key = self._matches.next_key()
            if key is None:
                raise StopIteration
            return Group(doc, key, len(doc._selection.changes))


class Group:
    """One group (element) of a document, as ``find``, ``find_all`` and
    ``add`` give it: read and change its values, its text and its children.

    A group is the same group for as long as it is in the document: adds
    and removes of other groups move it to its new place (its ``path``
    follows), and once it is removed its calls raise StateError.
    ``group[name]`` reads a value like a mapping (KeyError when missing),
    ``group[name] = value`` sets it, ``del group[name]`` removes an attribute.
    """

    __slots__ = ("_doc", "_key", "_since")

    def __init__(self, doc: Document, key: Key, since: int) -> None:
        self._doc = doc
        self._key = key
        self._since = since

    @property
    def document(self) -> Document:
        return self._doc

    @property
    def name(self) -> str:
        """The group's name."""
        return self._doc._name_of(self._key)

    @property
    def attributes(self) -> Dict[str, str]:
        """The group's attributes, name to value, in the order written."""
        doc = self._doc
        with doc._lock:
            key = self._use()
            doc._selection.select(key)
            names = doc._native.attribute_names()
            return {name: doc._value(key, name, True, _MISSING, self) for name in names}

    @property
    def path(self) -> str:
        """A path that names this group now: its name and ordinal at each
        level (``config/users/user[3]``); StateError once it was removed."""
        doc = self._doc
        with doc._lock:
            return doc._selection.path_of(self._use())

    def _use(self) -> Key:
        """The group's key, brought up to date with the adds and removes since it was known."""
        selection = self._doc._selection
        if self._since != len(selection.changes):
            key = selection.rekey(self._key, self._since)
            if key is None:
                raise StateError("The group was removed", Status.STATE, selection.path_of(self._key))
            self._key = key
            self._since = len(selection.changes)
        return self._key

    @overload
    def get(self, name: Optional[str] = None) -> str: ...

    @overload
    def get(self, name: Optional[str], default: T) -> Union[str, T]: ...

    def get(self, name: Optional[str] = None, default: Any = _MISSING) -> Any:
        """The value ``name`` (None: the group's own text), as Document.get reads it."""
        doc = self._doc
        with doc._lock:
            return doc._value(self._use(), name, True, default, self)

    @overload
    def get_bytes(self, name: Optional[str] = None) -> bytes: ...

    @overload
    def get_bytes(self, name: Optional[str], default: T) -> Union[bytes, T]: ...

    def get_bytes(self, name: Optional[str] = None, default: Any = _MISSING) -> Any:
        """The value ``name`` as bytes."""
        doc = self._doc
        with doc._lock:
            return doc._value(self._use(), name, False, default, self)

    def set(self, name: Optional[str], value: Text) -> None:
        """Writes the value ``name`` (None: the group's own text), as Document.set does."""
        doc = self._doc
        with doc._lock:
            doc._set(self._use(), name, value, self)

    def remove(self, name: Optional[str] = None) -> None:
        """Removes the group (with its line and the comment lines above it) or, with ``name``, its attribute."""
        doc = self._doc
        with doc._lock:
            doc._remove(self._use(), name, self)

    def add(self, group: str, text: Optional[Text] = None, /, **attributes: Text) -> Group:
        """Appends a child group, as Document.add does; returns it."""
        doc = self._doc
        with doc._lock:
            return doc._add(self._use(), group, text, attributes)

    def comment(self, text: Text) -> None:
        """Writes a comment line above the group."""
        doc = self._doc
        with doc._lock:
            doc._comment(self._use(), text)

    def remove_comments(self) -> None:
        """Removes the comment lines right above the group."""
        doc = self._doc
        with doc._lock:
            doc._remove_comments(self._use())

    def find(self, path: str) -> Group:
        """The first group ``path`` matches inside this one: a path that
        begins with a child's name (``user[2]/email``) or with ``//`` (at
        any depth, ``//port``)."""
        doc = self._doc
        with doc._lock:
            return Group(doc, doc._group_key(*self._inside(path)), len(doc._selection.changes))

    def find_all(self, path: str) -> Iterator[Group]:
        """Every group ``path`` matches inside this one, as Document.find_all gives them."""
        doc = self._doc
        with doc._lock:
            return doc._find_all(*self._inside(path))

    def _inside(self, path: str) -> Tuple[str, str, Inside]:
        """The document's path for a path inside this group (the group's own
        path, then path), the path a message names, and the group with path
        (which the engine searches inside the group alone)."""
        if not isinstance(path, str):
            raise TypeError(f"a path is a str, not {type(path).__name__}")
        if path.startswith("/") and not path.startswith("//"):
            raise ArgumentError(f"Path {path}: a path inside a group begins with a child's name or '//'",
                                Status.ARGUMENT)
        selection = self._doc._selection
        key = self._use()
        between = "" if path.startswith("//") else "/"
        return selection.exact_path(key) + between + path, selection.path_of(key) + between + path, Inside(key, path)

    @property
    def text(self) -> str:
        """The group's own text (``get()``)."""
        return self.get()

    @text.setter
    def text(self, value: Text) -> None:
        self.set(None, value)

    def __getitem__(self, name: str) -> str:
        return self.get(name)

    def __setitem__(self, name: str, value: Text) -> None:
        self.set(name, value)

    def __delitem__(self, name: str) -> None:
        self.remove(name)

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and self.get(name, None) is not None

    def __repr__(self) -> str:
        try:
            return f"<zqb.Group {self.path}>"
        except StateError:
            return "<zqb.Group, removed>"


def _load_file(path: PathName, root: Optional[str]) -> Document:
    native = _zqb.Document()
    filename = os.fsdecode(path)
    target = os.fsencode(path)
    try:
        native.load_file(target, root)
    except FileError as error:
        error.filename = filename
        raise
    return Document(native, root if root else _root_of_file(target), filename)


def _root_of_file(target: bytes) -> Optional[str]:
    """The root's name from the head of a regular file (None: learnt from the text when needed)."""
    try:
        if not stat.S_ISREG(os.stat(target).st_mode):
            return None
        with open(target, "rb") as file:
            return first_element_name(file.read(1 << 16))
    except OSError:
        return None


def load(path: PathName, root: Optional[str] = None) -> Document:
    """Loads an XML file. ``root``: the root element's name, refused when the
    file has none of that name (NotFoundError); by default the file's first
    element. FileError when it cannot be read. The document never saves by
    itself: see :func:`edit`."""
    return _load_file(path, root)


def loads(text: Text, root: Optional[str] = None) -> Document:
    """A document of a text: a ``str`` is taken as UTF-8, ``bytes`` as they
    are. ``root`` as for :func:`load`."""
    if isinstance(text, str):
        data = text.encode("utf-8")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError(f"a text is str or bytes, not {type(text).__name__}")
    native = _zqb.Document()
    native.load_text(data, root)
    return Document(native, root if root else first_element_name(data))


def new(root: str) -> Document:
    """A new document: the declaration, a header comment line and an empty root ``root``."""
    native = _zqb.Document()
    native.create(root)
    return Document(native, root)
