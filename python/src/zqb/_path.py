"""Paths: the text that names groups of a document.

The grammar::

    path       = ["/"] step *("/" step)
    step       = name *predicate
    predicate  = "[" number "]"                  the number-th match, from 1
               | "[" "last()" "]"                the last match
               | "[" "@" name "=" quoted "]"     the matches whose value name is the text
    quoted     = "'" any text without ' "'" | '"' any text without " '"'

A name is one or more characters other than '/', '[', ']', '=', quotes and
white space, compared byte for byte. Blanks may stand around the parts of a
predicate. Predicates apply in order, each to the matches the ones before it
let through: ``user[@role='admin'][2]`` is the second admin.
"""
from __future__ import annotations

import functools
from typing import NamedTuple, Tuple, Union

from ._errors import ArgumentError, Status


class Index(NamedTuple):
    number: int


class Last(NamedTuple):
    pass


class Equals(NamedTuple):
    name: str
    value: str


Predicate = Union[Index, Last, Equals]


class Step(NamedTuple):
    name: str
    predicates: Tuple[Predicate, ...]


_NOT_IN_NAMES = frozenset("/[]='\"@") | frozenset(" \t\r\n")


class _Reader:
    def __init__(self, text: str) -> None:
        self.text = text
        self.at = 0

    def fail(self, what: str) -> ArgumentError:
        return ArgumentError(f"Bad path {self.text!r}: {what} at character {self.at + 1}", Status.ARGUMENT)

    def peek(self) -> str:
        return self.text[self.at] if self.at < len(self.text) else ""

    def blanks(self) -> None:
        while self.peek() in (" ", "\t"):
            self.at += 1

    def expect(self, what: str) -> None:
        if not self.text.startswith(what, self.at):
            raise self.fail(f"{what!r} expected")
        self.at += len(what)

    def name(self, of: str) -> str:
        start = self.at
        while self.at < len(self.text) and self.text[self.at] not in _NOT_IN_NAMES:
            self.at += 1
        if self.at == start:
            raise self.fail(f"{of} name expected")
        return self.text[start:self.at]

    def predicate(self) -> Predicate:
        self.expect("[")
        self.blanks()
        found: Predicate
        if self.peek() == "@":
            self.at += 1
            name = self.name("an attribute")
            self.blanks()
            self.expect("=")
            self.blanks()
            quote = self.peek()
            if quote not in ("'", '"'):
                raise self.fail("a quoted value expected")
            end = self.text.find(quote, self.at + 1)
            if end < 0:
                raise self.fail("the value's closing quote missing")
            found = Equals(name, self.text[self.at + 1:end])
            self.at = end + 1
        elif self.text.startswith("last()", self.at):
            self.at += len("last()")
            found = Last()
        else:
            start = self.at
            while self.peek().isdigit() and self.peek().isascii():
                self.at += 1
            if self.at == start or int(self.text[start:self.at]) < 1:
                raise self.fail("a number from 1 up, last() or @name='value' expected")
            found = Index(int(self.text[start:self.at]))
        self.blanks()
        self.expect("]")
        return found

    def step(self) -> Step:
        name = self.name("a group")
        predicates = []
        while self.peek() == "[":
            predicates.append(self.predicate())
        return Step(name, tuple(predicates))


@functools.lru_cache(maxsize=512)
def parse(text: str, relative: bool = False) -> Tuple[Step, ...]:
    """The steps of a path. A document's paths begin with its root (which
    takes no predicate); a group's (relative) paths with a child's name and
    have no leading '/'. Raises ArgumentError for a path off the grammar."""
    if not isinstance(text, str):
        raise TypeError(f"a path is a str, not {type(text).__name__}")
    reader = _Reader(text)
    if not relative and reader.peek() == "/":
        reader.at += 1
    steps = [reader.step()]
    while reader.peek() == "/":
        reader.at += 1
        steps.append(reader.step())
    if reader.at != len(text):
        raise reader.fail("'/' or '[' expected")
    if not relative and steps[0].predicates:
        raise ArgumentError(f"Bad path {text!r}: the root takes no predicate", Status.ARGUMENT)
    return tuple(steps)
