"""File contents for the end-to-end tests: the same seed gives the same bytes everywhere."""
import random


def content(length, seed):
    return random.Random(seed).randbytes(length)


def changed_at(data, pos):
    out = bytearray(data)
    out[pos] ^= 0x5A
    return bytes(out)
