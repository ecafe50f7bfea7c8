#!/usr/bin/env python3
"""Helpers for run_bench.sh: compare duplicate groups between tools, time commands
in turn (with the page cache evicted or all caches dropped before each run when
asked), and print/write the result tables."""

import argparse
import base64
import fcntl
import json
import os
import re
import shlex
import stat
import statistics
import subprocess
import sys
import tempfile
import time


# ----------------------------------------------------------------------------
# Group parsing.  Every parser returns a set of frozensets of absolute paths
# (as bytes, so names that are not UTF-8 compare correctly).


def _norm(p):
    if isinstance(p, str):
        p = os.fsencode(p)
    return os.path.normpath(os.path.join(os.getcwdb(), p))


def parse_blank_separated(path):
    """jdupes / fdupes default output: one path a line, groups separated by
    blank lines."""
    groups, cur = set(), []
    with open(path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\n")
            if line:
                cur.append(_norm(line))
            elif cur:
                groups.add(frozenset(cur))
                cur = []
    if cur:
        groups.add(frozenset(cur))
    return groups


def parse_twinsift_json(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    groups = set()
    for group in doc["groups"]:
        # a name that is not UTF-8 carries its exact bytes in path_b64
        groups.add(frozenset(
            _norm(base64.b64decode(f["path_b64"]) if "path_b64" in f else os.fsencode(f["path"]))
            for f in group["files"]))
    return groups


def parse_rdfind(path):
    """rdfind results file: 'duptype id depth size device inode priority name';
    a first occurrence has id N, its duplicates -N."""
    by_id = {}
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"#"):
                continue
            parts = line.rstrip(b"\n").split(b" ", 7)
            if len(parts) < 8:
                continue
            by_id.setdefault(abs(int(parts[1])), []).append(_norm(parts[7]))
    return {frozenset(v) for v in by_id.values() if len(v) > 1}


PARSERS = {"twinsift": parse_twinsift_json, "jdupes": parse_blank_separated,
           "fdupes": parse_blank_separated, "rdfind": parse_rdfind}


def describe(groups):
    return f"{len(groups)} groups, {sum(len(g) for g in groups)} files"


def diff_lines(a_name, a, b_name, b, limit=5):
    out = []
    only_a = sorted(a - b, key=lambda g: sorted(g))
    only_b = sorted(b - a, key=lambda g: sorted(g))
    out.append(f"  {len(only_a)} groups only in {a_name}, {len(only_b)} only in {b_name}")
    for name, only in ((a_name, only_a), (b_name, only_b)):
        for g in only[:limit]:
            paths = [os.fsdecode(p) for p in sorted(g)]
            out.append(f"  only in {name}: " + " | ".join(paths))
        if len(only) > limit:
            out.append(f"  ... and {len(only) - limit} more only in {name}")
    return out


def as_files(groups):
    """The groups as sets of files (device, inode), so that a hard-linked file counts once
    whichever of its names a tool gives."""
    out = set()
    for g in groups:
        ids = set()
        for p in g:
            try:
                st = os.lstat(p)
                ids.add((st.st_dev, st.st_ino))
            except OSError:
                ids.add(p)
        out.add(frozenset(ids))
    return out


def cmd_compare(args):
    """Each --ref KIND=FILE is compared with each --test KIND=FILE.
    Exit 1 when a test set differs from the first (strict) reference."""
    refs = [s.split("=", 1) for s in args.ref]
    tests = [s.split("=", 1) for s in args.test]
    loaded = {}
    for kind, path in refs + tests:
        loaded[(kind, path)] = PARSERS[kind](path)
    failed = False
    for t_kind, t_path in tests:
        label = args.label.get(t_path, t_kind)
        tg = loaded[(t_kind, t_path)]
        for i, (r_kind, r_path) in enumerate(refs):
            rg = loaded[(r_kind, r_path)]
            r_label = args.label.get(r_path, r_kind)
            strict = i == 0
            if tg == rg:
                print(f"{label}: groups match {r_label}: {describe(tg)}")
            elif args.inodes and as_files(tg) == as_files(rg):
                print(f"{label}: groups match {r_label} file for file: {describe(tg)}; "
                      f"{len(tg - rg)} groups name a hard-linked file by another of its names")
            else:
                word = "MISMATCH" if strict else "differ (reported only)"
                print(f"{label}: groups {word} vs {r_label}: "
                      f"{label} has {describe(tg)}, {r_label} has {describe(rg)}")
                print("\n".join(diff_lines(label, tg, r_label, rg)))
                failed |= strict
    return 1 if failed else 0


# ----------------------------------------------------------------------------
# Timing: the commands of one case run in turn (one run of each, then the next round), so a
# slow spell of the machine falls on every tool alike.  Writes the JSON layout hyperfine does.


def regular_files(tree):
    """The regular files below tree; links are not followed, and FIFOs, sockets and devices
    (a system tree has them) are left alone, since opening a FIFO would wait for a writer."""
    for dirpath, _dirs, files in os.walk(tree):
        for name in files:
            path = os.path.join(dirpath, name)
            try:
                if stat.S_ISREG(os.lstat(path).st_mode):
                    yield path
            except OSError:
                continue


def evict(tree):
    """Drops the page-cache pages of every file below tree (POSIX_FADV_DONTNEED). Metadata
    (dentries, inodes) stays cached.  Returns the number of files."""
    count = 0
    for path in regular_files(tree):
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            count += 1
        finally:
            os.close(fd)
    return count


def warm(tree):
    """Reads every file below tree, so its data is in the page cache.  A tool that gives back
    the pages it brought in, or the kernel, may have left part of it out since the last run.
    Returns the number of files."""
    count = 0
    buf = bytearray(1 << 20)
    for path in regular_files(tree):
        try:
            f = open(path, "rb", buffering=0)
        except OSError:
            continue
        with f:
            while f.readinto(buf):
                pass
        count += 1
    return count


def warm_data(tree):
    """Sparse files: every page cached from an earlier run is dropped (the zero pages of holes
    too), then the data extents alone are read, so every run finds the data cached and no
    hole."""
    os.sync()  # dirty pages would stay cached
    evict(tree)
    for path in regular_files(tree):
        with open(path, "rb", buffering=0) as f:
            for start, end in data_extents(path):
                f.seek(start)
                left = end - start
                while left > 0:
                    got = f.read(min(left, 1 << 20))
                    if not got:
                        break
                    left -= len(got)


def drop_caches():
    """sync, then drop the page cache, dentries and inodes; False when this process may not."""
    os.sync()
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def cmd_evict(args):
    for tree in args.tree:
        n = evict(tree)
        print(f"evicted {n} files below {tree}", file=sys.stderr)
    return 0


def cmd_warm(args):
    for tree in args.tree:
        n = warm(tree)
        print(f"read {n} files below {tree}", file=sys.stderr)
    return 0


def cmd_warm_data(args):
    for tree in args.tree:
        warm_data(tree)
    return 0


def cmd_drop_caches(_args):
    return 0 if drop_caches() else 1


def prepare(how):
    """Runs before every timed run: 'none', 'warm:DIR', 'warm-data:DIR', 'evict:DIR' or
    'drop'."""
    if how == "none":
        return
    if how == "drop":
        if not drop_caches():
            raise SystemExit("cannot write /proc/sys/vm/drop_caches")
        return
    if how.startswith("evict:"):
        evict(how[len("evict:"):])
        return
    if how.startswith("warm:"):
        warm(how[len("warm:"):])
        return
    if how.startswith("warm-data:"):
        warm_data(how[len("warm-data:"):])
        return
    raise SystemExit(f"unknown --prepare {how}")


def read_spec(path):
    """One command a line: NAME<TAB>OUTPUT FILE<TAB>shell-quoted command line."""
    cmds = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                name, out, cmdline = line.split("\t", 2)
                cmds.append((name, out, shlex.split(cmdline)))
    return cmds


def run_once(argv, out, memory=False):
    """Runs argv with stdout into out; returns (seconds, exit code, peak RSS in KiB or None).
    The peak comes from /usr/bin/time: the ru_maxrss of a child forked from this Python
    process would start at the interpreter's own size."""
    peak = None
    if memory:
        fd, rss_file = tempfile.mkstemp(prefix="bench-rss-")
        os.close(fd)
        argv = ["/usr/bin/time", "-f", "%M", "-o", rss_file, "--"] + argv
    with open(out if out else os.devnull, "wb") as stdout:
        t0 = time.perf_counter()
        rc = subprocess.run(argv, stdout=stdout, stderr=subprocess.DEVNULL).returncode
        secs = time.perf_counter() - t0
    if memory:
        with open(rss_file) as f:
            # after a line "Command exited with non-zero status N" when it did
            lines = [x for x in f.read().split("\n") if x.strip()]
        os.remove(rss_file)
        peak = int(lines[-1]) if lines and lines[-1].isdigit() else None
    return secs, rc, peak


def median_or_none(values):
    return None if None in values else statistics.median(values)


def fresh_file(path):
    """An empty file at path, with no journal or WAL of an earlier SQLite database beside it."""
    for p in (path, path + "-journal", path + "-wal", path + "-shm"):
        try:
            os.remove(p)
        except FileNotFoundError:
            pass
    with open(path, "xb"):
        pass


def cmd_timeit(args):
    cmds = read_spec(args.spec)
    def before(argv):
        prepare(args.prepare)
        for path in args.fresh:
            if path in argv:
                fresh_file(path)

    for _ in range(args.warmup):
        for name, out, argv in cmds:
            before(argv)
            run_once(argv, out)
    times = {name: [] for name, _, _ in cmds}
    codes = {name: [] for name, _, _ in cmds}
    peaks = {name: [] for name, _, _ in cmds}
    for r in range(args.runs):
        for name, out, argv in cmds:
            before(argv)
            secs, rc, peak = run_once(argv, out, args.memory)
            times[name].append(secs)
            codes[name].append(rc)
            peaks[name].append(peak)
            print(f"  run {r + 1}/{args.runs}: {name}: {secs:.3f} s"
                  + (f", {peak / 1024:.1f} MiB" if peak else "")
                  + (f" (exit {rc})" if rc else ""), file=sys.stderr)
    results = []
    for name, _, argv in cmds:
        t = times[name]
        results.append({"command": name, "argv": argv, "times": t, "exit_codes": codes[name],
                        "median": statistics.median(t), "min": min(t), "max": max(t),
                        "mean": statistics.mean(t)})
        if args.memory:
            results[-1].update(maxrss_kib=peaks[name],
                               median_maxrss_kib=median_or_none(peaks[name]))
    with open(args.export_json, "w") as f:
        json.dump({"prepare": args.prepare, "results": results}, f, indent=1)
    return 0


# ----------------------------------------------------------------------------
# Sparse files: where the data is, and what a traced run read of the holes


def data_extents(path):
    """[(start, end)] of the file's data by SEEK_DATA/SEEK_HOLE.  A file system without them
    answers with the whole file as data."""
    fd = os.open(path, os.O_RDONLY)
    try:
        size = os.fstat(fd).st_size
        out, pos = [], 0
        while pos < size:
            try:
                start = os.lseek(fd, pos, os.SEEK_DATA)
            except OSError:  # ENXIO: no data after pos
                break
            end = os.lseek(fd, start, os.SEEK_HOLE)
            out.append((start, end))
            pos = end
        return out
    finally:
        os.close(fd)


def cmd_holes(args):
    """Prints each file's size, allocated bytes and data extents; exit 1 when a file has no
    hole to show (the file system keeps none, or cannot tell where they are)."""
    ok = True
    maps = {}
    for path in args.file:
        st = os.stat(path)
        ext = data_extents(path)
        data = sum(e - s for s, e in ext)
        holes = data < st.st_size and st.st_blocks * 512 < st.st_size
        ok &= holes
        maps[os.path.realpath(path)] = {"size": st.st_size, "data": ext}
        print(f"{path}: {st.st_size} bytes, {st.st_blocks * 512} allocated, data "
              + ", ".join(f"{s}-{e}" for s, e in ext)
              + ("" if holes else " (NO HOLES)"))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(maps, f, indent=1)
    return 0 if ok else 1


_CALL = re.compile(r"^(?:\[pid\s+)?(\d+)\]?\s+(.*)$")
_READ = re.compile(r"^(pread64|preadv2|read|readv)\((\d+)(?:<(.*?)>)?, (.*)\)\s+= (-?\d+)")


def strace_calls(path):
    """(name, fd path, args, result) of each call in an `strace -f -y -o` log, an unfinished
    call joined with its resumption."""
    pending = {}
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = _CALL.match(line)
            if not m:
                continue
            pid, text = m.groups()
            if text.endswith("<unfinished ...>"):
                pending[pid] = text[:-len("<unfinished ...>")].rstrip()
                continue
            r = re.match(r"^<\.\.\. \w+ resumed>\s*(.*)$", text)
            if r:
                text = pending.pop(pid, "") + " " + r.group(1)
            c = _READ.match(text)
            if c:
                yield c.group(1), c.group(3), c.group(4), int(c.group(5))


def overlap(start, end, extents):
    return sum(max(0, min(end, e) - max(start, s)) for s, e in extents)


def cmd_strace_reads(args):
    """Sums what the read calls of a traced run returned: all of them, and those on the files
    of --map (from `holes --json`), split into data and holes by offset."""
    maps = json.load(open(args.map))
    total = calls = 0
    on = {p: {"bytes": 0, "data": 0, "holes": 0, "calls": 0} for p in maps}
    position = {}
    for name, fd_path, rest, got in strace_calls(args.log):
        calls += 1
        if got <= 0:
            continue
        total += got
        if fd_path not in maps:
            continue
        parts = [x.strip() for x in rest.rsplit("]", 1)[-1].split(",") if x.strip()]
        if name == "pread64":
            offset = int(rest.rsplit(",", 1)[1])
        elif name == "preadv2":
            offset = int(parts[1])  # "[iov], iovcnt, offset[, flags]"
        else:  # read and readv go on from the last position this trace saw for the file
            offset = position.get(fd_path, 0)
        position[fd_path] = offset + got
        data = overlap(offset, offset + got, maps[fd_path]["data"])
        f = on[fd_path]
        f["bytes"] += got
        f["data"] += data
        f["holes"] += got - data
        f["calls"] += 1
    data_size = sum(sum(e - s for s, e in m["data"]) for m in maps.values())
    res = {"read_calls": calls, "bytes_all_reads": total, "files": on,
           "data_size": data_size,
           "bytes_on_files": sum(f["bytes"] for f in on.values()),
           "data_read": sum(f["data"] for f in on.values()),
           "holes_read": sum(f["holes"] for f in on.values()),
           "hole_size": sum(m["size"] for m in maps.values()) - data_size}
    lines = [f"read calls traced: {calls}, returning {total} bytes in all",
             f"on the {len(maps)} sparse files: {res['bytes_on_files']} bytes "
             f"(their data: {data_size} bytes, their holes: {res['hole_size']} bytes)",
             f"data read: {res['data_read']} bytes",
             f"holes read: {res['holes_read']} bytes"]
    print("\n".join(lines))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(res, f, indent=1)
    return 0


# ----------------------------------------------------------------------------
# First cold runs: every tool's first run on a tree written just before it


def remove_tree(root, wait=True):
    """Takes the tree out of the way by a rename and removes it, in the background unless wait:
    a million files take minutes to unlink, time the next tree's writing can share."""
    if os.path.lexists(root + ".stamp"):
        os.remove(root + ".stamp")
    if not os.path.lexists(root):
        return None
    n = 0
    while os.path.lexists(f"{root}.old{n}"):
        n += 1
    os.rename(root, f"{root}.old{n}")
    print(f"  removing the last tree ({root}.old{n})", file=sys.stderr)
    proc = subprocess.Popen(["rm", "-rf", "--one-file-system", "--", f"{root}.old{n}"])
    return wait_removed(proc) if wait else proc


def wait_removed(proc):
    if proc is not None:
        t0 = time.time()
        if proc.wait() != 0:
            raise SystemExit("could not remove the last tree")
        print(f"  the last tree is gone (waited {time.time() - t0:.0f} s for it)", file=sys.stderr)


def cmd_coldfirst(args):
    """Per pair: for each tool in turn (the order alternating from pair to pair), a fresh tree
    written by make_tree.py at the same path with the same seed, then the tool's first run and
    a second one, each after sync and drop_caches.  The same JSON as timeit, with the commands
    "NAME first" and "NAME later"."""
    tools = [read_spec_line(x) for x in args.tool]
    make = shlex.split(args.make)
    results = {}
    for name, _out, _argv in tools:
        for when in ("first", "later"):
            results[f"{name} {when}"] = {"times": [], "exit_codes": [], "maxrss_kib": []}
    writes, orders = [], []
    for pair in range(args.pairs):
        order = tools if pair % 2 == 0 else tools[::-1]
        orders.append([t[0] for t in order])
        for name, out, argv in order:
            print(f"pair {pair + 1}/{args.pairs}: {name}: writing a fresh tree", file=sys.stderr)
            removing = remove_tree(args.tree, wait=False)
            t0 = time.time()
            subprocess.run(make, check=True)
            writes.append(time.time() - t0)
            wait_removed(removing)
            for path in args.fresh:
                if path in argv:
                    fresh_file(path)
            lock = open(args.lock, "a") if args.lock else None
            if lock:
                print(f"  waiting for the lock {args.lock}", file=sys.stderr)
                fcntl.flock(lock, fcntl.LOCK_EX)
            for when in ("first", "later"):
                if not drop_caches():
                    raise SystemExit("cannot write /proc/sys/vm/drop_caches (needs root)")
                secs, rc, peak = run_once(argv, out, memory=True)
                r = results[f"{name} {when}"]
                r["times"].append(secs)
                r["exit_codes"].append(rc)
                r["maxrss_kib"].append(peak)
                print(f"  pair {pair + 1}/{args.pairs}: {name} {when} cold run: {secs:.1f} s, "
                      f"{peak / 1024:.1f} MiB" + (f" (exit {rc})" if rc else ""),
                      file=sys.stderr)
            if lock:
                lock.close()
    out = []
    for name, r in results.items():
        t = r["times"]
        out.append({"command": name, **r, "median": statistics.median(t), "min": min(t),
                    "max": max(t), "mean": statistics.mean(t),
                    "median_maxrss_kib": median_or_none(r["maxrss_kib"])})
    with open(args.export_json, "w") as f:
        json.dump({"prepare": "fresh tree, then sync and drop_caches before each run",
                   "orders": orders, "tree_writes_s": writes, "results": out}, f, indent=1)
    remove_tree(args.tree)
    return 0


def read_spec_line(line):
    name, out, cmdline = line.split("\t", 2)
    return name, out, shlex.split(cmdline)


# ----------------------------------------------------------------------------
# Tables


def markdown_table(header, rows):
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    return "\n".join([line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
                     + [line(r) for r in rows])


def cmd_table(args):
    data = json.load(open(args.json))
    results = data["results"]
    base = next((r for r in results if r["command"] == args.baseline), None)
    if base is None:
        raise SystemExit(f"baseline {args.baseline!r} is not among the commands")
    base_med = statistics.median(base["times"])
    rows = []
    for r in results:
        t = r["times"]
        med = statistics.median(t)
        bad = [c for c in r.get("exit_codes", []) if c != 0]
        row = [r["command"], f"{med:.3f}", f"{min(t):.3f}", f"{max(t):.3f}",
               f"{med / base_med:.2f}x"]
        if args.memory:
            peak, base_peak = r.get("median_maxrss_kib"), base.get("median_maxrss_kib")
            row += [f"{peak / 1024:.1f}" if peak else "?",
                    f"{peak / base_peak:.2f}x" if peak and base_peak else "?"]
        rows.append(row + [len(t) if not bad else f"{len(t)} (exit {bad[0]})"])
    header = ["tool", "median s", "min s", "max s", f"ratio to {args.baseline}"]
    if args.memory:
        header += ["median peak MiB", "peak ratio"]
    table = markdown_table(header + ["runs"], rows)
    print(table)
    if args.md:
        with open(args.md, "a") as f:
            f.write(table + "\n")
    return 0


# The targets, each read from the JSON a case of this run wrote:
# (case, what, kind, twinsift command, baseline command, target ratio); kind "wall" or "peak".
TARGETS = [
    ("usr", "{usr}, warm: wall", "wall", "twinsift-cli", "jdupes -r", 0.33),
    ("usr", "{usr}: peak memory", "peak", "twinsift-cli", "jdupes -r", 0.5),
    ("dups", "{dups}: peak memory", "peak", "twinsift-cli", "jdupes -r", 0.6),
    ("dups", "{dups}: wall", "wall", "twinsift-cli", "jdupes -r", 0.3),
    ("memory", "{memory}: peak memory", "peak", "twinsift-cli", "jdupes -r", 0.5),
    ("cold-first", "{cold-first}: first cold run", "wall", "twinsift-cli first",
     "jdupes -r first", 0.5),
    ("sparse", "{sparse}: wall", "wall", "twinsift-cli", "jdupes -r", 0.3),
    ("sparse", "{sparse}: wall with --byte-compare", "wall", "twinsift-cli --byte-compare",
     "jdupes -r", 0.3),
    ("first-cache", "first search with an empty cache against --no-cache", "wall",
     "twinsift-cli first cache", "twinsift-cli --no-cache", 1.1),
]
# Cases of the earlier report: twinsift-cli's ratio to jdupes -r, not to get worse.
EARLIER = [("warm", "twinsift-cli"), ("byte", "twinsift-cli --byte-compare"),
           ("cold", "twinsift-cli"), ("cold", "twinsift-cli --byte-compare"),
           ("cache", "twinsift-cli --cache"), ("small", "twinsift-cli")]


def case_figures(path):
    try:
        return {r["command"]: r for r in json.load(open(path))["results"]}
    except (OSError, ValueError, KeyError):
        return None


def figure(results, name, kind):
    r = results.get(name)
    if r is None:
        return None
    return statistics.median(r["times"]) if kind == "wall" else r.get("median_maxrss_kib")


def show(kind, value):
    return f"{value:.3f} s" if kind == "wall" else f"{value / 1024:.1f} MiB"


def cmd_summary(args):
    ran = [c for c in args.cases.split(",") if c]
    checks = {}
    if args.checks and os.path.exists(args.checks):
        for line in open(args.checks):
            if line.strip():
                case, rc = line.rstrip("\n").split("\t")
                checks[case] = rc
    rows = []

    def missing(case):
        if case not in ran:
            return "not run"
        return "skipped" if case in args.skipped.split(",") else "no figures"

    names = dict(x.split("=", 1) for x in args.name)

    def sparse_rows():
        if args.sparse_reads and os.path.exists(args.sparse_reads):
            r = json.load(open(args.sparse_reads))
            rows.append(["sparse", "holes read by twinsift-cli (strace)",
                         f"{r['holes_read']} bytes (data read {r['data_read']} of "
                         f"{r['data_size']} bytes)", "0 bytes",
                         "met" if r["holes_read"] == 0 else "not met"])
        else:
            rows.append(["sparse", "holes read by twinsift-cli (strace)", missing("sparse"),
                         "0 bytes", "-"])
        rc = checks.get("sparse-expected")
        rows.append(["sparse", "groups: the equal pair only",
                     "right" if rc == "0" else ("wrong" if rc else missing("sparse")),
                     "right", "met" if rc == "0" else ("not met" if rc else "-")])

    for case, what, kind, mine, base, target in TARGETS:
        what = re.sub(r"\{([\w-]+)\}", lambda m: names.get(m.group(1), m.group(1)), what)
        res = case_figures(os.path.join(args.out, case + ".json")) if case in ran else None
        a = figure(res, mine, kind) if res else None
        b = figure(res, base, kind) if res else None
        if a is None or b is None:
            rows.append([case, what, missing(case), f"<= {target:.2f}x", "-"])
        else:
            ratio = a / b
            rows.append([case, what,
                         f"{ratio:.2f}x ({show(kind, a)} / {show(kind, b)} of {base})",
                         f"<= {target:.2f}x", "met" if ratio <= target else "not met"])
        if case == "cold-first" and a is not None and b is not None:
            later = figure(res, "twinsift-cli later", "wall")
            jd_later = figure(res, "jdupes -r later", "wall")
            if later:
                rows.append([case, "our first / later cold run", f"{a / later:.2f}x "
                             f"({a:.1f} s / {later:.1f} s)", "reported", "-"])
            if jd_later:
                rows.append([case, "jdupes -r first / later cold run", f"{b / jd_later:.2f}x "
                             f"({b:.1f} s / {jd_later:.1f} s)", "reported", "-"])
        if case == "sparse" and "byte-compare" in mine and "sparse" in ran:
            sparse_rows()
    for case, mine in EARLIER:
        if case not in ran:
            continue
        res = case_figures(os.path.join(args.out, case + ".json"))
        a = figure(res, mine, "wall") if res else None
        b = figure(res, "jdupes -r", "wall") if res else None
        if a is None or b is None:
            rows.append([case, f"{mine} / jdupes -r", missing(case), "not worse", "-"])
            continue
        ratio, status, target = a / b, "no earlier report given (--before)", "not worse"
        if args.before:
            old = case_figures(os.path.join(args.before, case + ".json"))
            oa = figure(old, mine, "wall") if old else None
            ob = figure(old, "jdupes -r", "wall") if old else None
            if oa and ob:
                target = f"<= {oa / ob:.2f}x (earlier)"
                status = "met" if ratio <= oa / ob else "not met"
            else:
                status = "not in the earlier report"
        rows.append([case, f"{mine} / jdupes -r", f"{ratio:.2f}x", target, status])
    for case in ran:
        if case in checks:
            rc = checks[case]
            rows.append([case, "groups against jdupes -r", "same" if rc == "0" else "DIFFERENT",
                         "same", "met" if rc == "0" else "not met"])
    table = markdown_table(["case", "what", "measured", "target", "met"], rows)
    print(table)
    if args.md:
        with open(args.md, "a") as f:
            f.write("## Summary: the targets\n\n"
                    "Each row from the figures of this report (medians; ratios of twinsift-cli "
                    "to the baseline named).\n\n" + table + "\n")
    return 0


def parse_time_v(path):
    text = open(path, errors="replace").read()
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text)
    code = re.search(r"Exit status: (\d+)", text)
    secs = None
    if wall:
        secs = 0.0
        for part in wall.group(1).split(":"):
            secs = secs * 60 + float(part)
    return (int(rss.group(1)) if rss else None, secs, int(code.group(1)) if code else None)


def cmd_memtable(args):
    rows, base = [], None
    for item in args.item:
        name, path = item.split("=", 1)
        rss, secs, code = parse_time_v(path)
        if base is None:
            base = rss
        rows.append([name, f"{rss / 1024:.1f}" if rss else "?",
                     f"{rss / base:.2f}x" if rss and base else "?",
                     f"{secs:.2f}" if secs is not None else "?",
                     code if code is not None else "?"])
    table = markdown_table(["tool", "peak RSS MiB", f"ratio to {args.item[0].split('=')[0]}",
                            "wall s", "exit"], rows)
    first, last = parse_time_v(args.item[0].split("=", 1)[1])[0], parse_time_v(args.item[-1].split("=", 1)[1])[0]
    if first and last and len(args.item) > 1:
        table += (f"\n\n{args.item[0].split('=')[0]} peak memory = "
                  f"{first / last:.2f}x {args.item[-1].split('=')[0]}'s")
    if first and last and len(args.item) > 1 and args.target:
        table += (f"\n\ntarget: <= {args.target:.2f}x {args.item[-1].split('=')[0]}'s peak: "
                  + ("met" if first / last <= args.target else "not met"))
    print(table)
    if args.md:
        with open(args.md, "a") as f:
            f.write(table + "\n")
    return 0


def cmd_ratio(args):
    """One line: the median of command A over that of command B in a case's JSON."""
    res = case_figures(args.json)
    a, b = figure(res, args.a, args.kind), figure(res, args.b, args.kind)
    line = (f"{args.a} / {args.b} ({'wall' if args.kind == 'wall' else 'peak memory'}): "
            f"{a / b:.2f}x ({show(args.kind, a)} / {show(args.kind, b)})")
    if args.target:
        line += f"; target <= {args.target:.2f}x: " + ("met" if a / b <= args.target else "not met")
    print(line)
    if args.md:
        with open(args.md, "a") as f:
            f.write("\n" + line + "\n\n")
    return 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)

    c = sub.add_parser("compare")
    c.add_argument("--ref", action="append", default=[], help="KIND=FILE; first is strict")
    c.add_argument("--test", action="append", default=[], help="KIND=FILE")
    c.add_argument("--name", action="append", default=[], help="FILE=LABEL (tests and refs)")
    c.add_argument("--inodes", action="store_true",
                   help="groups that differ only in which name of a hard-linked file they "
                   "give still match")

    t = sub.add_parser("timeit")
    t.add_argument("--spec", required=True, help="NAME<TAB>OUT<TAB>COMMAND lines")
    t.add_argument("--runs", type=int, default=5)
    t.add_argument("--warmup", type=int, default=0, help="untimed rounds first")
    t.add_argument("--prepare", default="none",
                   help="before each run: none, warm:DIR, warm-data:DIR, evict:DIR, drop")
    t.add_argument("--export-json", required=True)
    t.add_argument("--memory", action="store_true",
                   help="run each command under /usr/bin/time and keep its peak RSS")
    t.add_argument("--fresh", action="append", default=[], metavar="FILE",
                   help="an empty FILE before each run of a command that names it")

    e = sub.add_parser("evict")
    e.add_argument("tree", nargs="+")

    w = sub.add_parser("warm")
    w.add_argument("tree", nargs="+")

    wd = sub.add_parser("warm-data")
    wd.add_argument("tree", nargs="+")

    sub.add_parser("drop-caches")

    tb = sub.add_parser("table")
    tb.add_argument("--json", required=True)
    tb.add_argument("--baseline", required=True)
    tb.add_argument("--md")
    tb.add_argument("--memory", action="store_true",
                    help="add each tool's median peak RSS and its ratio to the baseline's")

    su = sub.add_parser("summary")
    su.add_argument("--out", required=True, help="the folder with this run's CASE.json")
    su.add_argument("--cases", required=True, help="the cases this run ran, comma-separated")
    su.add_argument("--skipped", default="", help="those of them skipped, comma-separated")
    su.add_argument("--checks", help="CASE<TAB>exit code of its group check, a line each")
    su.add_argument("--sparse-reads", help="the --json of strace-reads")
    su.add_argument("--before", help="an earlier report's folder, for the existing cases")
    su.add_argument("--name", action="append", default=[],
                    help="CASE=what its tree is, for the table")
    su.add_argument("--md")

    cf = sub.add_parser("coldfirst")
    cf.add_argument("--tool", action="append", required=True,
                    help="NAME<TAB>OUTPUT FILE<TAB>shell-quoted command line")
    cf.add_argument("--tree", required=True, help="where the tree is written (removed first)")
    cf.add_argument("--make", required=True, help="shell-quoted command that writes the tree")
    cf.add_argument("--pairs", type=int, default=3)
    cf.add_argument("--fresh", action="append", default=[], metavar="FILE",
                    help="an empty FILE before the first run of a command that names it")
    cf.add_argument("--export-json", required=True)
    cf.add_argument("--lock", metavar="FILE",
                    help="hold FILE's lock (flock) over each tool's two runs, not over the "
                    "writing of the trees")

    h = sub.add_parser("holes")
    h.add_argument("file", nargs="+")
    h.add_argument("--json", help="write the data extents here, for strace-reads")

    sr = sub.add_parser("strace-reads")
    sr.add_argument("--log", required=True, help="output of strace -f -y -s 0 -o LOG")
    sr.add_argument("--map", required=True, help="the --json of holes")
    sr.add_argument("--json")

    m = sub.add_parser("memtable")
    m.add_argument("--item", action="append", required=True, help="NAME=TIME_V_OUTPUT")
    m.add_argument("--md")
    m.add_argument("--target", type=float, help="the first item's peak over the last's, at most")

    ra = sub.add_parser("ratio")
    ra.add_argument("--json", required=True)
    ra.add_argument("--a", required=True)
    ra.add_argument("--b", required=True)
    ra.add_argument("--kind", choices=["wall", "peak"], default="wall")
    ra.add_argument("--target", type=float)
    ra.add_argument("--md")

    args = ap.parse_args()
    if args.cmd == "compare":
        args.label = dict(s.split("=", 1) for s in args.name)
        return cmd_compare(args)
    return {"timeit": cmd_timeit, "table": cmd_table, "memtable": cmd_memtable,
            "evict": cmd_evict, "warm": cmd_warm, "warm-data": cmd_warm_data, "drop-caches": cmd_drop_caches,
            "holes": cmd_holes, "strace-reads": cmd_strace_reads, "coldfirst": cmd_coldfirst,
            "summary": cmd_summary, "ratio": cmd_ratio}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())
