#!/usr/bin/env python3
"""Generate a deterministic benchmark tree for twinsift-cli.

Default mode: about 20,000 files / 5 GB with exact duplicates, near misses
(same size, one byte different at the start, middle or end), many files of
common sizes, a few large files, empty files, hidden files and folders.

--small-files N: N tiny files (1-200 bytes) in folders of ~1000, for
measuring memory per file.

--dup-groups N: N groups of three equal small files in 300 folders, every
file a duplicate.

--sparse BYTES: two pairs of sparse files of BYTES bytes, 64 MiB of data in
four extents each; one pair equal, the other one byte apart.

The same seed always gives the same names, bytes and modification times.
A stamp file next to the tree (TREE.stamp) records what was generated, so a
second call with the same parameters does nothing.
"""

import argparse
import array
import hashlib
import json
import math
import os
import random
import shutil
import sys
import time

GENERATOR_VERSION = 1
POOL_SIZE = 64 << 20          # all file contents are slices of this block
CHUNK = 8 << 20               # write size for big files
KiB, MiB = 1 << 10, 1 << 20
BASE_MTIME = 1704067200       # 2024-01-01 00:00:00 UTC

_pool_cache = {}


def pool(seed):
    # shake_256 output is fixed by the standard, so the bytes never change
    # with the Python version, unlike random.randbytes.
    if seed not in _pool_cache:
        _pool_cache[seed] = hashlib.shake_256(b"twinsift-bench-pool-%d" % seed).digest(POOL_SIZE)
    return _pool_cache[seed]


# ----------------------------------------------------------------------------
# Plan for the main tree: a list of files, each (relpath, size, offset, flips,
# mtime).  Content = pool repeated from `offset`, with the bytes at the
# positions in `flips` inverted.  Equal (size, offset, flips) => equal bytes;
# different offsets => different bytes (the pool is random).


class Planner:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.files = []
        self.counter = 0
        self.used_offsets = set()
        self.dirs = self._make_dirs()

    def _make_dirs(self):
        rng = self.rng
        tops = ["photos", "documents", "music", "projects", "backup", "archive",
                "downloads", "shared", "music/.cache", ".config"]
        subs = ["2019", "2020", "2021", "2022", "2023", "old", "misc", "work",
                "home", "trip", "draft", "final", "src", "assets", "copy",
                "data", "export", "raw", "edit", "tmp", "share", ".thumbs"]
        dirs = [""] + tops[:]
        frontier = tops[:]
        # up to four levels below the top folders
        for _depth in range(3):
            nxt = []
            for d in frontier:
                for s in rng.sample(subs, rng.randint(1, 4)):
                    p = d + "/" + s
                    dirs.append(p)
                    nxt.append(p)
            frontier = [p for p in nxt if rng.random() < 0.7]
        return dirs

    def new_offset(self):
        while True:
            off = self.rng.randrange(POOL_SIZE)
            if off not in self.used_offsets:
                self.used_offsets.add(off)
                return off

    def name(self, ext):
        self.counter += 1
        stem = self.rng.choice(["IMG", "doc", "track", "report", "data", "file",
                                "scan", "note", "clip", "build"])
        hidden = "." if self.rng.random() < 0.04 else ""
        return f"{hidden}{stem}_{self.counter:05d}{ext}"

    def ext(self):
        return self.rng.choice([".jpg", ".txt", ".mp3", ".bin", ".pdf", ".dat",
                                ".png", ".doc", ""])

    def add(self, size, offset, flips=(), directory=None, name=None):
        if directory is None:
            directory = self.rng.choice(self.dirs)
        if name is None:
            name = self.name(self.ext())
        rel = (directory + "/" + name).lstrip("/")
        mtime = BASE_MTIME + self.rng.randrange(3 * 365 * 86400)
        self.files.append((rel, size, offset, tuple(flips), mtime))
        return rel

    def group(self, size, copies, flips=()):
        """One content written `copies` times, in different folders and
        mostly under different names."""
        off = self.new_offset()
        first_name = self.name(self.ext())
        dirs = self.rng.sample(self.dirs, copies)
        for i, d in enumerate(dirs):
            # a third of the copies keep the original's name
            nm = first_name if (i == 0 or self.rng.random() < 0.33) else self.name(self.ext())
            self.add(size, off, flips, d, nm)

    def log_size(self, lo, hi):
        # log-uniform: many small files, a few near the top
        return int(round(math.exp(self.rng.uniform(math.log(lo), math.log(hi)))))


def plan_main(seed):
    p = Planner(seed)
    rng = p.rng

    # empty files (never grouped by any of the tools as run here)
    for _ in range(150):
        p.add(0, 0)

    # small unique files, 1 B .. 64 KiB
    for _ in range(11000):
        p.add(p.log_size(1, 64 * KiB), p.new_offset())

    # small duplicate groups of 2..6 copies
    for _ in range(700):
        p.group(p.log_size(1, 64 * KiB), rng.randint(2, 6))

    # many files of common fixed sizes with distinct contents, plus some groups
    for size, unique, groups in ((4096, 1800, 150), (65536, 1200, 100), (MiB, 450, 50)):
        for _ in range(unique):
            p.add(size, p.new_offset())
        for _ in range(groups):
            p.group(size, rng.randint(2, 6))

    # near misses: same size, one byte different at the start, middle or end;
    # sometimes the base itself has a true copy.
    for size, families in ((4096, 100), (65536, 60), (MiB, 30), (8 * MiB, 8),
                           (48 * MiB, 2)):
        for _ in range(families):
            off = p.new_offset()
            base_copies = 2 if rng.random() < 0.3 else 1
            for _c in range(base_copies):
                p.add(size, off)
            for pos in (0, size // 2, size - 1):
                p.add(size, off, (pos,))

    # medium files, 1-32 MiB, unique and in groups
    for _ in range(150):
        p.add(p.log_size(MiB, 32 * MiB), p.new_offset())
    for _ in range(20):
        p.group(p.log_size(MiB, 32 * MiB), rng.randint(2, 4))

    # large files, 50-300 MB, some with one or two copies
    for i in range(6):
        size = rng.randint(50_000_000, 300_000_000)
        copies = [1, 2, 3, 1, 2, 2][i]
        p.group(size, copies)

    return p.files


def plan_digest(params, files):
    h = hashlib.sha256(json.dumps(params, sort_keys=True).encode())
    for f in files:
        h.update(repr(f).encode())
    return h.hexdigest()


# ----------------------------------------------------------------------------
# Writing


def write_content(path, size, offset, flips, data):
    with open(path, "wb", buffering=0) as f:
        pos = 0
        flips = sorted(flips)
        while pos < size:
            start = (offset + pos) % POOL_SIZE
            n = min(CHUNK, size - pos, POOL_SIZE - start)
            chunk = data[start:start + n]
            hit = [q for q in flips if pos <= q < pos + n]
            if hit:
                chunk = bytearray(chunk)
                for q in hit:
                    chunk[q - pos] ^= 0xFF
            f.write(chunk)
            pos += n


def write_main(root, files, seed):
    data = memoryview(pool(seed))
    made_dirs = set()
    total = len(files)
    t0 = time.time()
    for i, (rel, size, offset, flips, mtime) in enumerate(files):
        path = os.path.join(root, rel)
        d = os.path.dirname(path)
        if d not in made_dirs:
            os.makedirs(d, exist_ok=True)
            made_dirs.add(d)
        write_content(path, size, offset, flips, data)
        os.utime(path, (mtime, mtime))
        if (i + 1) % 2000 == 0 or i + 1 == total:
            print(f"  {i + 1}/{total} files, {time.time() - t0:.0f} s", file=sys.stderr)


def write_small(root, n, seed, per_dir=1000):
    """n files of 1..200 bytes.  About 5% are copies of an earlier file."""
    data = pool(seed)
    sizes = hashlib.shake_256(b"sizes-%d" % seed).digest(n)
    offs = array.array("I")
    offs.frombytes(hashlib.shake_256(b"offsets-%d" % seed).digest(4 * n))
    picks = hashlib.shake_256(b"dups-%d" % seed).digest(4 * n)
    if sys.byteorder != "little":
        offs.byteswap()
    limit = POOL_SIZE - 256
    made_size = bytearray(n)
    t0 = time.time()
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    for i in range(n):
        if i % per_dir == 0:
            d = os.path.join(root, "d%04d" % (i // per_dir))
            os.mkdir(d)
        if i > 0 and picks[4 * i] < 13:              # ~5%: copy an earlier file
            j = int.from_bytes(picks[4 * i + 1:4 * i + 4], "little") % i
            size, off = made_size[j], offs[j] % limit
            offs[i] = offs[j]
        else:
            size, off = sizes[i] % 200 + 1, offs[i] % limit
        made_size[i] = size
        fd = os.open("%s/f%07d.dat" % (d, i), flags, 0o644)
        os.write(fd, data[off:off + size])
        os.close(fd)
        if (i + 1) % 100000 == 0:
            print(f"  {i + 1}/{n} files, {time.time() - t0:.0f} s", file=sys.stderr)


def write_dups(root, groups, seed, copies=3, folders=300):
    """groups contents of 1..4000 bytes followed by the group's number (so no two groups are
    equal), each written copies times into folders picked at random: every file a duplicate."""
    data = pool(seed)
    rng = random.Random(seed)
    for f in range(folders):
        os.mkdir(os.path.join(root, "d%03d" % f))
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    t0 = time.time()
    for g in range(groups):
        size = rng.randint(1, 4000)
        off = rng.randrange(POOL_SIZE - size)
        content = data[off:off + size] + g.to_bytes(4, "little")
        for c in range(copies):
            fd = os.open("%s/d%03d/f%06d_%d.dat" % (root, rng.randrange(folders), g, c),
                         flags, 0o644)
            os.write(fd, content)
            os.close(fd)
        if (g + 1) % 20000 == 0:
            print(f"  {(g + 1) * copies}/{groups * copies} files, {time.time() - t0:.0f} s",
                  file=sys.stderr)


SPARSE_EXTENTS = 4
SPARSE_EXTENT = 16 * MiB


def sparse_offsets(size):
    """Where the data extents of a sparse file of size bytes begin: the first at 0, the last
    ending at the end, the others spread between, on MiB boundaries."""
    last = size - SPARSE_EXTENT
    return [(last * k // (SPARSE_EXTENTS - 1)) // MiB * MiB for k in range(SPARSE_EXTENTS)]


def write_sparse(root, size, seed):
    """Four sparse files of size bytes, each with 64 MiB of data in four extents at the same
    offsets: one/equal.img and two/equal.img hold the same data; one/differ.img and
    two/differ.img hold other data and differ in one byte, in the middle of the third extent
    (so the first and last blocks agree)."""
    contents = {"equal": pool(seed), "differ": pool(seed + 1)}
    offsets = sparse_offsets(size)
    flip = offsets[2] + SPARSE_EXTENT // 2
    for sub in ("one", "two"):
        os.mkdir(os.path.join(root, sub))
        for name, data in contents.items():
            path = os.path.join(root, sub, name + ".img")
            with open(path, "wb", buffering=0) as f:
                f.truncate(size)
                for k, off in enumerate(offsets):
                    chunk = data[k * SPARSE_EXTENT:(k + 1) * SPARSE_EXTENT]
                    if sub == "two" and name == "differ" and off <= flip < off + SPARSE_EXTENT:
                        chunk = bytearray(chunk)
                        chunk[flip - off] ^= 0xFF
                    os.pwrite(f.fileno(), chunk, off)
            print(f"  {path}: {size} bytes, data at {offsets}", file=sys.stderr)


# ----------------------------------------------------------------------------


def prepare(root, stamp_path, params, digest, force):
    """Return True if the tree must be (re)generated; clear an old one."""
    want = {"params": params, "digest": digest}
    if os.path.exists(stamp_path):
        try:
            with open(stamp_path) as f:
                have = json.load(f)
        except (OSError, ValueError):
            have = None
        if have == want and os.path.isdir(root):
            return False
        # a tree we made earlier with other parameters: safe to replace
        shutil.rmtree(root, ignore_errors=True)
        os.remove(stamp_path)
    elif os.path.isdir(root) and os.listdir(root):
        if not force:
            sys.exit(f"{root} exists, is not empty and has no stamp; "
                     f"remove it or pass --force")
        shutil.rmtree(root)
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("folder", help="folder to create the tree in")
    ap.add_argument("--seed", type=int, default=20261215)
    ap.add_argument("--small-files", type=int, metavar="N",
                    help="make N tiny files instead of the main tree")
    ap.add_argument("--dup-groups", type=int, metavar="N",
                    help="make N groups of three equal files of 1-4000 bytes (plus a 4-byte "
                    "group number) in 300 folders instead of the main tree")
    ap.add_argument("--sparse", type=int, metavar="BYTES",
                    help="make two pairs of sparse files of BYTES bytes with 64 MiB of data "
                    "each: one pair equal, one pair one byte apart")
    ap.add_argument("--force", action="store_true",
                    help="replace a non-empty folder that has no stamp")
    ap.add_argument("--plan-only", action="store_true",
                    help="print what would be made and stop")
    args = ap.parse_args()

    root = os.path.abspath(args.folder)
    stamp_path = root.rstrip("/") + ".stamp"

    writer = None
    if args.small_files:
        params = {"kind": "small", "n": args.small_files, "seed": args.seed,
                  "version": GENERATOR_VERSION}
        summary = f"{args.small_files} files of 1-200 bytes"
        writer = lambda: write_small(root, args.small_files, args.seed)
    elif args.dup_groups:
        params = {"kind": "dups", "groups": args.dup_groups, "seed": args.seed,
                  "version": GENERATOR_VERSION}
        summary = f"{args.dup_groups} groups of three files of 5-4004 bytes"
        writer = lambda: write_dups(root, args.dup_groups, args.seed)
    elif args.sparse:
        if args.sparse < SPARSE_EXTENTS * SPARSE_EXTENT:
            sys.exit(f"--sparse: at least {SPARSE_EXTENTS * SPARSE_EXTENT} bytes")
        params = {"kind": "sparse", "size": args.sparse, "seed": args.seed,
                  "version": GENERATOR_VERSION}
        summary = (f"4 sparse files of {args.sparse} bytes, "
                   f"{SPARSE_EXTENTS * SPARSE_EXTENT >> 20} MiB of data each")
        writer = lambda: write_sparse(root, args.sparse, args.seed)
    if writer:
        digest = plan_digest(params, [])
        files = None
    else:
        params = {"kind": "main", "seed": args.seed, "version": GENERATOR_VERSION}
        files = plan_main(args.seed)
        digest = plan_digest(params, files)
        total = sum(f[1] for f in files)
        summary = f"{len(files)} files, {total / 1e9:.2f} GB"

    if args.plan_only:
        print(summary)
        return
    if not prepare(root, stamp_path, params, digest, args.force):
        print(f"{root}: up to date ({summary})", file=sys.stderr)
        return

    print(f"{root}: generating {summary}", file=sys.stderr)
    t0 = time.time()
    os.makedirs(root, exist_ok=True)
    if writer:
        writer()
    else:
        write_main(root, files, args.seed)
    # written last, so an interrupted run starts over next time
    with open(stamp_path, "w") as f:
        json.dump({"params": params, "digest": digest}, f)
    print(f"{root}: done in {time.time() - t0:.0f} s", file=sys.stderr)


if __name__ == "__main__":
    main()
