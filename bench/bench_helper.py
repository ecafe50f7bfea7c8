#!/usr/bin/env python3
"""Helpers for run_bench.sh: compare duplicate groups between tools, time commands
in turn (with the page cache evicted or all caches dropped before each run when
asked), and print/write the result tables."""

import argparse
import base64
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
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


def evict(tree):
    """Drops the page-cache pages of every file below tree (POSIX_FADV_DONTNEED). Metadata
    (dentries, inodes) stays cached.  Returns the number of files."""
    count = 0
    for dirpath, _dirs, files in os.walk(tree):
        for name in files:
            try:
                fd = os.open(os.path.join(dirpath, name), os.O_RDONLY | os.O_NOFOLLOW)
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
    for dirpath, _dirs, files in os.walk(tree):
        for name in files:
            try:
                f = open(os.path.join(dirpath, name), "rb", buffering=0)
            except OSError:
                continue
            with f:
                while f.readinto(buf):
                    pass
            count += 1
    return count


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


def cmd_drop_caches(_args):
    return 0 if drop_caches() else 1


def prepare(how):
    """Runs before every timed run: 'none', 'warm:DIR', 'evict:DIR' or 'drop'."""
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


def run_once(argv, out):
    with open(out if out else os.devnull, "wb") as stdout:
        t0 = time.perf_counter()
        rc = subprocess.run(argv, stdout=stdout, stderr=subprocess.DEVNULL).returncode
        return time.perf_counter() - t0, rc


def cmd_timeit(args):
    cmds = read_spec(args.spec)
    for _ in range(args.warmup):
        for name, out, argv in cmds:
            prepare(args.prepare)
            run_once(argv, out)
    times = {name: [] for name, _, _ in cmds}
    codes = {name: [] for name, _, _ in cmds}
    for r in range(args.runs):
        for name, out, argv in cmds:
            prepare(args.prepare)
            secs, rc = run_once(argv, out)
            times[name].append(secs)
            codes[name].append(rc)
            print(f"  run {r + 1}/{args.runs}: {name}: {secs:.3f} s"
                  + (f" (exit {rc})" if rc else ""), file=sys.stderr)
    results = []
    for name, _, argv in cmds:
        t = times[name]
        results.append({"command": name, "argv": argv, "times": t, "exit_codes": codes[name],
                        "median": statistics.median(t), "min": min(t), "max": max(t),
                        "mean": statistics.mean(t)})
    with open(args.export_json, "w") as f:
        json.dump({"prepare": args.prepare, "results": results}, f, indent=1)
    return 0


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
        rows.append([r["command"], f"{med:.3f}", f"{min(t):.3f}", f"{max(t):.3f}",
                     f"{med / base_med:.2f}x", len(t) if not bad else f"{len(t)} (exit {bad[0]})"])
    table = markdown_table(["tool", "median s", "min s", "max s",
                            f"ratio to {args.baseline}", "runs"], rows)
    print(table)
    if args.md:
        with open(args.md, "a") as f:
            f.write(table + "\n")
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
    print(table)
    if args.md:
        with open(args.md, "a") as f:
            f.write(table + "\n")
    return 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)

    c = sub.add_parser("compare")
    c.add_argument("--ref", action="append", default=[], help="KIND=FILE; first is strict")
    c.add_argument("--test", action="append", default=[], help="KIND=FILE")
    c.add_argument("--name", action="append", default=[], help="FILE=LABEL (tests and refs)")

    t = sub.add_parser("timeit")
    t.add_argument("--spec", required=True, help="NAME<TAB>OUT<TAB>COMMAND lines")
    t.add_argument("--runs", type=int, default=5)
    t.add_argument("--warmup", type=int, default=0, help="untimed rounds first")
    t.add_argument("--prepare", default="none", help="before each run: none, warm:DIR, evict:DIR, drop")
    t.add_argument("--export-json", required=True)

    e = sub.add_parser("evict")
    e.add_argument("tree", nargs="+")

    w = sub.add_parser("warm")
    w.add_argument("tree", nargs="+")

    sub.add_parser("drop-caches")

    tb = sub.add_parser("table")
    tb.add_argument("--json", required=True)
    tb.add_argument("--baseline", required=True)
    tb.add_argument("--md")

    m = sub.add_parser("memtable")
    m.add_argument("--item", action="append", required=True, help="NAME=TIME_V_OUTPUT")
    m.add_argument("--md")

    args = ap.parse_args()
    if args.cmd == "compare":
        args.label = dict(s.split("=", 1) for s in args.name)
        return cmd_compare(args)
    return {"timeit": cmd_timeit, "table": cmd_table, "memtable": cmd_memtable,
            "evict": cmd_evict, "warm": cmd_warm, "drop-caches": cmd_drop_caches}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())
