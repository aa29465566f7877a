#!/usr/bin/env python3
"""Prints the known-answer vectors of tests/crypto_test.cpp.

An independent calculation: Block TEA (first form) and the token format written
out again from their description, with Python integers. The token's bits are
taken from the block read as one big little-endian number, not byte by byte as
the library does it. Run it with python3; it needs nothing else.
"""
M = 0xFFFFFFFF
DELTA = 0x9E3779B9
ALPHABET = "0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def key_words(key16):
    return [int.from_bytes(key16[4 * i:4 * i + 4], "little") for i in range(4)]


def mix(k, p, z, s, e):
    return ((((z >> 5) ^ (z << 4)) & M) + z & M) ^ ((k[(p & 3) ^ e] + s) & M)


def encrypt(v, k):
    v, n = list(v), len(v)
    if n < 2:
        return v
    s, z = 0, v[n - 1]
    for _ in range(6 + 52 // n):
        s = (s + DELTA) & M
        e = (s >> 2) & 3
        for p in range(n):
            v[p] = (v[p] + mix(k, p, z, s, e)) & M
            z = v[p]
    return v


def decrypt(v, k):
    v, n = list(v), len(v)
    if n < 2:
        return v
    s = ((6 + 52 // n) * DELTA) & M
    while s:
        e = (s >> 2) & 3
        for p in range(n - 1, 0, -1):
            v[p] = (v[p] - mix(k, p, v[p - 1], s, e)) & M
        v[0] = (v[0] - mix(k, 0, v[n - 1], s, e)) & M
        s = (s - DELTA) & M
    return v


def token(text, key16):
    n = max(2, -(-len(text) // 4))
    block = text + bytes(4 * n - len(text))
    words = encrypt([int.from_bytes(block[4 * i:4 * i + 4], "little") for i in range(n)], key_words(key16))
    big = sum(w << (32 * i) for i, w in enumerate(words))
    symbols = [(big >> (6 * j)) & 63 for j in range(-(-32 * n // 6))]
    return ("_" if symbols[0] < 12 else "") + "".join(ALPHABET[x] for x in symbols)


def text_of(tok, key16):
    if tok[:1] == "_" and tok[1:2] in tuple("0123456789-."):
        tok = tok[1:]
    big = sum(ALPHABET.index(ch) << (6 * j) for j, ch in enumerate(tok))
    n = len(tok) * 6 // 32
    words = decrypt([(big >> (32 * i)) & M for i in range(n)], key_words(key16))
    return b"".join(w.to_bytes(4, "little") for w in words)


def c_literal(b):
    out, after_escape = "", False
    for x in b:
        ch = chr(x)
        if 32 <= x < 127 and ch not in '"\\':
            out += ('" "' if after_escape and ch in "0123456789abcdefABCDEF" else "") + ch
            after_escape = False
        else:
            out += "\\x%02x" % x
            after_escape = True
    return '"' + out + '"'


KEY = b"0123456789abcdef"
OTHER = b"Sixteen byte key"
CASES = [
    (b"", KEY), (b"abc", KEY), (b"password", KEY), (b"Hello, world", KEY), (b"0123456789ABCDEF", KEY),
    (b"The quick brown fox jumps over the lazy dog", KEY), (b"item2", KEY), (b"item10", KEY),
    (b"abc", bytes(16)), (b"secret", OTHER), (bytes(range(1, 33)), OTHER), (b"\xff" * 20, b" ~ ~ ~ ~ ~ ~ ~ ~"),
    (bytes((i * 7 + 1) % 255 + 1 for i in range(260)), OTHER),
]
WORDS = [[0, 0], [1, 2, 3], [0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, 0x0F1E2D3C]]

if __name__ == "__main__":
    for text, key in CASES:
        t = token(text, key)
        assert text_of(t, key) == text + bytes(len(text_of(t, key)) - len(text))
        print("{%s, %s, %s}," % (c_literal(text), c_literal(key), c_literal(t.encode())))
    for v in WORDS:
        print("{%s} -> {%s}" % (", ".join("0x%08x" % x for x in v),
                                ", ".join("0x%08x" % x for x in encrypt(v, key_words(KEY)))))
