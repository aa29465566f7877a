"""Documents and their groups, over the engine's selections.

The engine selects groups level by level: selecting a name at level k looks
inside the group selected at level k and makes the match the group at level
k + 1 (level 1 is the root). A group is named here by its *key*: one
(name, ordinal) pair for each level below the root, the ordinal counting the
matches of that name inside the level above as the engine counts them (at
any depth). ``Document._at`` is the key the engine has selected now, so that
moving to a group selects only the levels that differ.

A key stays right while no group is added or removed; adds and removes are
logged in ``Document._changes``, and a key taken before some of them is
checked against them (``_survives``) before it is used again.
"""
from __future__ import annotations

import os
import re
import stat
import sys
import threading
from typing import Any, Dict, Iterator, List, Optional, Tuple, Union

from . import _zqb
from ._errors import ArgumentError, Error, FileError, NotFoundError, StateError, Status
from ._path import Equals, Index, Last, Step, parse

Key = Tuple[Tuple[str, int], ...]
Text = Union[str, bytes]
PathName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

_MISSING: Any = object()
_ADD = "add"
_REMOVE = "remove"
_EVERY = sys.maxsize


def _survives_one(key: Key, change: Tuple[str, Key, str]) -> bool:
    """Whether the ordinals of key still name the same groups after change."""
    kind, where, name = change
    if kind == _ADD:
        # A group appended at the end of `where` is counted only by the steps
        # of its name that lie behind it: not by `where`, its ancestors and
        # the groups inside it.
        return (where[: len(key)] == key or key[: len(where)] == where
                or all(step[0] != name for step in key))
    # A removed group takes the groups inside it, whatever their names, with
    # it: what stays right is its ancestors, and a group of its name and
    # parent in front of it.
    if len(key) < len(where) and where[: len(key)] == key:
        return True
    if not key:
        return False
    last = len(key) - 1
    return (last < len(where) and key[:last] == where[:last] and key[last][0] == where[last][0]
            and key[last][1] < where[last][1])


# XML's Name production: the names of the groups and attributes an edit writes.
_NAME_START = (":A-Z_a-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u02ff\u0370-\u037d\u037f-\u1fff\u200c\u200d"
               "\u2070-\u218f\u2c00-\u2fef\u3001-\ud7ff\uf900-\ufdcf\ufdf0-\ufffd\U00010000-\U000effff")
_XML_NAME = re.compile(f"[{_NAME_START}][{_NAME_START}\\-.0-9\u00b7\u0300-\u036f\u203f\u2040]*")


def _written_name(name: Any) -> Any:
    """name, when it is an XML name; the engine would write blanks, quotes and
    '=' in names into the text, which no XML reader could read then."""
    text = name.decode("utf-8", "replace") if isinstance(name, bytes) else name
    if isinstance(text, str) and not _XML_NAME.fullmatch(text):
        raise ArgumentError(f"Not an XML name: {text!r}", Status.ARGUMENT)
    return name


def _where(where: Any) -> str:
    """The path a message names: given, or that of a Group (made only when needed)."""
    return where if isinstance(where, str) else where.path


def _key_path(root: str, key: Key) -> str:
    return "/".join([root] + [name if k == 1 else f"{name}[{k}]" for name, k in key])


def _first_element_name(data: bytes) -> Optional[str]:
    """The name of the first element of data as the engine finds it: the first
    '<' outside comments, CDATA sections and double-quoted texts that a name
    follows (not '?', '!' or '/'); None when data holds none."""
    at = 0
    while True:
        lt = data.find(b"<", at)
        quote = data.find(b'"', at, lt if lt >= 0 else len(data))
        if quote >= 0:
            end = data.find(b'"', quote + 1)
            if end < 0:
                return None
            at = end + 1
            continue
        if lt < 0:
            return None
        at = lt + 1
        for opening, closing in ((b"<!--", b"-->"), (b"<![CDATA[", b"]]>")):
            if data.startswith(opening, lt):
                end = data.find(closing, lt + len(opening))
                if end >= 0:
                    at = end + len(closing)
                break
        else:
            end = at
            while end < len(data) and data[end] > 0x20 and data[end] not in b">/":
                end += 1
            if end > at and data[at] not in b"?!":
                return data[at:end].decode("utf-8", "replace")


class Document:
    """An XML document held as its text, as the engine keeps it.

    Made by :func:`load`, :func:`loads` or :func:`new`. Saving writes every
    byte it was given except where an edit changed it: empty tags, quotes,
    character references, the declaration and each line's end come back as
    they were.

    Paths name groups (elements): the root's name, then child names separated
    by '/', each with optional predicates: ``config/server[2]`` is the second
    ``server`` inside the root ``config``, ``config/users/user[@name='bob']``
    the first ``user`` whose value ``name`` is ``bob``, ``config/user[last()]``
    the last ``user``. A name matches the groups of that name inside the
    group before it at any depth, as the engine counts them (a ``[2]`` may be
    a grandchild); where a path's names match several groups, the first in
    document order that the rest of the path matches is used. A predicate
    ``[@name='value']`` compares the value ``get`` reads by that name (the
    attribute, else the child group's text). The grammar is in ``zqb._path``.

    Values are named by ``name``: the attribute of the group's start tag, or
    else the text of its first child group of that name; ``name=None`` stands
    for the group's own text (read as the value of its own name, so an
    attribute of the same name comes first).

    Texts go in as ``str`` (UTF-8) or ``bytes`` and come out as ``str``
    (``get_bytes`` and ``bytes(doc)`` give the bytes). A document may be used
    from several threads: its calls take a lock, one at a time; loads and
    saves run without the GIL.
    """

    def __init__(self, native: Any, root: Optional[str] = None, filename: Optional[str] = None) -> None:
        self._native = native
        self._lock = threading.RLock()
        self._root = root
        self._filename = filename
        self._at: Key = ()
        self._changes: List[Tuple[str, Key, str]] = []
        self._counts: Dict[Tuple[Key, str], Tuple[int, int]] = {}
        self._scratch: Any = None

    # ---- the document as a whole ------------------------------------------

    @property
    def root(self) -> str:
        """The root element's name."""
        with self._lock:
            if self._root is None:
                self._root = _first_element_name(self._native.text()) or ""
            return self._root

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
            target = None if path is None else os.fsencode(path)
            if target is None and self._filename is None:
                raise ArgumentError("No file name: the text was not loaded from a file", Status.ARGUMENT)
            self._native.save(target)

    def close(self) -> None:
        """Drops the text; the document refuses further calls with StateError."""
        with self._lock:
            self._native.close()
            self._at = ()
            self._changes.append((_REMOVE, (), ""))
            self._counts.clear()

    def __repr__(self) -> str:
        where = f" file={self._filename!r}" if self._filename else ""
        root = f" root={self._root!r}" if self._root is not None else ""
        return f"<zqb.Document{root}{where}>"

    # ---- paths --------------------------------------------------------------

    def get(self, path: str, name: Optional[str] = None, default: Any = _MISSING) -> str:
        """The value ``name`` of the group at ``path`` (``None``: the group's
        own text), entities decoded.

        Raises NotFoundError (a KeyError) when the group or the value is
        missing, unless a ``default`` is given, which is returned instead;
        UnicodeDecodeError for a value that is not UTF-8 (see ``get_bytes``).
        """
        with self._lock:
            return self._value(self._find_key(path, default), name, True, default, path)

    def get_bytes(self, path: str, name: Optional[str] = None, default: Any = _MISSING) -> bytes:
        """The value as ``get`` finds it, as bytes, for values in other encodings."""
        with self._lock:
            return self._value(self._find_key(path, default), name, False, default, path)

    def set(self, path: str, name: Optional[str], value: Text) -> None:
        """Writes ``value`` as the value ``name`` of the group at ``path``:
        an existing attribute or child text is replaced, a missing attribute
        is added; ``name=None`` writes the group's own text. Entities are
        encoded. A value equal to the one there changes nothing."""
        with self._lock:
            self._set(self._find_key(path), name, value, path)

    def add(self, path: str, group: str, text: Optional[Text] = None, /, **attributes: Text) -> "Group":
        """Appends a group ``group`` inside the group at ``path``, on a line
        of its own in the layout of its siblings, with ``text`` as its text
        (none: an empty tag) and the attributes given; returns it. A name
        that is no Python identifier goes in as ``**{"xml:lang": "en"}``.
        Nothing changes when any part is refused."""
        with self._lock:
            return self._add(self._find_key(path), group, text, attributes)

    def remove(self, path: str, name: Optional[str] = None) -> None:
        """Removes the group at ``path`` with its line and the comment lines
        above it, or, with ``name``, its attribute ``name``."""
        with self._lock:
            self._remove(self._find_key(path), name, path)

    def comment(self, path: str, text: Text) -> None:
        """Writes a comment line with ``text`` above the group at ``path``."""
        with self._lock:
            self._at_key(self._find_key(path))
            self._native.insert_comment(text)

    def remove_comments(self, path: str) -> None:
        """Removes the comment lines right above the group at ``path`` (the
        comments themselves: nothing commented out comes back)."""
        with self._lock:
            key = self._find_key(path)
            self._at_key(key)
            self._native.delete_comment(self._name_of(key))

    def find(self, path: str) -> "Group":
        """The group at ``path``; NotFoundError when there is none."""
        with self._lock:
            return Group(self, self._find_key(path), len(self._changes))

    def find_all(self, path: str) -> Iterator["Group"]:
        """Every group ``path`` matches, in document order.

        The groups of the iteration may be read and changed as it goes, and
        each may be removed (``group.remove()``) before the next is asked for.
        A group added where the iteration has yet to come is met by it (as an
        item appended to a list being iterated); an add or remove that may
        have moved the groups it counted ends it with StateError.
        """
        steps = self._document_steps(path)
        return _Groups(self, self._matches((), steps[1:]))

    def __contains__(self, path: object) -> bool:
        if not isinstance(path, str):
            return False
        with self._lock:
            return self._find_key(path, None) is not None

    # ---- the work behind the calls -------------------------------------------

    def _document_steps(self, path: str) -> Tuple[Step, ...]:
        steps = parse(path)
        if steps[0].name != self.root:
            raise NotFoundError(f"The root is {self.root!r}: a path begins with the root's name",
                                Status.NOT_FOUND, path)
        return steps

    def _find_key(self, path: str, default: Any = _MISSING) -> Optional[Key]:
        steps = parse(path)
        if steps[0].name != self.root and default is not _MISSING:
            return None
        return self._first_key((), self._document_steps(path)[1:], path, default)

    def _first_key(self, base: Key, steps: Tuple[Step, ...], path: str, default: Any = _MISSING) -> Optional[Key]:
        for key in self._matches(base, steps):
            return key
        if default is not _MISSING:
            return None
        raise NotFoundError("No such group", Status.NOT_FOUND, path)

    def _name_of(self, key: Key) -> str:
        return key[-1][0] if key else self.root

    def _value(self, key: Optional[Key], name: Optional[str], as_text: bool, default: Any, where: Any) -> Any:
        """The value name of key's group. where: the path for a message, or the Group."""
        if key is None:
            return default
        if self._at is not key:
            self._at_key(key)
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
        if self._at is not key:
            self._at_key(key)
        native = self._native
        if not isinstance(value, (str, bytes)):
            raise TypeError(f"a value is str or bytes, not {type(value).__name__}")
        target = self._name_of(key) if name is None else _written_name(name)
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

    def _add(self, parent: Key, group: str, text: Optional[Text], attributes: Dict[str, Text]) -> "Group":
        _written_name(group)
        for attribute in attributes:
            _written_name(attribute)
        if text is not None or attributes:
            self._try_add(group, text, attributes)
        self._at_key(parent)
        native = self._native
        if text is None:
            native.insert_group(group)
        else:
            native.insert_group_value(group, text, False)
        self._changes.append((_ADD, parent, group))
        key = parent + ((group, self._count(parent, group)),)
        if attributes:
            self._at_key(key)
            for attribute, value in attributes.items():
                native.set_attribute(attribute, value)
        return Group(self, key, len(self._changes))

    def _try_add(self, group: str, text: Optional[Text], attributes: Dict[str, Text]) -> None:
        """Makes the same group in a small document of its own first, so that
        a name or value the engine refuses is refused before anything changes."""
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

    def _count(self, parent: Key, name: str) -> int:
        """How many groups called name the group parent holds (at any depth),
        from the count kept for it where the changes since allow."""
        known = self._counts.get((parent, name))
        count: Optional[int] = None
        if known is not None:
            count, since = known
            for change in self._changes[since:]:
                if change[0] == _REMOVE or not _survives_one(parent, change):
                    count = None
                    break
                if change[2] == name and change[1][: len(parent)] == parent:
                    count += 1
        if count is None:
            self._at_key(parent)
            count = self._native.select_nth(name, len(parent) + 1, True, _EVERY)
            self._at = parent + ((name, count),) if count else parent
        self._counts[(parent, name)] = (count, len(self._changes))
        return count

    def _remove(self, key: Key, name: Optional[str], where: Any) -> None:
        if name is not None:
            self._at_key(key)
            self._native.delete_attribute(name)
            return
        if not key:
            raise ArgumentError("The root cannot be removed", Status.ARGUMENT, _where(where))
        self._at_key(key)
        self._native.delete_group(key[-1][0])
        # The deleted group's level is dropped, so the engine's selection is the parent's.
        self._native.select_up()
        self._at = key[:-1]
        self._changes.append((_REMOVE, key, key[-1][0]))
        self._counts.clear()

    def _survives(self, key: Key, since: int) -> bool:
        return all(_survives_one(key, change) for change in self._changes[since:])

    def _at_key(self, key: Key) -> None:
        """Selects the group of key; StateError when it is gone."""
        if not self._select(key):
            raise StateError(f"The group {_key_path(self.root, key)} is no longer there", Status.STATE)

    def _select(self, key: Key) -> bool:
        """Selects the group of key; False when there is none."""
        try:
            return self._goto(key)
        except StateError:
            # A removal took an ancestor's entry with it: from the root again.
            self._native.select_nth(self.root, 0, True, 1)
            self._at = ()
            return self._goto(key)

    def _goto(self, key: Key) -> bool:
        """Selects the group of key, selecting only the levels where it and
        the selection now differ. False when a level has no such match."""
        at = self._at
        if at == key:
            return True
        native = self._native
        common = 0
        most = min(len(at), len(key))
        while common < most and at[common] == key[common]:
            common += 1
        if common == len(key):
            for _ in range(len(at) - len(key)):
                native.select_up()
            self._at = key
            return True
        for i in range(common, len(key)):
            name, ordinal = key[i]
            if i == common and i < len(at) and at[i][0] == name and at[i][1] < ordinal:
                # The same name further on at this level: on from the one selected.
                done = native.select_nth(name, i + 1, False, ordinal - at[i][1])
                reached = at[i][1] + done
            else:
                done = native.select_nth(name, i + 1, True, ordinal)
                reached = done
            if reached < ordinal:
                if done:
                    self._at = key[:i] + ((name, reached),)
                elif i > common:
                    self._at = key[:i]
                return False
        self._at = key
        return True

    def _matches(self, base: Key, steps: Tuple[Step, ...]) -> Iterator[Key]:
        """The keys of the groups steps name inside the group of base, in
        document order; each is selected when it is produced."""
        if not steps:
            return iter((base,))
        if len(steps) == 1:
            return self._step(base, steps[0])
        return self._nested(base, steps)

    def _nested(self, base: Key, steps: Tuple[Step, ...]) -> Iterator[Key]:
        rest = steps[1:]
        for key in self._step(base, steps[0]):
            yield from self._matches(key, rest)

    def _step(self, base: Key, step: Step) -> Iterator[Key]:
        predicates = step.predicates
        if predicates and isinstance(predicates[0], Index):
            # The n-th of all: selected at once, by the engine's count.
            keys = self._nth_child(base + ((step.name, predicates[0].number),))
            predicates = predicates[1:]
        else:
            keys = self._children(base, step.name)
        for predicate in predicates:
            if isinstance(predicate, Index):
                keys = self._nth(keys, predicate.number)
            elif isinstance(predicate, Last):
                keys = self._last(keys)
            else:
                keys = self._equal(keys, predicate)
        return keys

    def _children(self, base: Key, name: str) -> Iterator[Key]:
        """Every group called name inside base's group, by ordinal. The one
        produced last may be removed before the next is asked for."""
        native = self._native
        changes = self._changes
        level = len(base) + 1
        ordinal = 1
        self._at_key(base)
        found = native.select_nth(name, level, True, 1)
        while found:
            key = base + ((name, ordinal),)
            self._at = key
            since = len(changes)
            yield key
            removed = False
            if len(changes) != since:
                for change in changes[since:]:
                    if change[0] == _REMOVE and change[1] == key and not removed:
                        removed = True
                    elif not _survives_one(key, change):
                        raise StateError(f"The groups of {_key_path(self.root, base)} changed during the iteration",
                                         Status.STATE)
            if not removed:
                ordinal += 1
            if self._at is key:
                found = native.select_nth(name, level, False, 1)
            else:
                found = self._goto(base + ((name, ordinal),))

    def _nth_child(self, key: Key) -> Iterator[Key]:
        if self._select(key):
            yield key

    def _nth(self, keys: Iterator[Key], number: int) -> Iterator[Key]:
        for count, key in enumerate(keys, 1):
            if count == number:
                yield key
                return

    def _last(self, keys: Iterator[Key]) -> Iterator[Key]:
        last = None
        for last in keys:
            pass
        if last is not None and self._goto(last):
            yield last

    def _equal(self, keys: Iterator[Key], predicate: Equals) -> Iterator[Key]:
        wanted = predicate.value.encode("utf-8")
        for key in keys:
            if self._native.get(predicate.name, False) == wanted:
                yield key


class _Groups:
    """The iterator of find_all: each step under the document's lock."""

    __slots__ = ("_doc", "_keys")

    def __init__(self, doc: Document, keys: Iterator[Key]) -> None:
        self._doc = doc
        self._keys = keys

    def __iter__(self) -> "_Groups":
        return self

    def __next__(self) -> "Group":
        doc = self._doc
        with doc._lock:
            key = next(self._keys)
            return Group(doc, key, len(doc._changes))


class Group:
    """One group (element) of a document, as ``find``, ``find_all`` and
    ``add`` give it: read and change its values, its text and its children.

    A group stays usable while the document's groups change in ways that
    leave it where it was: values set anywhere, groups added at the end of
    an ancestor or inside it, groups added or removed inside it, a group of
    its name and parent behind it removed. After an add or remove that may
    have moved it, its calls raise StateError: find it again.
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
    def path(self) -> str:
        """A path that names this group: its name and ordinal at each level (``config/users/user[3]``)."""
        return _key_path(self._doc.root, self._key)

    def _use(self) -> Key:
        doc = self._doc
        if self._since != len(doc._changes):
            if not doc._survives(self._key, self._since):
                raise StateError("The document's groups changed since this group was found: find it again",
                                 Status.STATE, self.path)
            self._since = len(doc._changes)
        return self._key

    def get(self, name: Optional[str] = None, default: Any = _MISSING) -> str:
        """The value ``name`` (None: the group's own text), as Document.get reads it."""
        doc = self._doc
        with doc._lock:
            return doc._value(self._use(), name, True, default, self)

    def get_bytes(self, name: Optional[str] = None, default: Any = _MISSING) -> bytes:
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

    def add(self, group: str, text: Optional[Text] = None, /, **attributes: Text) -> "Group":
        """Appends a child group, as Document.add does; returns it."""
        doc = self._doc
        with doc._lock:
            return doc._add(self._use(), group, text, attributes)

    def comment(self, text: Text) -> None:
        """Writes a comment line above the group."""
        doc = self._doc
        with doc._lock:
            doc._at_key(self._use())
            doc._native.insert_comment(text)

    def remove_comments(self) -> None:
        """Removes the comment lines right above the group."""
        doc = self._doc
        with doc._lock:
            key = self._use()
            doc._at_key(key)
            doc._native.delete_comment(doc._name_of(key))

    def find(self, path: str) -> "Group":
        """The group at ``path`` inside this one (a path without the root: ``user[2]/email``)."""
        doc = self._doc
        with doc._lock:
            key = doc._first_key(self._use(), parse(path, relative=True), f"{self.path}/{path}")
            assert key is not None
            return Group(doc, key, len(doc._changes))

    def find_all(self, path: str) -> Iterator["Group"]:
        """Every group ``path`` matches inside this one, as Document.find_all gives them."""
        doc = self._doc
        with doc._lock:
            base = self._use()
        return _Groups(doc, doc._matches(base, parse(path, relative=True)))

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
        return f"<zqb.Group {self.path}>"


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
            return _first_element_name(file.read(1 << 16))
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
    return Document(native, root if root else _first_element_name(data))


def new(root: str) -> Document:
    """A new document: the declaration, a header comment line and an empty root ``root``."""
    native = _zqb.Document()
    native.create(_written_name(root))
    return Document(native, root)
