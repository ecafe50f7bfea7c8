#!/usr/bin/env python3
"""End-to-end runs of twinsift-cli over folder trees whose duplicate groups are known.

TWINSIFT_CLI names the binary under test, TWINSIFT_VERSION the project's version.
"""

import base64
import contextlib
import csv
import datetime
import io
import itertools
import json
import os
import shutil
import signal
import socket
import stat
import sqlite3
import subprocess
import sys
import tempfile
import time
import threading
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from file_bytes import changed_at, content  # noqa: E402

CLI = os.environ.get("TWINSIFT_CLI", "")
VERSION = os.environ.get("TWINSIFT_VERSION", "")
TIMEOUT = 20  # seconds; a guard against hangs, never a speed check
# The key file of the content hash goes here, never into the user's settings; the trash too.
os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="twinsift-e2e-config-")
os.environ["XDG_DATA_HOME"] = tempfile.mkdtemp(prefix="twinsift-e2e-data-")
os.environ["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="twinsift-e2e-cache-")


def run(args):
    return subprocess.run([CLI, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=TIMEOUT)


def forge_crc(data, pos, target):
    """data with its 4 bytes at pos chosen so that its CRC-32 is target (CRC-32 is affine)."""
    base = bytearray(data)
    base[pos:pos + 4] = b"\0\0\0\0"
    c0 = zlib.crc32(base)
    basis = {}  # highest bit -> (crc change, bits of the patch that make it)

    def reduce(vec, combo):
        while vec:
            top = vec.bit_length() - 1
            if top not in basis:
                break
            vec ^= basis[top][0]
            combo ^= basis[top][1]
        return vec, combo

    for k in range(32):
        probe = bytearray(base)
        probe[pos + k // 8] ^= 1 << (k % 8)
        vec, combo = reduce(zlib.crc32(probe) ^ c0, 1 << k)
        if vec:
            basis[vec.bit_length() - 1] = (vec, combo)
    rest, patch = reduce(target ^ c0, 0)
    assert rest == 0
    for k in range(32):
        if patch >> k & 1:
            base[pos + k // 8] ^= 1 << (k % 8)
    assert zlib.crc32(base) == target
    return bytes(base)


# --- reading the output formats back into (group, size, modified, path bytes) ---------------

def json_name(obj, key="path"):
    """The exact bytes of a name: from key_b64 where the name is not UTF-8."""
    if key + "_b64" in obj:
        raw = base64.b64decode(obj[key + "_b64"], validate=True)
        # The readable form has U+FFFD where the bytes are not UTF-8, and is otherwise the same.
        assert obj[key] == raw.decode("utf-8", "replace"), (obj[key], raw)
        return raw
    return obj[key].encode("utf-8")


def seconds_of(iso):
    """'2024-01-02T03:04:05+01:00' as the text format writes it: local time, whole seconds."""
    moment = datetime.datetime.fromisoformat(iso)
    assert moment.utcoffset() is not None, iso
    return local_text(moment.timestamp())


def json_document(out):
    return json.loads(out.decode("utf-8"))  # strict: the output must be valid UTF-8


def parse_json(out):
    doc = json_document(out)
    records = []
    for group in doc["groups"]:
        for f in group["files"]:
            records.append((group["group"], group["size"], seconds_of(f["modified"]),
                            json_name(f)))
    return records


def parse_jsonl(out):
    lines = out.split(b"\n")
    if lines[-1] != b"":
        raise ValueError("jsonl output does not end with a line break")
    objects = [json.loads(line.decode("utf-8")) for line in lines[:-1]]
    if not objects or objects[-1]["type"] != "summary":
        raise ValueError("the last line is not the summary")
    return [(o["group"], o["size"], seconds_of(o["modified"]), json_name(o))
            for o in objects if o["type"] == "file"]


def parse_csv(out):
    text = out.decode("utf-8", "surrogateescape")
    if not text.endswith("\r\n"):
        raise ValueError("CSV does not end with CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if rows[0] != ["group", "size", "modified", "path"]:
        raise ValueError("bad CSV header: %r" % rows[0])
    return [(int(g), int(s), m, p.encode("utf-8", "surrogateescape")) for g, s, m, p in rows[1:]]


def parse_null(out):
    """-0: paths ended by NUL, one more NUL between groups; numbered here 1, 2, ..."""
    records, group = [], 1
    if out and not out.endswith(b"\0") or out.endswith(b"\0\0"):
        raise ValueError("bad NUL framing at the end: %r" % out[-20:])
    for path in out[:-1].split(b"\0") if out else []:
        if path == b"":
            group += 1
            continue
        records.append((group, None, None, path))
    return records


def parse_text(out):
    """Records, checking that exactly one blank line closes each group."""
    records, group_open = [], False
    if out and not out.endswith(b"\n\n"):
        raise ValueError("text output does not end with a blank line")
    for line in out.split(b"\n")[:-1]:
        if line == b"":
            if not group_open:
                raise ValueError("blank line without a group before it")
            group_open = False
            continue
        group, size, modified, path = line.split(b"\t", 3)
        if group_open and int(group) != records[-1][0]:
            raise ValueError("group %s starts without a blank line" % group)
        group_open = True
        records.append((int(group), int(size), modified.decode(), path))
    return records


PARSERS = {"json": parse_json, "jsonl": parse_jsonl, "csv": parse_csv, "text": parse_text}


def as_groups(records):
    """frozenset of frozensets of paths; the groups must be numbered 1..n, each in one run."""
    groups, order = {}, []
    for group, _, _, path in records:
        if not order or order[-1] != group:
            assert group not in groups, "group %d split apart" % group
            order.append(group)
        groups.setdefault(group, []).append(path)
    assert order == list(range(1, len(order) + 1)), "group numbers %r" % order
    for paths in groups.values():
        assert len(paths) >= 2, "a group of one: %r" % paths
        assert len(set(paths)) == len(paths), "a path listed twice: %r" % paths
    return frozenset(frozenset(p) for p in groups.values())


def local_text(mtime):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(mtime))


def local_time(*ymd_hms):
    return time.mktime((*ymd_hms, 0, 0, -1))


NOW_ISH = local_time(2021, 6, 15, 12, 0, 0)
OLD = local_time(2005, 6, 15, 12, 0, 0)

ODD_NAME = b'odd "q", back\\xe9.dat'  # a quote, a comma and a backslash spelling an escape

# relative path -> (content, mtime); the groups below follow from these contents.
_big = content(1536 * 1024 + 3, 2)
_mid = content(20000, 3)
_small = content(100, 4)
_odd = content(300, 6)
_top = content(500, 1)
_hid = content(700, 7)
_old = content(900, 8)
FILES = {
    b"top.bin": _top,
    b"top_twin.bin": _top,
    b"d1/top_third.bin": _top,
    b"d1/big.dat": _big,
    b"d2/big copy.dat": _big,
    b"d1/deep/er/big.DAT": _big,
    b"d2/big_mid.dat": changed_at(_big, len(_big) // 2),
    b"d2/big_last.dat": changed_at(_big, len(_big) - 1),
    b"d1/m.txt": _mid,
    b"d2/m.txt": _mid,
    # beyond the first and last 8 KiB: only a full read tells these apart from m.txt
    b"d1/m_mid.txt": changed_at(_mid, 10000),
    b"d2/m_mid_twin.txt": changed_at(_mid, 10000),
    b"d1/m_last.txt": changed_at(_mid, 19999),
    b"d1/s.txt": _small,
    b"d2/S.TXT": _small,
    b"d1/s_first.txt": changed_at(_small, 0),
    b"d1/.s_hidden.txt": _small,
    b"d1/k2a.bin": content(2048, 5),
    b"d2/k2b.bin": content(2048, 5),
    b"d2/caf\xe9.bin": _odd,
    b"d1/cafe.bin": _odd,
    b"d2/" + ODD_NAME: _odd,
    b"d1/h.dat": _hid,
    b".hdir/h_copy.dat": _hid,
    b".hdir/sub/h2.dat": _hid,
    b"d1/empty1": b"",
    b"d2/empty2": b"",
    b"d1/.empty3": b"",
    b"d1/old_a.log": _old,
    b"d2/old_b.log": _old,
}
OLD_FILES = {b"d1/old_a.log", b"d2/old_b.log"}

G = {
    "top": {b"top.bin", b"top_twin.bin", b"d1/top_third.bin"},
    "big": {b"d1/big.dat", b"d2/big copy.dat", b"d1/deep/er/big.DAT"},
    "mid": {b"d1/m.txt", b"d2/m.txt"},
    "midv": {b"d1/m_mid.txt", b"d2/m_mid_twin.txt"},
    "small": {b"d1/s.txt", b"d2/S.TXT"},
    "k2": {b"d1/k2a.bin", b"d2/k2b.bin"},
    "odd": {b"d2/caf\xe9.bin", b"d1/cafe.bin", b"d2/" + ODD_NAME},
    "old": OLD_FILES,
}
G_HIDDEN = dict(G, small=G["small"] | {b"d1/.s_hidden.txt"},
                hid={b"d1/h.dat", b".hdir/h_copy.dat", b".hdir/sub/h2.dat"})


def restrict(groups, keep):
    """The groups left when only the relative paths keep() accepts are searched."""
    out = {}
    for name, paths in groups.items():
        kept = {p for p in paths if keep(p)}
        if len(kept) >= 2:
            out[name] = kept
    return out


class TreeCase(unittest.TestCase):
    """A fresh temporary folder per test class."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="twinsift-e2e-")
        cls.root = os.fsencode(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def path(cls, rel):
        return os.path.join(cls.root, rel)

    @classmethod
    def write(cls, rel, data, mtime=NOW_ISH):
        full = cls.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        os.utime(full, (mtime, mtime))
        return full

    def absolute(self, groups):
        return frozenset(frozenset(self.path(p) for p in g) for g in groups.values())

    def search(self, args, fmt="json"):
        """Runs the CLI with --format fmt, expects exit code 0 and returns the records."""
        res = run(["-f", fmt, *args])
        self.assertEqual(res.returncode, 0, res.stderr.decode(errors="replace"))
        return PARSERS[fmt](res.stdout)


class KnownTree(TreeCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for rel, data in FILES.items():
            cls.write(rel, data, OLD if rel in OLD_FILES else NOW_ISH)
        # Entries that are not regular files: none may be listed, followed or opened.
        os.symlink(b"big.dat", cls.path(b"d1/link_to_big"))
        os.symlink(b"loop", cls.path(b"d2/loop"))
        os.symlink(b"../d1", cls.path(b"d2/dirlink"))
        os.mkfifo(cls.path(b"d1/pipe"))

    def test_same_groups_started_through_the_dynamic_loader(self):
        """Started by the loader by hand, or with the user's own allocator settings, the program
        searches as started plainly: nothing restarts it behind the user's back."""
        loader = "/lib64/ld-linux-x86-64.so.2"
        plain = run(["-f", "json", self.root])
        self.assertEqual(plain.returncode, 0, plain.stderr)
        runs = [("by the loader", [loader, CLI]), ("with GLIBC_TUNABLES", [CLI])]
        for name, command in runs:
            if command[0] == loader and not os.path.exists(loader):
                continue
            env = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.top_pad=0")
            res = subprocess.run([*command, "-f", "json", self.root], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=TIMEOUT, env=env)
            self.assertEqual(res.returncode, 0, (name, res.stderr))
            self.assertEqual(as_groups(parse_json(res.stdout)),
                             as_groups(parse_json(plain.stdout)), name)

    def test_groups_for_each_criterion(self):
        def top_level(p):
            return b"/" not in p

        def size_between(lo, hi):
            return lambda p: lo <= len(FILES[p]) <= hi

        r = self.root
        cases = [
            ([r], G),
            (["--hidden", r], G_HIDDEN),
            (["-a", "-b", r], G_HIDDEN),
            (["--byte-compare", r], G),
            (["--min-size", "1MB", r], restrict(G, size_between(1 << 20, 1 << 62))),
            # both limits include the size itself: 2048-byte files pass either way
            (["--min-size=2KB", r], restrict(G, size_between(2048, 1 << 62))),
            (["--max-size", "2 kb", r], restrict(G, size_between(1, 2048))),
            (["--min-size", "1KB", "--max-size", "2KB", r], {"k2": G["k2"]}),
            (["--max-size", "1Kb", "-a", r], restrict(G_HIDDEN, size_between(1, 1024))),
            (["--max-size", "0", "--min-size", "0KB", r], G),
            # no unit is bytes; one-letter units
            (["--min-size", "2049", r], restrict(G, size_between(2049, 1 << 62))),
            (["--min-size", "2048", "--max-size", "2k", r], {"k2": G["k2"]}),
            (["--min-size", "1m", "--max-size", "1 T", r],
             restrict(G, size_between(1 << 20, 1 << 40))),
            (["--mask", "*.txt", r], {k: G[k] for k in ("mid", "midv", "small")}),
            (["-m", "*.dat;*.LOG", r], {"big": G["big"], "old": G["old"]}),
            (["-m", " k2?.bin", r], {"k2": G["k2"]}),
            (["-m", "*.nothing", r], {}),
            (["--no-subfolders", r], restrict(G, top_level)),
            (["-n", "-a", self.path(b"d1"), self.path(b"d2")],
             restrict(G_HIDDEN, lambda p: p.count(b"/") == 1 and p[:3] in (b"d1/", b"d2/"))),
            (["--from", "2010-01-01", r], restrict(G, lambda p: p not in OLD_FILES)),
            (["--to", "2010-01-01", r], {"old": G["old"]}),
            (["--from", "2004-01-01", "--to", "2006-01-01", r], {"old": G["old"]}),
            (["--from", "2030-01-01", r], {}),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                records = self.search(args)
                self.assertEqual(as_groups(records), self.absolute(expected))

    def test_formats_carry_the_same_records(self):
        for args in ([self.root], ["-a", self.root]):
            with self.subTest(args=args):
                by_format = {fmt: self.search(args, fmt) for fmt in PARSERS}
                for fmt in PARSERS:
                    self.assertEqual(by_format[fmt], by_format["json"], fmt)
                res = run(["-0", *args])
                self.assertEqual(res.returncode, 0)
                self.assertEqual([(g, p) for g, _, _, p in parse_null(res.stdout)],
                                 [(g, p) for g, _, _, p in by_format["json"]])
                for _, size, modified, path in by_format["json"]:
                    st = os.stat(path)
                    self.assertEqual(size, st.st_size, path)
                    self.assertEqual(modified, local_text(st.st_mtime), path)

    def test_overlapping_folders_list_each_file_once(self):
        args = [self.root, self.path(b"d1"), self.path(b"d1/deep/"), self.path(b"d2/../d2")]
        records = self.search(args)
        groups = as_groups([(g, s, m, os.path.normpath(p)) for g, s, m, p in records])
        self.assertEqual(groups, self.absolute(G))
        self.assertEqual(len(records), sum(len(g) for g in G.values()))

    def test_missing_folder_leaves_the_others_searched(self):
        missing = self.path(b"no such folder")
        for fmt in PARSERS:
            with self.subTest(fmt=fmt):
                res = run(["-f", fmt, self.path(b"d1"), missing, self.path(b"d2")])
                self.assertEqual(res.returncode, 1)
                self.assertIn(b"no such folder", res.stderr)
                expected = restrict(G, lambda p: p[:3] in (b"d1/", b"d2/"))
                self.assertEqual(as_groups(PARSERS[fmt](res.stdout)), self.absolute(expected))

    def test_nothing_found_is_still_well_formed(self):
        args = ["--min-size", "2147483647KB", self.root]
        doc = json_document(run(["-f", "json", *args]).stdout)
        self.assertEqual((doc["groups"], doc["not_checked"]), ([], []))
        self.assertEqual(doc["summary"], {"groups": 0, "files": 0, "extra_files": 0,
                                          "extra_bytes": 0, "not_checked": 0})
        self.assertEqual(doc["folders"][0]["min_size"], 2147483647 * 1024)
        self.assertEqual(run(["-f", "jsonl", *args]).stdout,
                         b'{"type": "summary", "groups": 0, "files": 0, "extra_files": 0, '
                         b'"extra_bytes": 0, "not_checked": 0}\n')
        self.assertEqual(run(["-f", "csv", *args]).stdout, b"group,size,modified,path\r\n")
        self.assertEqual(run(["-f", "text", *args]).stdout, b"")
        self.assertEqual(run(["-0", *args]).stdout, b"")

    def test_inverted_date_range_is_refused(self):
        res = run(["-f", "json", "--from", "2030-01-01", "--to", "2000-01-01", self.root])
        self.assertEqual(res.returncode, 2)
        self.assertEqual(res.stdout, b"")

    def test_bad_command_lines(self):
        r = self.root
        cases = [
            ["--bogus", r],
            ["-x", r],
            ["--min-size", "10XB", r],
            ["--max-size", "1.5MB", r],
            ["--max-size", "-1KB", r],
            ["--max-size", "+1KB", r],
            ["--min-size", "8388608TB", r],
            ["--min-size", "1 2KB", r],
            ["-0", "--format", "csv", r],
            ["--format", "jsonl", "--trash", "--keep", "first", r],
            ["-0", "--link", "--keep", "first", r],
            ["-o", "", r],
            ["--from", "2023-02-29", r],
            ["--to", "2024-13-01", r],
            ["--format", "xml", r],
            ["--hidden=yes", r],
            [r, "--mask"],
            [],
            # refused before any work, though each value alone is fine
            ["--min-size", "2MB", "--max-size", "1MB", r],
            ["--from", "2024-05-02", "--to", "2024-05-01", r],
            ["", r],
            [r, "--", ""],
            ["--mask", "", r],
        ]
        for args in cases:
            with self.subTest(args=args):
                res = run(args)
                self.assertEqual(res.returncode, 2)
                self.assertEqual(res.stdout, b"")
                self.assertTrue(res.stderr.strip())

    def test_quiet_run_writes_nothing_on_stderr(self):
        res = run(["-q", self.root])
        self.assertEqual(res.returncode, 0)
        self.assertEqual(res.stderr, b"")
        self.assertEqual(as_groups(parse_text(res.stdout)), self.absolute(G))


# Names a CSV or JSON writer must take care of: a comma, a quote, a line break, a byte that is
# not UTF-8, and a backslash that spells an escape.
AWKWARD = [b"comma,name.bin", b'quote "q".bin', b"line\nbreak.bin", b"caf\xe9.bin",
           b"back\\xe9.bin", b"plain.bin"]


class Formats(TreeCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.one = content(3000, 41)
        cls.two = content(40000, 42)
        for name in AWKWARD[:3]:
            cls.write(b"one/" + name, cls.one)
        for name in AWKWARD[3:]:
            cls.write(b"two/" + name, cls.two)
        cls.write(b"two/unique.bin", content(40000, 43))
        cls.expected = frozenset({frozenset(cls.path(b"one/" + n) for n in AWKWARD[:3]),
                                  frozenset(cls.path(b"two/" + n) for n in AWKWARD[3:])})

    def test_every_format_reads_back_every_name(self):
        for fmt, parse in PARSERS.items():
            with self.subTest(fmt=fmt):
                if fmt == "text":
                    continue  # a line break in a name cannot be told from the line's end
                self.assertEqual(as_groups(self.search([self.root], fmt)), self.expected)
        res = run(["--null", self.root])
        self.assertEqual(res.returncode, 0)
        self.assertEqual(as_groups(parse_null(res.stdout)), self.expected)

    def test_json_document(self):
        missing = self.path(b"gone \xff")
        res = run(["-f", "json", "-b", "-m", "*.bin", self.root, missing])
        self.assertEqual(res.returncode, 1)
        doc = json_document(res.stdout)
        self.assertEqual(doc["format"], 1)
        self.assertEqual(doc["program"], "twinsift-cli " + VERSION)
        created = datetime.datetime.fromisoformat(doc["created"])
        self.assertIsNotNone(created.utcoffset())
        self.assertLess(abs(time.time() - created.timestamp()), 60)
        self.assertEqual([json_name(f) for f in doc["folders"]], [self.root, missing])
        self.assertEqual(doc["folders"][0], {"path": self.tmp, "subfolders": True, "min_size": 0,
                                             "max_size": None, "from": None, "to": None,
                                             "reference": False})
        self.assertEqual(doc["options"], {"hidden": False, "protect_system": True,
                                          "byte_compare": True, "mask": "*.bin"})
        self.assertEqual(len(doc["groups"]), 2)
        for group, data in zip(doc["groups"], (self.one, self.two)):
            self.assertEqual(group["size"], len(data))
            self.assertEqual(group["crc32"], "%08x" % zlib.crc32(data))
            self.assertRegex(group["hash"], "^[0-9a-f]{32}$")
            for f in group["files"]:
                st = os.stat(json_name(f))
                self.assertEqual(f["mtime_ns"], st.st_mtime_ns)
                self.assertEqual(seconds_of(f["modified"]), local_text(st.st_mtime))
                self.assertEqual((f["inode"], f["links"]), (st.st_ino, st.st_nlink))
        self.assertNotEqual(doc["groups"][0]["hash"], doc["groups"][1]["hash"])
        self.assertEqual([(json_name(n), n["reason"]) for n in doc["not_checked"]],
                         [(missing, "no such folder")])
        self.assertEqual(doc["summary"], {"groups": 2, "files": 6, "extra_files": 4,
                                          "extra_bytes": 2 * 3000 + 2 * 40000, "not_checked": 1})

    @unittest.skipUnless(shutil.which("jq"), "needs jq")
    def test_jq_reads_json_and_jsonl(self):
        res = run(["-f", "json", self.root])
        jq = subprocess.run(["jq", "-r", ".groups[].files[] | .path_b64 // .path"],
                            input=res.stdout, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(jq.returncode, 0, jq.stderr)
        names = set(jq.stdout.decode().split("\n"))
        self.assertIn(base64.b64encode(self.path(b"two/caf\xe9.bin")).decode(), names)
        self.assertIn(self.tmp + "/two/plain.bin", names)
        res = run(["-f", "jsonl", self.root])
        jq = subprocess.run(["jq", "-c", "select(.type == \"summary\") | .files"],
                            input=res.stdout, capture_output=True, timeout=TIMEOUT)
        self.assertEqual((jq.returncode, jq.stdout), (0, b"6\n"), jq.stderr)

    def test_output_file(self):
        out = os.path.join(self.tmp, "out")
        os.makedirs(out, exist_ok=True)
        target = os.path.join(out, "dups.json")
        res = run(["-f", "json", "-o", target, self.path(b"one"), self.path(b"two")])
        self.assertEqual(res.returncode, 0, res.stderr)
        self.assertEqual(res.stdout, b"")
        with open(target, "rb") as f:
            self.assertEqual(as_groups(parse_json(f.read())), self.expected)
        self.assertEqual(oct(os.stat(target).st_mode & 0o777), oct(0o666 & ~current_umask()))
        # Replaced whole: a second run leaves no trace of the first, nor a temporary file.
        res = run(["--output=" + target, "-f", "csv", self.path(b"one")])
        self.assertEqual(res.returncode, 0, res.stderr)
        with open(target, "rb") as f:
            self.assertEqual(len(parse_csv(f.read())), 3)
        self.assertEqual(os.listdir(out), ["dups.json"])

    def test_output_file_that_cannot_be_written_keeps_the_old_one(self):
        folder = os.path.join(self.tmp, "kept")
        os.makedirs(folder, exist_ok=True)
        os.chmod(self.tmp, 0o755)
        os.chmod(folder, 0o755)  # root's: an ordinary user may not create a file here
        target = os.path.join(folder, "dups.json")
        with open(target, "w") as f:
            f.write("old")
        os.chmod(target, 0o666)
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        cases = [(["-o", os.path.join(self.tmp, "no", "such", "dups.json")], [], "no/such")]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            cases.append((["-o", target], as_user, target))
        for args, prefix, named in cases:
            with self.subTest(args=args):
                res = subprocess.run([*prefix, CLI, "-f", "json", *args, self.path(b"one")],
                                     stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=TIMEOUT)
                self.assertEqual(res.returncode, 1, res.stderr)
                self.assertEqual(res.stdout, b"")
                self.assertIn(named.encode(), res.stderr)
                with open(target) as f:
                    self.assertEqual(f.read(), "old")
                self.assertEqual(os.listdir(folder), ["dups.json"])

    def test_action_reports_read_back(self):
        for fmt in ("json", "csv"):
            with self.subTest(fmt=fmt):
                res = run(["-f", fmt, "--keep", "first", "--trash", "--dry-run", self.root])
                self.assertEqual(res.returncode, 0, res.stderr)
                if fmt == "json":
                    doc = json_document(res.stdout)
                    paths = {json_name(a) for a in doc["actions"]}
                    kept = {json_name(a, "kept") for a in doc["actions"]}
                else:
                    rows = parse_csv_rows(res.stdout)
                    self.assertEqual(rows[0], ["action", "path", "kept", "done", "reason"])
                    paths = {r[1].encode("utf-8", "surrogateescape") for r in rows[1:]}
                    kept = {r[2].encode("utf-8", "surrogateescape") for r in rows[1:]}
                self.assertEqual(len(paths), 4)
                self.assertEqual(len(kept), 2)
                self.assertTrue(paths | kept == set().union(*self.expected))


def parse_csv_rows(out):
    return list(csv.reader(io.StringIO(out.decode("utf-8", "surrogateescape"), newline=""),
                           strict=True))


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class SameFileTwice(TreeCase):
    def test_hard_link_is_not_its_own_duplicate(self):
        a = content(5000, 11)
        x = content(5000, 12)
        self.write(b"a.bin", a)
        os.link(self.path(b"a.bin"), self.path(b"a_hard.bin"))
        self.write(b"sub/c.bin", a)
        self.write(b"x.bin", x)
        os.link(self.path(b"x.bin"), self.path(b"sub/x_hard.bin"))
        for args in ([self.root], [self.root, self.path(b"sub")]):
            with self.subTest(args=args):
                groups = as_groups(self.search(args))
                self.assertEqual(len(groups), 1, groups)
                (group,) = groups
                self.assertEqual(len(group), 2, group)
                self.assertIn(self.path(b"sub/c.bin"), group)
                self.assertTrue(group & {self.path(b"a.bin"), self.path(b"a_hard.bin")})


class CrcCollisions(TreeCase):
    """Files of equal size and equal CRC-32 that differ: only a byte compare tells them apart."""

    def test_crc_twins_are_never_grouped(self):
        small = content(200, 21)
        large = content(40000, 22)  # beyond the first and last 8 KiB
        small_twin = forge_crc(changed_at(small, 10), 100, zlib.crc32(small))
        large_twin = forge_crc(changed_at(large, 20000), 20100, zlib.crc32(large))
        self.assertNotEqual(small_twin, small)
        self.write(b"s.bin", small)
        self.write(b"s_copy.bin", small)
        self.write(b"s_twin.bin", small_twin)
        self.write(b"l.bin", large)
        self.write(b"l_twin.bin", large_twin)
        # The content hash keeps them apart without byte comparison; byte comparison proves it.
        for extra in ([], ["-b"]):
            with self.subTest(args=extra):
                groups = as_groups(self.search([*extra, self.root]))
                self.assertEqual(groups, self.absolute({"s": {b"s.bin", b"s_copy.bin"}}))

    def test_twin_between_two_copies_in_every_order(self):
        a = content(47, 23)  # two 47-byte "invoices" that share a CRC-32
        b = forge_crc(changed_at(a, 3), 20, zlib.crc32(a))
        self.assertNotEqual(a, b)
        for n, order in enumerate(itertools.permutations([(a, True), (b, False), (a, True)])):
            folder = b"p%d" % n
            twins = set()
            for k, (data, twin) in enumerate(order):
                rel = folder + b"/%d.pdf" % k
                self.write(rel, data)
                if twin:
                    twins.add(rel)
            for extra in ([], ["-b"]):
                with self.subTest(order=n, args=extra):
                    groups = as_groups(self.search([*extra, self.path(folder)]))
                    self.assertEqual(groups, self.absolute({"a": twins}))


def holes_kept(folder):
    """True when the folder's file system says where a file's data lies (ext4, tmpfs, XFS)."""
    probe = os.path.join(folder, b".probe")
    with open(probe, "wb") as f:
        f.truncate(1 << 20)
        f.seek(512 << 10)
        f.write(b"x")
    try:
        fd = os.open(probe, os.O_RDONLY)
        try:
            return os.lseek(fd, 0, os.SEEK_DATA) == 512 << 10
        finally:
            os.close(fd)
    except OSError:
        return False
    finally:
        os.unlink(probe)


class SparseFiles(TreeCase):
    """Holes read as zeros: their layout never parts or joins files, only their bytes do."""

    SIZE = (2 << 20) + 4096 + 33

    def write_sparse(self, rel, pieces):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.truncate(self.SIZE)
            for at, data in pieces:
                f.seek(at)
                f.write(data)
        os.utime(full, (NOW_ISH, NOW_ISH))
        plain = bytearray(self.SIZE)
        for at, data in pieces:
            plain[at:at + len(data)] = data
        return bytes(plain)

    def test_groups_and_checksums_are_those_of_the_bytes(self):
        if not holes_kept(self.root):
            self.skipTest("the temporary folder's file system keeps no holes")
        data = content(300 << 10, 31)
        cases = {
            b"zeros_or_hole": ([(1 << 20, data)], [(0, bytes(1 << 20)), (1 << 20, data)], True),
            b"one_byte": ([(1 << 20, data)], [(1 << 20, changed_at(data, 5000))], False),
            b"all_hole": ([], [(4096, bytes(1 << 20))], True),
        }
        for name, (a, b, equal) in cases.items():
            plain_a = self.write_sparse(name + b"/sparse/a", a)
            plain_b = self.write_sparse(name + b"/sparse/b", b)
            self.assertEqual(plain_a == plain_b, equal)
            # The same bytes written out in full, read plainly.
            self.write(name + b"/plain/a", plain_a)
            self.write(name + b"/plain/a2", plain_a)
            for extra in ([], ["-b"]):
                with self.subTest(case=name, args=extra):
                    res = run(["-f", "json", *extra, self.path(name + b"/sparse"),
                               self.path(name + b"/plain")])
                    self.assertEqual(res.returncode, 0, res.stderr.decode(errors="replace"))
                    doc = json_document(res.stdout)
                    group = {b"sparse/a", b"plain/a", b"plain/a2"} | ({b"sparse/b"} if equal
                                                                      else set())
                    self.assertEqual(as_groups(parse_json(res.stdout)),
                                     frozenset([frozenset(self.path(name + b"/" + p)
                                                          for p in group)]))
                    self.assertEqual(doc["groups"][0]["crc32"], "%08x" % zlib.crc32(plain_a))
                    # The hash of the plain copies alone, which are read block by block.
                    plain = json_document(run(["-f", "json", *extra,
                                               self.path(name + b"/plain")]).stdout)
                    self.assertEqual(doc["groups"][0]["hash"], plain["groups"][0]["hash"])


class Faults(TreeCase):
    """Every fault is told, on stderr, and the exit status says so."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.write(b"a/one.bin", content(3000, 31))
        cls.write(b"a/two.bin", content(3000, 31))

    def test_output_that_cannot_be_written_fails(self):
        many = self.path(b"many")
        for i in range(400):  # output far beyond one stdio buffer
            self.write(b"many/%03d-%s.bin" % (i, b"x" * 100), b"same")
        for args in ([self.root], [many]):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    res = subprocess.run([CLI, "-q", *args], stdin=subprocess.DEVNULL,
                                         stdout=full, stderr=subprocess.PIPE, timeout=TIMEOUT)
                self.assertEqual(res.returncode, 1)
                self.assertIn(b"cannot write the output", res.stderr)
        # A pipe closed early, with SIGPIPE ignored as some shells and services leave it.
        for args in ([self.root], [many]):
            with self.subTest(pipe=args):
                read_end, write_end = os.pipe()
                os.close(read_end)
                res = subprocess.run([CLI, "-q", *args], stdin=subprocess.DEVNULL,
                                     stdout=write_end, stderr=subprocess.PIPE, timeout=TIMEOUT,
                                     preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                                      signal.SIG_IGN))
                os.close(write_end)
                self.assertEqual(res.returncode, 1)
                self.assertIn(b"cannot write the output", res.stderr)

    def test_folders_not_searched_are_named(self):
        afile = self.path(b"a/one.bin")
        cases = [
            # (args, status, what stderr must name)
            ([self.path(b"a")], 0, []),
            ([self.path(b"a"), afile], 1, [afile + b": is not a folder"]),
            ([self.path(b"a"), self.path(b"gone")], 1, [self.path(b"gone") + b": no such folder"]),
            (["-q", self.path(b"a"), afile], 1, [afile + b": is not a folder"]),
            # Inside a protected system folder: its sub-folders are left out, and said so.
            (["-q", "/usr/share"], 1, [b"/usr/share: inside a protected system folder"]),
            (["-q", "-n", "/usr/share"], 1, [b"/usr/share: inside a protected system folder"]),
        ]
        for args, status, named in cases:
            with self.subTest(args=args):
                res = run(["-f", "json", *args])
                self.assertEqual(res.returncode, status, res.stderr)
                for text in named:
                    self.assertIn(text, res.stderr)
                if status == 0:
                    self.assertIn(b"1 groups", res.stderr)

    @unittest.skipUnless(shutil.which("setpriv"), "needs setpriv")
    def test_unreadable_file_is_named_and_the_rest_grouped(self):
        # As an ordinary user, for whom a mode of 000 really keeps the file shut.
        folder = self.path(b"shut")
        data = content(5000, 33)
        for name in (b"a.bin", b"b.bin", b"locked.bin"):
            self.write(b"shut/" + name, data)
        locked = os.path.join(folder, b"locked.bin")
        os.chmod(locked, 0)
        os.chmod(self.root, 0o755)
        os.chmod(folder, 0o755)
        for f in (b"a.bin", b"b.bin"):
            os.chmod(os.path.join(folder, f), 0o644)
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        if os.geteuid() != 0:
            as_user = []
        res = subprocess.run([*as_user, CLI, "-q", "-f", "json", folder],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(res.returncode, 1, res.stderr)
        self.assertIn(locked + b": cannot open: Permission denied", res.stderr)
        groups = as_groups(parse_json(res.stdout))
        self.assertEqual(groups, self.absolute({"a": {b"shut/a.bin", b"shut/b.bin"}}))

    def test_hash_key_is_kept_private(self):
        key = os.path.join(os.environ["XDG_CONFIG_HOME"], "twinsift", "content-hash-key")
        res = run(["-q", self.path(b"a")])
        self.assertEqual(res.returncode, 0)
        st = os.stat(key)
        self.assertEqual(st.st_mode & 0o777, 0o600)
        self.assertEqual(st.st_size, 16)
        with open(key, "rb") as f:
            first = f.read()
        run(["-q", self.path(b"a")])
        with open(key, "rb") as f:
            self.assertEqual(f.read(), first, "the key must stay from run to run")

class ChecksumCache(TreeCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name in (b"one/a", b"two/a", b"two/b"):
            cls.write(b"tree/" + name, content(40000, 1) if name != b"two/b" else content(40000, 2))
        cls.expected = frozenset({frozenset({cls.path(b"tree/one/a"), cls.path(b"tree/two/a")})})

    def groups_with(self, *args, env=None):
        res = subprocess.run([CLI, "-q", "-f", "json", *args, self.path(b"tree")],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                             env=env)
        self.assertEqual(res.returncode, 0, res.stderr)
        return as_groups(parse_json(res.stdout)), res.stderr

    def test_where_the_cache_goes(self):
        for case, args, made in [
                ("default", [], b"xdg/twinsift/hashes.sqlite"),
                ("named", ["--cache", os.path.join(self.tmp, "named/c.db")], b"named/c.db"),
                ("none", ["--no-cache"], None)]:
            with self.subTest(case):
                shutil.rmtree(self.path(b"xdg"), ignore_errors=True)
                shutil.rmtree(self.path(b"named"), ignore_errors=True)
                env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.tmp, "xdg"))
                for _ in range(2):
                    groups, err = self.groups_with(*args, env=env)
                    self.assertEqual(groups, self.expected)
                    self.assertEqual(err, b"")
                made_files = [p for p in (b"xdg/twinsift/hashes.sqlite", b"named/c.db")
                              if os.path.exists(self.path(p))]
                self.assertEqual(made_files, [made] if made else [])
                if made:
                    self.assertEqual(os.stat(self.path(made)).st_mode & 0o777, 0o600)

    def test_damaged_cache_is_named_and_the_search_goes_on(self):
        cache = self.path(b"damaged.db")
        with open(cache, "wb") as f:
            f.write(b"not a database" * 300)
        groups, err = self.groups_with("--cache", cache)
        self.assertEqual(groups, self.expected)
        self.assertIn(b"is damaged", err)
        self.assertTrue(os.path.exists(cache + b".damaged"))

    def test_refused_cache_options(self):
        for args in (["--cache", ""], ["--cache", "x.db", "--no-cache"]):
            with self.subTest(args):
                res = run([*args, self.path(b"tree")])
                self.assertEqual(res.returncode, 2)
                self.assertIn(b"--cache", res.stderr)


@contextlib.contextmanager
def loop_device(folder):
    """A private block device node in folder for a loop device over a 1 MiB file of 0xa5 bytes
    there, detached in every outcome; (None, why) where loop devices cannot be had. The system's
    own /dev node is never named, so a program that replaces what it writes to replaces only
    this test's node."""
    backing = os.path.join(folder, "loop.img")
    with open(backing, "wb") as f:
        f.write(b"\xa5" * (1 << 20))
    try:
        res = subprocess.run(["losetup", "-f", "--show", backing], capture_output=True,
                             timeout=TIMEOUT)
    except FileNotFoundError:
        yield None, "losetup is not installed"
        return
    if res.returncode != 0:
        yield None, "no loop device: " + res.stderr.decode(errors="replace").strip()
        return
    device = res.stdout.decode().strip()
    try:
        node = os.path.join(folder, "block")
        os.mknod(node, 0o600 | stat.S_IFBLK, os.stat(device).st_rdev)
        yield node, ""
    finally:
        subprocess.run(["losetup", "-d", device], capture_output=True, timeout=TIMEOUT)


def identity(path):
    st = os.lstat(path)
    return st.st_mode, st.st_ino, st.st_rdev


class OddTargets(TreeCase):
    """-o and --cache never turn a device node, a FIFO or a link into a plain file."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.write(b"tree/a", content(3000, 5))
        cls.write(b"tree/b", content(3000, 5))
        cls.tree = cls.path(b"tree")

    def fresh(self, name):
        folder = os.path.join(self.tmp, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        return folder

    def test_output_into_odd_targets(self):
        # (case, how to make the target in its folder, status, what the target holds after)
        def fifo(folder):
            path = os.path.join(folder, "fifo")
            os.mkfifo(path)
            return path

        def node(number):
            def make(folder):
                path = os.path.join(folder, "node")
                os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, number))
                return path
            return make

        def link(to_missing):
            def make(folder):
                os.makedirs(os.path.join(folder, "real"))
                path = os.path.join(folder, "link")
                os.symlink("real/missing" if to_missing else "real/old", path)
                if not to_missing:
                    with open(os.path.join(folder, "real", "old"), "w") as f:
                        f.write("old")
                return path
            return make

        def folder_itself(folder):
            return folder

        def unix_socket(folder):
            path = os.path.join(folder, "socket")
            s = socket.socket(socket.AF_UNIX)
            s.bind(path)
            self.addCleanup(s.close)
            return path

        cases = [
            ("FIFO", fifo, 0, "stream"),
            ("character device like /dev/null", node(3), 0, "node"),
            ("character device like /dev/full", node(7), 1, "node"),
            ("link to a file", link(False), 0, "link"),
            ("link to a missing name", link(True), 0, "link"),
            ("folder", folder_itself, 2, "refused"),
            ("socket", unix_socket, 2, "refused"),
        ]
        for case, make, status, after in cases:
            with self.subTest(case):
                if "device" in case and os.geteuid() != 0:
                    self.skipTest("making a device node needs root")
                folder = self.fresh("odd-out")
                target = make(folder)
                before = identity(target)
                reader = None
                if case == "FIFO":
                    # Open before the run, so that the program's open does not wait.
                    reader = os.open(target, os.O_RDONLY | os.O_NONBLOCK)
                res = run(["-q", "-f", "json", "-o", target, self.tree])
                self.assertEqual(res.returncode, status, res.stderr)
                self.assertEqual(res.stdout, b"")
                self.assertEqual(identity(target), before, "the name holds what it held")
                if reader is not None:
                    got = os.read(reader, 1 << 20)
                    os.close(reader)
                    self.assertEqual(len(as_groups(parse_json(got))), 1)
                if after == "link":
                    real = os.path.join(folder, "real")
                    self.assertEqual(sorted(os.listdir(real)),
                                     ["missing" if "missing" in case else "old"])
                    with open(os.path.join(folder, "link"), "rb") as f:
                        self.assertEqual(len(as_groups(parse_json(f.read()))), 1)
                if after == "refused":
                    self.assertIn(b"the output goes only into a regular file", res.stderr)
                if status == 1:
                    self.assertIn(b"No space left on device", res.stderr)
                # No temporary file left beside the target.
                self.assertFalse([n for n in os.listdir(folder) if ".tmp-" in n])

    def test_output_into_a_block_device_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("a loop device needs root")
        folder = self.fresh("odd-block")
        with loop_device(folder) as (device, why):
            if device is None:
                self.skipTest(why)
            before = identity(device)
            for option in ("-o", "--cache"):
                with self.subTest(option):
                    res = run(["-q", option, device, self.tree])
                    self.assertEqual(res.returncode, 2, res.stderr)
                    self.assertIn(b"is a block device", res.stderr)
                    self.assertEqual(res.stdout, b"")
                    self.assertEqual(identity(device), before)
                    with open(device, "rb") as f:
                        self.assertEqual(f.read(1 << 20), b"\xa5" * (1 << 20))

    def test_output_into_the_open_descriptor(self):
        # /dev/stdout and its kin are the descriptor the shell opened: >> appends, a pipe stays a
        # pipe.
        for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            with self.subTest(name=name, into="appended file"):
                folder = self.fresh("odd-fd")
                kept = os.path.join(folder, "log")
                with open(kept, "w") as f:
                    f.write("earlier line\n")
                with open(kept, "ab") as out:
                    res = subprocess.run([CLI, "-q", "-f", "json", "-o", name, self.tree],
                                         stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.PIPE, timeout=TIMEOUT)
                self.assertEqual(res.returncode, 0, res.stderr)
                with open(kept, "rb") as f:
                    data = f.read()
                self.assertTrue(data.startswith(b"earlier line\n"), data[:40])
                self.assertEqual(len(as_groups(parse_json(data[len(b"earlier line\n"):]))), 1)
                self.assertEqual(os.listdir(folder), ["log"])
            with self.subTest(name=name, into="pipe"):
                res = run(["-q", "-f", "json", "-o", name, self.tree])
                self.assertEqual(res.returncode, 0, res.stderr)
                self.assertEqual(len(as_groups(parse_json(res.stdout))), 1)
        res = run(["-q", "-o", "/dev/stderr", self.tree])
        self.assertEqual((res.returncode, res.stdout), (0, b""))
        self.assertIn(b"tree/a", res.stderr)

    def test_cache_that_is_not_a_regular_file_of_ours(self):
        def fifo(path):
            os.mkfifo(path)

        def folder(path):
            os.mkdir(path)

        def link(path):
            with open(path + ".real", "w"):
                pass
            os.chmod(path + ".real", 0o600)
            os.symlink(os.path.basename(path) + ".real", path)

        def fifo_as_its_log(path):
            with open(path, "w"):
                pass
            os.chmod(path, 0o600)
            os.mkfifo(path + "-wal")

        # (how to make it, the name refused: the cache or one of SQLite's files beside it, what
        # that name holds)
        for make, side, what in [(fifo, "", b"a FIFO"), (folder, "", b"a folder"),
                                 (link, "", b"a symbolic link"),
                                 (fifo_as_its_log, "-wal", b"a FIFO")]:
            with self.subTest(make.__name__):
                where = self.fresh("odd-cache")
                cache = os.path.join(where, "hashes.sqlite")
                make(cache)
                before = identity(cache + side)
                # Named by the user: refused before the search, and never waited on.
                res = run(["-q", "--cache", cache, self.tree])
                self.assertEqual(res.returncode, 2, res.stderr)
                self.assertIn(b"--cache: " + (cache + side).encode() + b" is " + what,
                              res.stderr)
                self.assertEqual(res.stdout, b"")
                # The default cache: skipped with one warning, and the search goes on.
                env = dict(os.environ, XDG_CACHE_HOME=os.path.join(where, "xdg"))
                os.makedirs(os.path.join(where, "xdg", "twinsift"))
                default = os.path.join(where, "xdg", "twinsift", "hashes.sqlite")
                make(default)
                default_before = identity(default + side)
                res = subprocess.run([CLI, "-q", "-f", "json", self.tree],
                                     stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=TIMEOUT, env=env)
                self.assertEqual(res.returncode, 0, res.stderr)
                self.assertEqual(len(as_groups(parse_json(res.stdout))), 1)
                self.assertEqual(res.stderr.count(b"\n"), 1, res.stderr)
                self.assertIn(b"the checksum cache is not used: " + (default + side).encode() +
                              b" is " + what, res.stderr)
                self.assertEqual(identity(cache + side), before)
                self.assertEqual(identity(default + side), default_before)
                for name in (cache, default):
                    for other in ("-journal", "-wal", "-shm"):
                        if other != side:
                            self.assertFalse(os.path.lexists(name + other), name + other)


class HashKeyFile(TreeCase):
    """A key file that is no good is replaced with one warning; a link in its place is left
    alone."""

    def test_key_file_warnings(self):
        self.write(b"tree/a", content(3000, 6))
        self.write(b"tree/b", content(3000, 6))
        forgotten = (b"; a new key was made, and checksums remembered under the old key are "
                     b"forgotten\n")
        cases = [
            ("readable by others", 0o644, b"k" * 16,
             b"the key may have been read by others" + forgotten),
            ("empty", 0o600, b"", b"was empty" + forgotten),
            ("wrong size", 0o600, b"k" * 20, b"held 20 bytes instead of 16" + forgotten),
        ]
        for case, mode, data, said in cases:
            with self.subTest(case):
                config = os.path.join(self.tmp, "config-" + case.replace(" ", "-"))
                key = os.path.join(config, "twinsift", "content-hash-key")
                os.makedirs(os.path.dirname(key))
                with open(key, "wb") as f:
                    f.write(data)
                os.chmod(key, mode)
                env = dict(os.environ, XDG_CONFIG_HOME=config)
                for expected in (b"twinsift-cli: the key file " + key.encode() + b": " + said,
                                 b""):
                    res = subprocess.run([CLI, "-q", self.path(b"tree")],
                                         stdin=subprocess.DEVNULL, capture_output=True,
                                         timeout=TIMEOUT, env=env)
                    self.assertEqual(res.returncode, 0, res.stderr)
                    self.assertEqual(res.stderr, expected)
                st = os.stat(key)
                self.assertEqual((st.st_mode & 0o777, st.st_size), (0o600, 16))
        with self.subTest("symbolic link"):
            config = os.path.join(self.tmp, "config-link")
            key = os.path.join(config, "twinsift", "content-hash-key")
            os.makedirs(os.path.dirname(key))
            os.symlink("elsewhere", key)
            env = dict(os.environ, XDG_CONFIG_HOME=config)
            res = subprocess.run([CLI, "-q", self.path(b"tree")], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=TIMEOUT, env=env)
            self.assertEqual(res.returncode, 0, res.stderr)
            self.assertEqual(res.stderr, b"twinsift-cli: the key file " + key.encode() +
                             b" is a symbolic link; it is left alone; checksums are not "
                             b"remembered\n")
            self.assertEqual(os.readlink(key), "elsewhere")
            self.assertFalse(os.path.lexists(os.path.join(config, "twinsift", "elsewhere")))


class ChecksumCacheOnFuse(TreeCase):
    """A FUSE mount whose server makes up change times, as sshfs does (ctime = mtime)."""

    def mount(self):
        if not os.path.exists("/dev/fuse"):
            self.skipTest("/dev/fuse is missing")
        example = "/usr/share/doc/libfuse3-dev/examples/passthrough.c"
        if not (os.path.exists(example) and shutil.which("gcc") and shutil.which("fusermount3")):
            self.skipTest("needs fuse3, libfuse3-dev and gcc")
        with open(example) as f:
            source = f.read()
        plain = "\tres = lstat(path, stbuf);\n\tif (res == -1)\n\t\treturn -errno;\n"
        self.assertIn(plain, source)
        source = source.replace(plain, plain + "\tstbuf->st_ctim = stbuf->st_mtim;\n", 1)
        build = os.path.join(self.tmp, "fuse-build")
        os.makedirs(build, exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(example), "passthrough_helpers.h"), build)
        with open(os.path.join(build, "passthrough.c"), "w") as f:
            f.write(source)
        flags = subprocess.run(["pkg-config", "fuse3", "--cflags", "--libs"],
                               capture_output=True, text=True, timeout=TIMEOUT)
        if flags.returncode != 0:
            self.skipTest("pkg-config knows no fuse3")
        binary = os.path.join(build, "passthrough")
        res = subprocess.run(["gcc", "-Wall", os.path.join(build, "passthrough.c"),
                              *flags.stdout.split(), "-o", binary],
                             capture_output=True, timeout=120)
        self.assertEqual(res.returncode, 0, res.stderr)
        mnt = os.path.join(self.tmp, "mnt")
        os.makedirs(mnt, exist_ok=True)
        server = subprocess.Popen([binary, "-f", mnt], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)

        def unmount():
            subprocess.run(["fusermount3", "-u", mnt], capture_output=True, timeout=TIMEOUT)
            try:
                server.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            server.stderr.close()
        self.addCleanup(unmount)
        deadline = time.monotonic() + TIMEOUT
        while not os.path.ismount(mnt):
            if server.poll() is not None or time.monotonic() > deadline:
                self.skipTest("the FUSE mount failed: " + server.stderr.read().decode(
                    errors="replace") if server.poll() is not None else "the FUSE mount timed out")
            time.sleep(0.05)
        return mnt

    def test_made_up_change_times_are_not_trusted(self):
        mnt = self.mount()
        data = content(40000, 3)
        for name in (b"one/a", b"two/a", b"two/b"):
            self.write(b"src/" + name, data)
        # Settled: files changed within a second of the search are never remembered anyway.
        time.sleep(1.2)
        seen = mnt.encode() + self.path(b"src")
        cache = os.path.join(self.tmp, "fuse-cache.sqlite")
        args = ["-q", "-f", "json", "--cache", cache, seen]
        res = run(args)
        self.assertEqual(res.returncode, 0, res.stderr)
        names = [seen + n for n in (b"/one/a", b"/two/a", b"/two/b")]
        self.assertEqual(as_groups(parse_json(res.stdout)), frozenset({frozenset(names)}))
        # Rewritten in place, the same size, its time put back: over this mount only the
        # change time the kernel keeps for the real file would show it, and it is not shown.
        b = self.path(b"src/two/b")
        st = os.stat(b)
        with open(b, "r+b") as f:
            f.write(content(40000, 4))
        os.utime(b, ns=(st.st_atime_ns, st.st_mtime_ns))
        through = os.stat(seen + b"/two/b")
        self.assertEqual(through.st_ctime_ns, through.st_mtime_ns, "the server's made-up time")
        self.assertEqual((through.st_size, through.st_mtime_ns), (st.st_size, st.st_mtime_ns))
        res = run(args)
        self.assertEqual(res.returncode, 0, res.stderr)
        self.assertEqual(as_groups(parse_json(res.stdout)), frozenset({frozenset(names[:2])}))
        with sqlite3.connect(cache) as db:
            self.assertEqual(db.execute("SELECT count(*) FROM hashes").fetchone()[0], 0)


class Actions(unittest.TestCase):
    """Each test acts on a fresh tree: groups a (three copies, one in ref/), b (two copies)."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="twinsift-e2e-act-")
        self.root = os.fsencode(self.tmp)
        self.a = content(30000, 1)
        self.b = content(700, 2)
        for rel, data, mtime in [(b"w/a1.dat", self.a, OLD), (b"w/sub/a2.dat", self.a, NOW_ISH),
                                 (b"ref/a0.dat", self.a, NOW_ISH), (b"w/b1.txt", self.b, NOW_ISH),
                                 (b"w/sub/b2.txt", self.b, OLD), (b"w/u.txt", content(700, 3), OLD)]:
            full = self.p(rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
            os.utime(full, (mtime, mtime))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def p(self, rel):
        return os.path.join(self.root, rel)

    def snapshot(self):
        out = {}
        for folder, _, names in os.walk(self.root):
            for name in names:
                full = os.path.join(folder, name)
                st = os.lstat(full)
                with open(full, "rb") as f:
                    out[os.path.relpath(full, self.root)] = (f.read(), st.st_ino, st.st_mtime_ns)
        return out

    def test_each_action_leaves_one_copy_per_group(self):
        dest = os.path.join(self.root, b"dest")
        cases = [
            # args, files left in w/ and ref/, records expected (action, path, kept)
            # ref/ is searched only when named
            (["--keep", "first", "--delete"], {b"ref/a0.dat", b"w/a1.dat", b"w/b1.txt", b"w/u.txt"},
             {(b"delete", b"w/sub/a2.dat", b"w/a1.dat"), (b"delete", b"w/sub/b2.txt", b"w/b1.txt")}),
            (["--keep", "oldest", "--trash"],
             {b"ref/a0.dat", b"w/a1.dat", b"w/sub/b2.txt", b"w/u.txt"},
             {(b"trash", b"w/sub/a2.dat", b"w/a1.dat"), (b"trash", b"w/b1.txt", b"w/sub/b2.txt")}),
            # the reference folder decides group a; group b has no reference and no rule
            (["--reference", "ref", "--trash"],
             {b"ref/a0.dat", b"w/b1.txt", b"w/sub/b2.txt", b"w/u.txt"},
             {(b"trash", b"w/a1.dat", b"ref/a0.dat"), (b"trash", b"w/sub/a2.dat", b"ref/a0.dat")}),
            (["--reference", "ref", "--keep", "in:w/sub", "--move-to", dest],
             {b"ref/a0.dat", b"w/sub/b2.txt", b"w/u.txt"},
             {(b"move", b"w/a1.dat", b"ref/a0.dat"), (b"move", b"w/sub/a2.dat", b"ref/a0.dat"),
              (b"move", b"w/b1.txt", b"w/sub/b2.txt")}),
        ]
        for args, left, records in cases:
            with self.subTest(args=args):
                self.setUp()
                os.makedirs(dest, exist_ok=True)
                res = subprocess.run([CLI, *args, b"w"], cwd=self.root, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=TIMEOUT)
                self.assertEqual(res.returncode, 0, res.stderr)
                got = {tuple(line.split(b"\t")) for line in res.stdout.splitlines()}
                self.assertEqual(got, records)
                on_disk = {k for k in self.snapshot() if not k.startswith(b"dest/")}
                self.assertEqual(on_disk, left)
                if "--move-to" in args:
                    # the whole folder of each file is rebuilt below the destination
                    for _, path, _ in records:
                        moved = dest + os.path.join(self.root, path)
                        self.assertTrue(os.path.isfile(moved), moved)
                self.assertIn(b"(", res.stderr)  # the summary line, with its size
                self.tearDown()

    def test_links_share_the_kept_file_and_a_refused_one_is_named(self):
        os.chown(self.p(b"w/sub/b2.txt"), 4321, 4321)
        res = subprocess.run([CLI, "--keep", "first", "--link", b"w"], cwd=self.root,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(res.returncode, 1)
        self.assertEqual(os.stat(self.p(b"w/a1.dat")).st_ino, os.stat(self.p(b"w/sub/a2.dat")).st_ino)
        self.assertNotEqual(os.stat(self.p(b"w/b1.txt")).st_ino,
                            os.stat(self.p(b"w/sub/b2.txt")).st_ino)
        self.assertIn(b"w/sub/b2.txt: not done: ", res.stderr)
        self.assertIn(b"owner or mode", res.stderr)

    def test_dry_run_and_refused_command_lines_change_nothing(self):
        before = self.snapshot()
        res = subprocess.run([CLI, "--keep", "newest", "--delete", "--dry-run", "-f", "json", b"w"],
                             cwd=self.root, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=TIMEOUT)
        self.assertEqual(res.returncode, 0, res.stderr)
        doc = json.loads(res.stdout)
        self.assertEqual(len(doc["actions"]), 2)  # one of a1/a2, one of b1/b2
        for record in doc["actions"]:
            self.assertEqual(set(record), {"action", "path", "kept", "done", "reason"})
            self.assertFalse(record["done"])
        self.assertTrue(doc["summary"]["dry_run"])
        self.assertEqual(doc["summary"]["done"], 0)
        for args in (["--delete"], ["--trash", "--reference", ""], ["--keep", "biggest", "--trash"],
                     ["--keep", "first", "--trash", "--delete"], ["--dry-run"],
                     ["--keep", "first"], ["--keep", "first", "--move-to", "/nonexistent/x"],
                     ["--keep", "first", "--trash=yes"]):
            with self.subTest(args=args):
                res = subprocess.run([CLI, *args, b"w"], cwd=self.root, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=TIMEOUT)
                self.assertEqual(res.returncode, 2, res.stderr)
                self.assertEqual(res.stdout, b"")
        self.assertEqual(self.snapshot(), before)

    def test_delete_asks_once_on_a_terminal(self):
        import pty
        for answer, deleted in ((b"n\n", False), (b"y\n", True)):
            with self.subTest(answer=answer):
                master, slave = pty.openpty()
                try:
                    os.write(master, answer)
                    res = subprocess.run([CLI, "--keep", "first", "--delete", b"w"], cwd=self.root,
                                         stdin=slave, capture_output=True, timeout=TIMEOUT)
                finally:
                    os.close(slave)
                    os.close(master)
                self.assertIn(b"Delete 2 files for good? [y/N]", res.stderr)
                self.assertEqual(res.returncode, 1 if not deleted else 0, res.stderr)
                self.assertEqual(os.path.exists(self.p(b"w/sub/a2.dat")), not deleted)

    def rewrite_in_place(self, rel):
        """Other bytes of the same size, the last-write time put back: only the change time
        tells. A moment first, so the file clock's tick has passed since the search."""
        time.sleep(0.03)
        full = self.p(rel)
        st = os.stat(full)
        with open(full, "r+b") as f:
            f.seek(st.st_size // 2)
            byte = f.read(1)
            f.seek(st.st_size // 2)
            f.write(bytes([byte[0] ^ 0x5A]))
        os.utime(full, ns=(st.st_atime_ns, st.st_mtime_ns))
        self.assertNotEqual(os.stat(full).st_ctime_ns, st.st_ctime_ns)

    def test_a_change_while_the_question_waits_names_the_file_that_changed(self):
        # The search is over and the question waits: then a file changes. w/a1.dat stays and
        # w/sub/a2.dat goes; b is left alone and goes through.
        import pty
        cases = [
            ("kept copy rewritten", lambda: self.rewrite_in_place(b"w/a1.dat"),
             b"its kept copy changed since the search"),
            ("kept copy gone", lambda: os.unlink(self.p(b"w/a1.dat")), b"its kept copy is gone"),
            ("the file itself rewritten", lambda: self.rewrite_in_place(b"w/sub/a2.dat"),
             b"differs from its kept copy"),
        ]
        for name, change, reason in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                master, slave = pty.openpty()
                proc = subprocess.Popen([CLI, "--keep", "first", "--delete", b"w"], cwd=self.root,
                                        stdin=slave, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                try:
                    err = b""
                    deadline = time.monotonic() + TIMEOUT
                    while b"[y/N]" not in err and time.monotonic() < deadline:
                        chunk = os.read(proc.stderr.fileno(), 4096)
                        if not chunk:
                            break
                        err += chunk
                    self.assertIn(b"Delete 2 files for good? [y/N]", err)
                    change()
                    os.write(master, b"y\n")
                    out, rest = proc.communicate(timeout=TIMEOUT)
                    err += rest
                finally:
                    os.close(slave)
                    os.close(master)
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                self.assertEqual(proc.returncode, 1, err)
                self.assertIn(b"w/sub/a2.dat: not done: " + reason + b"\n", err)
                self.assertTrue(os.path.exists(self.p(b"w/sub/a2.dat")))
                self.assertFalse(os.path.exists(self.p(b"w/sub/b2.txt")))


class Version(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertTrue(VERSION, "TWINSIFT_VERSION is not set")
        done = run(["--version"])
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"twinsift-cli {VERSION}\n".encode(), b""))


class Interrupt(TreeCase):
    def test_sigint_ends_the_run_with_130(self):
        # Reading two huge sparse files of one size takes many seconds of CPU.
        for name in (b"a.img", b"b.img"):
            with open(self.path(name), "wb") as f:
                f.truncate(64 << 30)
        proc = subprocess.Popen([CLI, "-q", self.root], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            time.sleep(0.5)
            self.assertIsNone(proc.poll(), "the run ended before it could be interrupted")
            proc.send_signal(signal.SIGINT)
            out, _ = proc.communicate(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 130)
        self.assertEqual(out, b"")


def mount_tmpfs(folder):
    """Mounts a fresh tmpfs on folder; None when it cannot be done here (not root, no mount)."""
    if os.geteuid() != 0 or not shutil.which("mount"):
        return "needs root and mount(8)"
    os.makedirs(folder, exist_ok=True)
    res = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512m", "tmpfs", folder],
                         capture_output=True, timeout=TIMEOUT)
    return None if res.returncode == 0 else "cannot mount a tmpfs: " + res.stderr.decode()


def unmount(folder):
    if subprocess.run(["umount", folder], capture_output=True).returncode != 0:
        subprocess.run(["umount", "-l", folder], capture_output=True)


class Interrupted(unittest.TestCase):
    """Ctrl+C and a reader that stops early end a run with the status the help gives."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="twinsift-e2e-int-")
        self.root = os.fsencode(self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_a_closed_pipe_ends_the_run_with_1_and_one_message(self):
        # Far more output than a pipe holds, so the writes meet the closed end.
        for i in range(600):
            for copy in (b"a", b"b"):
                full = os.path.join(self.root, copy, b"%04d-%s.bin" % (i, b"n" * 80))
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(content(100 + i, i))
        for args in ([], ["--keep", "first", "--delete", "--dry-run"]):
            with self.subTest(args=args):
                # As "twinsift-cli ... | head -1" runs it: SIGPIPE as the shell leaves it.
                proc = subprocess.Popen([CLI, "--no-cache", *args, self.root],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, restore_signals=True)
                try:
                    first = proc.stdout.readline()
                    proc.stdout.close()
                    err = proc.stderr.read()
                    proc.wait(timeout=TIMEOUT)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    proc.stderr.close()
                self.assertTrue(first)
                self.assertEqual(proc.returncode, 1, err)
                self.assertEqual(err.count(b"cannot write the output"), 1, err)
                self.assertEqual(err.count(b"\n"), 1, err)

    def test_sigint_during_a_move_to_another_file_system_exits_130_and_loses_nothing(self):
        # The copies live on a tmpfs, so each move is a copy to the disk and an fsync: long
        # enough to be interrupted part way through. With one group the interrupt comes
        # during the last file, with nothing left to stop.
        source = os.path.join(self.root, b"src")
        why = mount_tmpfs(source)
        if why:
            self.skipTest(why)
        try:
            for groups in (1, 3):
                with self.subTest(groups=groups):
                    self.interrupt_a_move(source, groups)
        finally:
            unmount(source)

    def interrupt_a_move(self, source, groups):
        for folder in (source, os.path.join(self.root, b"dest")):
            for entry in os.listdir(folder) if os.path.isdir(folder) else []:
                shutil.rmtree(os.path.join(folder, entry))
        contents = [content(48 << 20, 40 + n) for n in range(groups)]
        for n, data in enumerate(contents):
            for copy in (b"a", b"b"):
                full = os.path.join(source, copy, b"%d.bin" % n)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(data)
        dest = os.path.join(self.root, b"dest")
        os.makedirs(dest, exist_ok=True)
        proc = subprocess.Popen([CLI, "--no-cache", "-q", "--keep", "in:" + self.tmp + "/src/a",
                                 "--move-to", dest, source],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            # Once the first copy is being written, the action is under way.
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and proc.poll() is None:
                if any(names for _, _, names in os.walk(dest)):
                    break
                time.sleep(0.001)
            self.assertIsNone(proc.poll(), "the run ended before it could be interrupted")
            proc.send_signal(signal.SIGINT)
            out, err = proc.communicate(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 130, err)
        # Each planned copy is whole in exactly one place: moved, or left where it was.
        moved = 0
        for n, data in enumerate(contents):
            kept = os.path.join(source, b"a", b"%d.bin" % n)
            with open(kept, "rb") as f:
                self.assertEqual(f.read(), data)
            left = os.path.join(source, b"b", b"%d.bin" % n)
            placed = dest + left
            here = [p for p in (left, placed) if os.path.exists(p)]
            self.assertEqual(len(here), 1, here)
            with open(here[0], "rb") as f:
                self.assertEqual(f.read(), data)
            moved += here[0] == placed
        # Nothing half written is left beside the moved files.
        stray = [name for _, _, names in os.walk(dest) for name in names
                 if not name.endswith(b".bin")]
        self.assertEqual(stray, [])
        # The files moved are listed, and the rest named as not done.
        self.assertEqual(len(out.splitlines()), moved, out)
        self.assertEqual(err.count(b": not done: "), groups - moved, err)


class Trash(unittest.TestCase):
    """A home folder with a copy in its trash, searched with hidden files."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="twinsift-e2e-trash-")
        self.root = os.fsencode(self.tmp)
        self.home = os.path.join(self.root, b"home")
        self.trash = os.path.join(self.home, b".local/share/Trash")
        self.a = content(5000, 61)
        self.b = content(6000, 62)
        # a: the live copy is newer and has the shorter path; b is in the trash only.
        for rel, data, mtime in [(b"docs/a.txt", self.a, NOW_ISH),
                                 (b".local/share/Trash/files/a.txt", self.a, OLD),
                                 (b".local/share/Trash/files/b.txt", self.b, OLD),
                                 (b".local/share/Trash/files/b.2.txt", self.b, NOW_ISH)]:
            full = os.path.join(self.home, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
            os.utime(full, (mtime, mtime))
        self.env = dict(os.environ, HOME=self.tmp + "/home")
        self.env.pop("XDG_DATA_HOME")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def cli(self, args, cwd=None):
        return subprocess.run([CLI, "--no-cache", "-a", *args], cwd=cwd, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)

    def test_the_trash_is_left_out_by_default_and_named(self):
        for folder, cwd in ((self.home, None), (b"home", self.root)):
            with self.subTest(folder=folder):
                res = self.cli(["-f", "json", folder], cwd=cwd)
                self.assertEqual(res.returncode, 1, res.stderr)
                named = os.path.join(folder, b".local/share/Trash")
                self.assertIn(named + b": a trash folder, not searched", res.stderr)
                doc = json.loads(res.stdout)
                self.assertEqual(doc["groups"], [])
                self.assertIn({"path": os.fsdecode(named), "reason": "a trash folder, not searched"},
                              doc["not_checked"])

    def test_searched_the_live_copy_is_never_planned_by_any_rule(self):
        rules = ["first", "oldest", "newest", "shortest-path", "longest-path",
                 "in:{home}/.local", "name:a.txt"]
        for rule in rules:
            for dry_run in (["--dry-run"], ["--yes"]):
                with self.subTest(rule=rule, dry_run=dry_run):
                    self.tearDown()
                    self.setUp()
                    rule = rule.format(home=os.fsdecode(self.home))
                    live = os.path.join(self.home, b"docs/a.txt")
                    trashed = os.path.join(self.trash, b"files/a.txt")
                    res = self.cli(["--include-trash", "--keep", rule, "--delete", *dry_run,
                                    self.home])
                    self.assertEqual(res.returncode, 0, res.stderr)
                    records = [line.split(b"\t") for line in res.stdout.splitlines()]
                    # Only the trashed copy of a goes; b, all in the trash, is left alone.
                    self.assertEqual(records, [[b"delete", trashed, live]])
                    with open(live, "rb") as f:
                        self.assertEqual(f.read(), self.a)
                    for name in (b"b.txt", b"b.2.txt"):
                        self.assertTrue(os.path.exists(os.path.join(self.trash, b"files", name)))
                    self.assertEqual(os.path.exists(trashed), dry_run == ["--dry-run"])

    def test_a_trash_at_the_top_of_a_mount_is_left_out(self):
        mnt = os.path.join(self.root, b"mnt")
        why = mount_tmpfs(mnt)
        if why:
            self.skipTest(why)
        try:
            for rel in (b"c.txt", b".Trash-%d/files/c.txt" % os.getuid(),
                        b".Trash/%d/files/c.txt" % os.getuid()):
                full = os.path.join(mnt, rel)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(self.a)
            os.chmod(os.path.join(mnt, b".Trash"), 0o1777)
            res = self.cli(["-f", "json", mnt])
            self.assertEqual(res.returncode, 1, res.stderr)
            for rel in (b".Trash-%d" % os.getuid(), b".Trash/%d" % os.getuid()):
                self.assertIn(os.path.join(mnt, rel) + b": a trash folder, not searched",
                              res.stderr)
            self.assertEqual(json.loads(res.stdout)["groups"], [])
            res = self.cli(["--include-trash", "--keep", "first", "--delete", "--yes", mnt])
            self.assertEqual(res.returncode, 0, res.stderr)
            self.assertEqual(len(res.stdout.splitlines()), 2, res.stdout)
            with open(os.path.join(mnt, b"c.txt"), "rb") as f:
                self.assertEqual(f.read(), self.a)
        finally:
            unmount(mnt)


def json_lines(out):
    """The objects of a pass's output, which must end with its end line."""
    objects = [json.loads(line) for line in out.decode("utf-8").splitlines()]
    assert objects and objects[-1]["type"] == "end", objects[-1:]
    assert objects[-1]["files"] == sum(o["type"] in ("file", "size") and o.get("count", 1)
                                       for o in objects), objects[-1]
    return objects


class WorkerPasses(TreeCase):
    """The --emit passes, run on each host of a search over several hosts."""

    SEED = "00112233445566778899aabbccddeeff"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        big = content(40000, 21)
        cls.files = {
            b"a/big": big, b"b/big copy": big,
            # Equal in the first and last 8 KiB, so only the whole file tells them apart.
            b"b/big middle": changed_at(big, 20000),
            b"a/s1": b"twin\n", b"b/s2": b"twin\n", b"b/s3": b"twix\n",
            b"a/lone": content(777, 22),
            b"b/caf\xe9": content(777, 23),
        }
        for rel, data in cls.files.items():
            cls.write(rel, data)
        os.link(cls.path(b"a/big"), cls.path(b"a/big hard"))
        cls.empty = cls.write(b"a/empty", b"")

    def emit(self, *args, lines=None, seed=None):
        extra = []
        if lines is not None:
            listing = os.path.join(self.tmp, "list")
            with open(listing, "w") as f:
                f.write("".join(line + "\n" for line in lines))
            extra = [listing]
        res = run([args[0], *extra, *(["--seed", seed] if seed else []), *args[1:]])
        return res

    def files_of(self, res):
        self.assertEqual(res.returncode, 0, res.stderr)
        return {json_name(o): o for o in json_lines(res.stdout) if o["type"] == "file"}

    def test_sizes_count_each_file_once(self):
        res = self.emit("--emit-sizes", self.path(b"a"), self.path(b"b"))
        self.assertEqual(res.returncode, 0, res.stderr)
        objects = json_lines(res.stdout)
        self.assertEqual(objects[0]["type"], "criteria")
        self.assertEqual(objects[0]["program"], "twinsift-cli " + VERSION)
        counts = {o["size"]: o["count"] for o in objects if o["type"] == "size"}
        # The hard link is the same file; the empty file is never a candidate.
        self.assertEqual(counts, {40000: 3, 5: 3, 777: 2})

    def test_quick_pass_lists_the_sizes_asked_for(self):
        got = self.files_of(self.emit("--emit-quick", self.root, lines=["40000", "5"]))
        big = self.files[b"a/big"]
        self.assertEqual(set(got), {self.path(p) for p in
                                    (b"a/big", b"b/big copy", b"b/big middle",
                                     b"a/s1", b"b/s2", b"b/s3")})
        quick = "%08x" % zlib.crc32(big[:8192] + big[-8192:])
        self.assertEqual(got[self.path(b"b/big middle")]["quick"], quick)
        self.assertEqual(got[self.path(b"a/s1")]["quick"], "%08x" % zlib.crc32(b"twin\n"))
        st = os.stat(self.path(b"a/big"))
        first = got[self.path(b"a/big")]
        self.assertEqual((first["inode"], first["links"], first["mtime_s"], first["mtime_nsec"]),
                         (st.st_ino, 2, st.st_mtime_ns // 10**9, st.st_mtime_ns % 10**9))
        self.assertIsNotNone(first["fs"])
        self.assertEqual(len({o["fs"] for o in got.values()}), 1)

    def test_hash_pass_reads_the_pairs_asked_for(self):
        big = self.files[b"a/big"]
        pairs = ["40000 %08x" % zlib.crc32(big[:8192] + big[-8192:]),
                 "5 %08X" % zlib.crc32(b"twin\n"), "777 00000000"]
        got = self.files_of(self.emit("--emit-hashes", self.root, lines=pairs, seed=self.SEED))
        self.assertEqual(set(got), {self.path(p) for p in
                                    (b"a/big", b"b/big copy", b"b/big middle", b"a/s1", b"b/s2")})
        for rel in (b"a/big", b"b/big middle", b"a/s1"):
            self.assertEqual(got[self.path(rel)]["crc32"], "%08x" % zlib.crc32(self.files[rel]))
        hashes = {rel: got[self.path(rel)]["hash"] for rel in
                  (b"a/big", b"b/big copy", b"b/big middle", b"a/s1", b"b/s2")}
        self.assertEqual(hashes[b"a/big"], hashes[b"b/big copy"])
        self.assertNotEqual(hashes[b"a/big"], hashes[b"b/big middle"])
        self.assertEqual(hashes[b"a/s1"], hashes[b"b/s2"])
        # Another host given the same seed hashes alike; another seed does not.
        again = self.files_of(self.emit("--emit-hashes", self.path(b"b"), lines=pairs,
                                        seed=self.SEED))
        self.assertEqual(again[self.path(b"b/big copy")]["hash"], hashes[b"a/big"])
        other = self.files_of(self.emit("--emit-hashes", self.path(b"b"), lines=pairs,
                                        seed="f" * 32))
        self.assertNotEqual(other[self.path(b"b/big copy")]["hash"], hashes[b"a/big"])

    def test_quick_pass_takes_quick_checksums_a_search_remembered(self):
        import sqlite3
        cache = os.path.join(self.tmp, "remembered.sqlite")
        time.sleep(1.1)  # files changed within the last second are not remembered
        self.assertEqual(run(["--cache", cache, "-q", self.path(b"a"), self.path(b"b")])
                         .returncode, 0)
        # A value no read gives: the pass must have taken it from the cache.
        with sqlite3.connect(cache) as db:
            self.assertGreater(db.execute("UPDATE hashes SET quick_crc = 305419896").rowcount, 0)
        twin = self.path(b"b/s2")
        os.utime(twin)  # its entry no longer matches
        for cache_args, remembered in ((["--cache", cache], True), (["--no-cache"], False)):
            with self.subTest(cache_args=cache_args):
                got = self.files_of(self.emit("--emit-quick", *cache_args, self.path(b"a"),
                                              self.path(b"b"), lines=["40000", "5"]))
                self.assertEqual(got[twin]["quick"], "%08x" % zlib.crc32(b"twin\n"))
                for rel in (b"a/big", b"b/big copy", b"a/s1"):
                    self.assertEqual(got[self.path(rel)]["quick"] == "12345678", remembered, rel)
        # The whole-file pass reads a short file whole for its hash under the seed.
        got = self.files_of(self.emit("--emit-hashes", "--cache", cache, self.path(b"a"),
                                      lines=["5 %08x" % zlib.crc32(b"twin\n")], seed=self.SEED))
        self.assertEqual(got[self.path(b"a/s1")]["crc32"], "%08x" % zlib.crc32(b"twin\n"))

    def test_names_that_are_not_utf8_keep_their_bytes(self):
        got = self.files_of(self.emit("--emit-quick", self.path(b"b"), lines=["777"]))
        self.assertEqual(set(got), {self.path(b"b/caf\xe9")})

    def test_what_was_not_checked_is_in_the_output(self):
        missing = self.path(b"missing")
        through_file = self.path(b"a/s1/below")
        res = self.emit("--emit-quick", self.path(b"a"), missing, through_file, lines=["5"])
        self.assertEqual(res.returncode, 1)
        objects = json_lines(res.stdout)
        named = {json_name(o): o["reason"] for o in objects if o["type"] == "not_checked"}
        self.assertEqual(set(named), {missing, through_file})
        self.assertEqual(objects[-1]["not_checked"], 2)
        self.assertEqual([json_name(o) for o in objects if o["type"] == "file"],
                         [self.path(b"a/s1")])

    def test_bad_list_files_are_refused(self):
        for mode, lines in (("--emit-quick", ["12", "x"]), ("--emit-quick", ["-5"]),
                            ("--emit-hashes", ["12"]), ("--emit-hashes", ["12 1234567"]),
                            ("--emit-hashes", ["12 1234567z"])):
            with self.subTest(mode=mode, lines=lines):
                res = self.emit(mode, self.root, lines=lines,
                                seed=self.SEED if mode == "--emit-hashes" else None)
                self.assertEqual(res.returncode, 2)
                self.assertEqual(res.stdout, b"")
                self.assertIn(b"list:", res.stderr)
        res = run(["--emit-quick", os.path.join(self.tmp, "no list"), self.root])
        self.assertEqual(res.returncode, 2)
        self.assertIn(b"no list", res.stderr)


if __name__ == "__main__":
    if not CLI or not os.access(CLI, os.X_OK):
        sys.exit("TWINSIFT_CLI must name the built twinsift-cli")
    unittest.main()
