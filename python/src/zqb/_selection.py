"""The engine's selection of one document, as keys of groups.

The engine selects groups level by level: selecting a name at level k looks
among the children of the group selected at level k and makes the match the
group at level k + 1 (level 1 is the root). A group is named here by its
*key*: one (name, ordinal) pair for each level below the root, the ordinal
counting the children of that name of the group above. ``Selection.at`` is
the key the engine has selected now, so that moving to a group selects only
the levels that differ.

Adds and removes are logged in ``Selection.changes``. An add appends a group
behind its parent's children, which moves no key; a remove moves the keys of
the siblings of its name behind it one ordinal down and takes the groups
inside it away: ``rekey`` brings a key taken before some changes up to date.
"""
from __future__ import annotations

import sys
from typing import Dict, Iterator, List, Optional, Tuple

from . import _zqb
from ._errors import StateError, Status
from ._path import Equals, Index, Last, Step

Key = Tuple[Tuple[str, int], ...]
Change = Tuple[str, Key, str]

ADD = "add"
REMOVE = "remove"
_EVERY = sys.maxsize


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
        self.at: Key = ()
        self.changes: List[Change] = []
        self._counts: Dict[Tuple[Key, str], Tuple[int, int]] = {}

    def root(self) -> str:
        """The root's name: as given, or as the engine found it in the text."""
        if self.root_name is None:
            self.root_name = first_element_name(self.native.text()) or ""
        return self.root_name

    def path_of(self, key: Key) -> str:
        """A path that names the group of key."""
        return "/".join([self.root()] + [name if k == 1 else f"{name}[{k}]" for name, k in key])

    def rekey(self, key: Key, since: int) -> Optional[Key]:
        """The key of the group key named when len(changes) was since; None when it was removed."""
        for change in self.changes[since:]:
            found = rekey_change(key, change)
            if found is None:
                return None
            key = found
        return key

    # ---- selecting a key -----------------------------------------------------

    def select(self, key: Key) -> None:
        """Selects the group of key; StateError when it is gone."""
        if not self.try_select(key):
            raise StateError(f"The group {self.path_of(key)} is no longer there", Status.STATE)

    def try_select(self, key: Key) -> bool:
        """Selects the group of key; False when there is none."""
        try:
            return self._goto(key)
        except StateError:
            # A removal took an ancestor's entry with it: from the root again.
            self.native.select_nth(self.root(), 0, True, 1)
            self.at = ()
            return self._goto(key)

    def _goto(self, key: Key) -> bool:
        """Selects the group of key, selecting only the levels where it and
        the selection now differ. False when a level has no such match."""
        at = self.at
        if at == key:
            return True
        native = self.native
        common = 0
        most = min(len(at), len(key))
        while common < most and at[common] == key[common]:
            common += 1
        if common == len(key):
            for _ in range(len(at) - len(key)):
                native.select_up()
            self.at = key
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
                return False
        self.at = key
        return True

    # ---- the changes that move groups -----------------------------------------

    def added(self, parent: Key, name: str) -> Key:
        """Logs a group called name appended inside parent's group; its key."""
        self.changes.append((ADD, parent, name))
        return parent + ((name, self._count(parent, name)),)

    def removed(self, key: Key) -> None:
        """Logs the removal of key's group, which the engine still holds selected, and drops its level."""
        self.native.select_up()
        self.at = key[:-1]
        self.changes.append((REMOVE, key, key[-1][0]))
        self._counts.clear()

    def closed(self) -> None:
        """Logs that the text was dropped: every key is gone."""
        self.at = ()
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
            self.select(parent)
            count = self.native.select_nth(name, len(parent) + 1, True, _EVERY)
            self.at = parent + ((name, count),) if count else parent
        self._counts[(parent, name)] = (count, len(self.changes))
        return count

    # ---- the keys a path names --------------------------------------------------

    def first(self, base: Key, steps: Tuple[Step, ...]) -> Optional[Key]:
        """The key of the first group steps name inside base's group, selected; None when none."""
        for key in self.matches(base, steps):
            return key
        return None

    def matches(self, base: Key, steps: Tuple[Step, ...]) -> Iterator[Key]:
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
            yield from self.matches(key, rest)

    def _step(self, base: Key, step: Step) -> Iterator[Key]:
        predicates = step.predicates
        if predicates and isinstance(predicates[0], Index):
            # The n-th of all: selected at once, by the engine's count.
            keys = self._one(base + ((step.name, predicates[0].number),))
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
        """Every child called name of base's group, in order. Between two,
        groups may be added and removed, the one produced last included."""
        native = self.native
        changes = self.changes
        ordinal = 1
        self.select(base)
        found = native.select_nth(name, len(base) + 1, True, 1)
        while found:
            key = base + ((name, ordinal),)
            self.at = key
            since = len(changes)
            yield key
            if len(changes) != since:
                for change in changes[since:]:
                    moved = rekey_change(base, change)
                    if moved is None:
                        raise StateError(f"The group {self.path_of(base)} was removed during the iteration",
                                         Status.STATE)
                    base = moved
                    # A sibling of the name removed in front of the next one, or the last one itself.
                    where = change[1]
                    if (change[0] == REMOVE and len(where) == len(base) + 1 and where[:-1] == base
                            and where[-1][0] == name and where[-1][1] <= ordinal):
                        ordinal -= 1
            ordinal += 1
            if self.at is key:
                found = native.select_nth(name, len(base) + 1, False, 1)
            else:
                found = self._goto(base + ((name, ordinal),))

    def _one(self, key: Key) -> Iterator[Key]:
        if self.try_select(key):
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
        if last is not None and self.try_select(last):
            yield last

    def _equal(self, keys: Iterator[Key], predicate: Equals) -> Iterator[Key]:
        wanted = predicate.value.encode("utf-8")
        for key in keys:
            if self.native.get(predicate.name, False) == wanted:
                yield key
