#!/usr/bin/env python3
"""What acting costs: twinsift-cli planning a delete (--dry-run) against carrying it out, over a
tree of many small duplicate groups, each run on a fresh copy of the tree, in turn.

Usage: bench/action_bench.py [--cli PATH] [--old-cli PATH] [--groups N] [--size BYTES]
                             [--runs N] [--base DIR]
--old-cli times another build beside (an earlier commit, say) with the same commands.
jdupes -r -d -N (delete without asking, keep the first) is timed beside when it is installed.
Medians of wall time; the tree is copied before each run and not timed.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_tree(root, groups, size):
    for g in range(groups):
        folder = os.path.join(root, "d%03d" % (g // 100))
        os.makedirs(folder, exist_ok=True)
        data = os.urandom(size)
        for copy in ("a", "b"):
            with open(os.path.join(folder, "g%05d%s.bin" % (g, copy)), "wb") as f:
                f.write(data)


def count_files(root):
    return sum(len(names) for _, _, names in os.walk(root))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "twinsift-cli"))
    ap.add_argument("--old-cli")
    ap.add_argument("--groups", type=int, default=10000)
    ap.add_argument("--size", type=int, default=4096)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--base", default=tempfile.gettempdir())
    args = ap.parse_args()

    base = tempfile.mkdtemp(prefix="twinsift-action-bench-", dir=args.base)
    env = dict(os.environ)
    for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[var] = os.path.join(base, var.lower())
    try:
        template = os.path.join(base, "template")
        make_tree(template, args.groups, args.size)
        tree = os.path.join(base, "tree")
        commands = []
        for name, cli in (("twinsift-cli", args.cli), ("old twinsift-cli", args.old_cli)):
            if not cli:
                continue
            common = [cli, "-q", "--no-cache", "--keep", "first"]
            commands.append((name + " --delete --dry-run",
                             common + ["--delete", "--dry-run", "--yes", tree], 0))
            commands.append((name + " --delete", common + ["--delete", "--yes", tree],
                             args.groups))
        if shutil.which("jdupes"):
            commands.append(("jdupes -r -d -N", ["jdupes", "-q", "-r", "-d", "-N", tree],
                             args.groups))
        times = {name: [] for name, _, _ in commands}
        for _ in range(args.runs):
            for name, argv, removed in commands:
                shutil.rmtree(tree, ignore_errors=True)
                shutil.copytree(template, tree)
                subprocess.run(["sync"])
                start = time.monotonic()
                result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                times[name].append(time.monotonic() - start)
                left = count_files(tree)
                if left != 2 * args.groups - removed:
                    sys.exit("%s left %d files, not %d: %s" % (
                        name, left, 2 * args.groups - removed, result.stderr[-500:]))
        print("%d groups of two %d-byte files, %d runs each, medians:" % (
            args.groups, args.size, args.runs))
        print("| command | median s | min s | max s |")
        print("|---|---|---|---|")
        for name, _, _ in commands:
            t = times[name]
            print("| %s | %.3f | %.3f | %.3f |" % (name, statistics.median(t), min(t), max(t)))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
