"""The engine's selection of one document, as keys of groups.

The engine selects groups level by level: selecting a name at level k looks
among the children of the group selected at level k and makes the match the
group at level k + 1 (level 1 is the root). A group is named here by its
*key*: one (name, ordinal) pair for each level below the root, the ordinal
counting the children of that name of the group above. ``Selection.at`` is
the key whose groups the engine has selected level by level now, so that
moving to a group selects only the levels that differ.

Paths are the library's (docs/paths.md): it finds a path's matches, and the
key of each is read from the path the library names it alone by
(``group_key`` of the extension).

Adds and removes are logged in ``Selection.changes``. An add appends a group
behind its parent's children, which moves no key; a remove moves the keys of
the siblings of its name behind it one ordinal down and takes the groups
inside it away: ``rekey`` brings a key taken before some changes up to date.
"""
from __future__ import annotations

import sys
import weakref
from typing import Dict, List, NamedTuple, Optional, Set, Tuple

from . import _zqb
from ._errors import StateError, Status

Key = Tuple[Tuple[str, int], ...]


class Inside(NamedTuple):
    """A path inside the group of key."""
    key: Key
    path: str
Change = Tuple[str, Key, str]

ADD = "add"
REMOVE = "remove"
_EVERY = sys.maxsize
# A level no key names: the engine holds a group there that a "//" step found.
_OPAQUE = ("", 0)


def rekey_change(key: Key, change: Change) -> Optional[Key]:
    """The key of key's group after change; None when change removed it."""
    kind, where, _ = change
    if kind == ADD:
        return key
    if not where:
        return None
    level = len(where) - 1
    if len(key) <= level or key[:level] != where[:level] or key[level][0] != where[level][0]:
        return key
    ordinal, removed = key[level][1], where[level][1]
    if ordinal < removed:
        return key
    if ordinal == removed:
        return None
    return key[:level] + ((key[level][0], ordinal - 1),) + key[level + 1:]


def level_by_level(path: str) -> bool:
    """Whether the engine holds the groups of path's matches level by level,
    as selecting their keys would: not after a "//" step, which selects its
    group at the level below the group it searched in."""
    return "//" not in path


def first_element_name(data: bytes) -> Optional[str]:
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


class Selection:
    """Selects groups of one engine document by key, and finds the keys paths name."""

    def __init__(self, native: _zqb.Document, root_name: Optional[str]) -> None:
        self.native = native
        self.root_name = root_name
        # at: None when only the root's level is known (a path's "//" step
        # selected a group at a level of its own); current: the key of the
        # engine's current group, which values are read from and written to.
        self.at: Optional[Key] = ()
        self.current: Optional[Key] = ()
        self.changes: List[Change] = []
        self.added_keys: Dict[int, Key] = {}  # the key of the group each add made, by its place in changes
        self._counts: Dict[Tuple[Key, str], Tuple[int, int]] = {}
        self._live: Optional[weakref.ReferenceType[Matches]] = None

    def root(self) -> str:
        """The root's name: as given, or as the engine found it in the text."""
        if self.root_name is None:
            self.root_name = first_element_name(self.native.text()) or ""
        return self.root_name

    def path_of(self, key: Key) -> str:
        """A path whose first match is the group of key (k is left out where it is 1)."""
        return "/".join([self.root()] + [name if k == 1 else f"{name}[{k}]" for name, k in key])

    def exact_path(self, key: Key) -> str:
        """A path that matches the group of key alone."""
        return "/".join([self.root()] + [f"{name}[{k}]" for name, k in key])

    def rekey(self, key: Key, since: int) -> Optional[Key]:
        """The key of the group key named when len(changes) was since; None when it was removed."""
        for change in self.changes[since:]:
            found = rekey_change(key, change)
            if found is None:
                return None
            key = found
        return key

    # ---- the groups paths name ------------------------------------------------

    def _select_path(self, path: str, inside: Optional[Inside], all: bool) -> int:
        """The engine's selection of path, or of inside.path searched inside
        the group inside.key alone (which path stands for)."""
        self.settle()
        if inside is None:
            return self.native.select_path(path, all)
        self.select(inside.key)
        return self.native.select_path_from(len(inside.key) + 1, inside.path, all)

    def find(self, path: str, inside: Optional[Inside] = None) -> Optional[Key]:
        """The key of the first group path matches, selected; None when none
        does (the engine's message and steps_matched tell why)."""
        if not self._select_path(path, inside, False):
            return None
        return self._matched(self.native.group_key(), path, inside.key if inside else ())

    def find_all(self, path: str, inside: Optional[Inside] = None) -> Optional[Matches]:
        """The keys of every group path matches, as an iteration takes them;
        None when none does."""
        count = self._select_path(path, inside, True)
        if not count:
            return None
        # The first match is selected now, at levels of the path's own.
        base = inside.key if inside else ()
        self.current = None
        self.at = self.held_below(base)
        matches = Matches(self, path, count, base)
        self._live = weakref.ref(matches)
        return matches

    def _matched(self, key: Key, path: str, base: Key = ()) -> Key:
        """Notes that the engine selected key's group by path, searched in base's group."""
        self.current = key
        self.at = key if level_by_level(path) else self.held_below(base)
        return key

    def held_below(self, base: Key) -> Key:
        """What the engine holds after a path searched in base's group
        selected a match: base's levels as they were, then levels no key
        names down to the current one (a "//" step selects its group at the
        level below the group it searched in). Selecting a key then keeps
        base's levels and selects the rest again."""
        return base + (_OPAQUE,) * max(0, self.native.level() - 1 - len(base))

    def settle(self) -> None:
        """Called before the text changes or another path is selected: an
        iteration that reads the engine's matches of its path as it goes
        takes the keys of the rest of them first, while they hold."""
        live = self._live() if self._live is not None else None
        self._live = None
        if live is not None:
            live.materialize()

    # ---- selecting a key -----------------------------------------------------

    def select(self, key: Key) -> None:
        """Makes the group of key the engine's current group; StateError when it is gone."""
        current = self.current
        if current is key or current == key:
            return
        if not self.try_select(key):
            raise StateError(f"The group {self.path_of(key)} is no longer there", Status.STATE)

    def select_for_edit(self, key: Key) -> None:
        """select, before a change of the text."""
        self.settle()
        self.select(key)

    def try_select(self, key: Key) -> bool:
        """Selects the group of key level by level; False when there is none."""
        try:
            return self._goto(key)
        except StateError:
            # A removal took an ancestor's entry with it: from the root again.
            self.native.select_nth(self.root(), 0, True, 1)
            self.at = self.current = ()
            return self._goto(key)

    def _goto(self, key: Key) -> bool:
        """Selects the group of key, selecting only the levels where it and
        the selection now differ. False when a level has no such match."""
        at = self.at
        if at == key:
            self.current = key
            return True
        native = self.native
        if at is None:
            # Only the root is known: the levels below it are selected again.
            if not key:
                while native.level() > 1:
                    native.select_up()
                self.at = self.current = key
                return True
            at = ()
        common = 0
        most = min(len(at), len(key))
        while common < most and at[common] == key[common]:
            common += 1
        if common == len(key):
            for _ in range(len(at) - len(key)):
                native.select_up()
            self.at = self.current = key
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
                # A failed selection changes nothing; the ones before it stand.
                if done:
                    self.at = key[:i] + ((name, reached),)
                elif i > common:
                    self.at = key[:i]
                self.current = self.at
                return False
        self.at = self.current = key
        return True

    # ---- the changes that move groups -----------------------------------------

    def added(self, parent: Key, name: str) -> Key:
        """Logs a group called name appended inside parent's group; its key."""
        self.changes.append((ADD, parent, name))
        key = parent + ((name, self._count(parent, name)),)
        self.added_keys[len(self.changes) - 1] = key
        return key

    def removed(self, key: Key) -> None:
        """Logs the removal of key's group, which the engine still holds as its current group, and drops its level."""
        self.native.select_up()
        if self.at == key:
            self.at = self.current = key[:-1]
        else:
            self.at = self.current = None
        self.changes.append((REMOVE, key, key[-1][0]))
        self._counts.clear()

    def closed(self) -> None:
        """Logs that the text was dropped: every key is gone."""
        self._live = None
        self.at = self.current = ()
        self.changes.append((REMOVE, (), ""))
        self._counts.clear()

    def _count(self, parent: Key, name: str) -> int:
        """How many children called name the group parent has, from the count
        kept for it while only adds came since."""
        known = self._counts.get((parent, name))
        count: Optional[int] = None
        if known is not None:
            count, since = known
            for change in self.changes[since:]:
                if change[0] == REMOVE:
                    count = None
                    break
                if change[1] == parent and change[2] == name:
                    count += 1
        if count is None:
            if not self.try_select(parent):
                raise StateError(f"The group {self.path_of(parent)} is no longer there", Status.STATE)
            count = self.native.select_nth(name, len(parent) + 1, True, _EVERY)
            self.at = self.current = parent + ((name, count),) if count else parent
        self._counts[(parent, name)] = (count, len(self.changes))
        return count


class Matches:
    """The keys of the groups a path matched, in document order, as an
    iteration takes them: read from the engine's matches one by one while
    they hold, and as keys brought up to date with the changes after that.

    A group removed before the iteration reaches it is passed over; when a
    group around the last one given is removed, the iteration ends with
    StateError. Groups the path matches that were added behind the last one
    given are met at the end: the path is evaluated again then.
    """

    def __init__(self, selection: Selection, path: str, count: int, base: Key = ()) -> None:
        self._selection = selection
        self._path = path
        self._base = base  # the group the engine searched the path in
        self._count = count
        self._next = 0  # the next of the engine's matches, while it holds them
        self._pending: Optional[List[Key]] = None  # the keys still to come once it no longer does
        self._level_by_level = level_by_level(path)
        self._match_key = selection.native.match_key
        self._since = len(selection.changes)  # the changes the keys held here are up to date with
        self._evaluated = self._since  # the changes when the path was evaluated last
        self._last: Optional[Key] = None  # the key given last

    def materialize(self) -> None:
        """Reads the keys of the rest of the engine's matches (they are the
        last path's, and the text has not changed since)."""
        if self._pending is not None:
            return
        selection = self._selection
        match_key = self._match_key
        self._pending = [match_key(i) for i in range(self._next, self._count)]
        self._pending.reverse()  # taken from the end
        if self._pending:
            selection._matched(self._pending[0], self._path, self._base)

    def next_key(self) -> Optional[Key]:
        """The key of the next match; None at the end."""
        if self._pending is None:
            # The engine holds the matches still: settle() takes the rest before they go.
            if self._next < self._count:
                key = self._match_key(self._next)
                self._next += 1
                selection = self._selection
                selection.current = self._last = key
                selection.at = key if self._level_by_level else selection.held_below(self._base)
                return key
            self._pending = []
        while True:
            pending = self._pending
            assert pending is not None
            self._catch_up()
            if pending:
                self._last = pending.pop()
                return self._last
            if not self._again():
                return None

    def _catch_up(self) -> None:
        """Brings the keys held here up to date with the removes since."""
        selection = self._selection
        changes = selection.changes
        pending = self._pending
        assert pending is not None
        for change in changes[self._since:]:
            if change[0] != REMOVE:
                continue
            last = self._last
            if last is not None:
                moved = rekey_change(last, change)
                if moved is None and change[1] != last:
                    raise StateError(f"The group {selection.path_of(change[1])} was removed during the iteration",
                                     Status.STATE)
                self._last = moved
            pending[:] = [key for key in (rekey_change(key, change) for key in pending) if key is not None]
        self._since = len(changes)

    def _again(self) -> bool:
        """After the last match: when groups were added since the path was
        evaluated, evaluates it again and takes the added groups it matches
        behind the last one given. False when none."""
        selection = self._selection
        changes = selection.changes
        added: List[Key] = []
        for at in range(self._evaluated, len(changes)):
            change = changes[at]
            if change[0] == ADD:
                added.append(selection.added_keys[at])
            elif added:
                added = [key for key in (rekey_change(key, change) for key in added) if key is not None]
        self._evaluated = len(changes)
        if not added:
            return False
        wanted: Set[Key] = set(added)
        selection.settle()
        count = selection.native.select_path(self._path, True)
        match_key = self._match_key
        keys = [match_key(i) for i in range(count)]
        if keys:
            selection._matched(keys[-1], self._path)
        start = keys.index(self._last) + 1 if self._last in keys else 0
        fresh = [key for key in keys[start:] if key in wanted]
        fresh.reverse()
        self._pending = fresh
        self._since = len(changes)
        return bool(fresh)
