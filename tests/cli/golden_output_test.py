#!/usr/bin/python3
"""The bytes twinsift-cli writes, against outputs kept in tests/cli/golden/: a search's text, csv,
json and jsonl, and the cross-host passes --emit-sizes, --emit-quick and --emit-hashes, on a
fixture tree with fixed contents, names and times and a fixed hash key. What differs from run to
run is masked: the root of the tree, the time of the run ("created", "listed_at"), inode numbers,
file system ids and the version.

usage: golden_output_test.py            compare (TWINSIFT_CLI names the program)
       golden_output_test.py --update   write the outputs of this build as the golden ones
"""
import base64
import os
import re
import subprocess
import sys
import tempfile

CLI = os.environ.get("TWINSIFT_CLI", "build/cli/twinsift-cli")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
KEY = bytes(range(16))
SEED = "00112233445566778899aabbccddeeff"
BASE_NS = 1_700_000_000_123_456_789

# (relative path, content) in creation order; names sort the same in every locale.
FILES = [
    (b"a/one.txt", b"one\n" * 750),
    (b"b/one.txt", b"one\n" * 750),
    (b"c/one copy.txt", b"one\n" * 750),
    (b"a/big.bin", bytes((i * 7) % 251 for i in range(40000))),
    (b"b/big.bin", bytes((i * 7) % 251 for i in range(40000))),
    (b"d/\xff name.bin", bytes((i * 7) % 251 for i in range(40000))),
    # Same size, same first and last 8 KiB, another middle: one quick CRC, two hashes.
    (b"x/p.dat", b"p" * 8192 + b"1" * 100 + b"q" * 8192),
    (b"x/q.dat", b"p" * 8192 + b"2" * 100 + b"q" * 8192),
    # Same size only.
    (b"y/r.dat", b"r" * 500),
    (b"y/s.dat", b"s" * 500),
    (b"z/empty", b""),
    (b"z/empty too", b""),
]


def make_tree(root):
    for i, (rel, content) in enumerate(FILES):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        os.utime(path, ns=(BASE_NS + i * 1_000_000_007, BASE_NS + i * 1_000_000_007))
    # A second name of a file already listed: listed once.
    os.link(os.path.join(root, b"a/big.bin"), os.path.join(root, b"z/big link.bin"))


def masked(output, root):
    # A name that is not UTF-8 comes whole in base64 too, the root with it.
    def b64_root(m):
        raw = base64.b64decode(m.group(1)).replace(root, b"ROOT")
        return b'_b64": "' + base64.b64encode(raw) + b'"'
    text = re.sub(rb'_b64": "([A-Za-z0-9+/=]*)"', b64_root, output)
    text = text.replace(root, b"ROOT")
    version = os.environ.get("TWINSIFT_VERSION", "").encode()
    if version:
        text = text.replace(version, b"VERSION")
    text = re.sub(rb'"created": "[^"]*"', b'"created": "CREATED"', text)
    text = re.sub(rb'"inode": \d+', b'"inode": 0', text)
    text = re.sub(rb'"fs": (null|"[^"]*")', b'"fs": "FS"', text)
    text = re.sub(rb'"ns": \d+', b'"ns": 0', text)
    return text


def outputs(root):
    """Each output's name and masked bytes, in a fixed order."""
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    config = os.path.join(root, b"config")
    os.makedirs(os.path.join(config, b"twinsift"), mode=0o700)
    key = os.path.join(config, b"twinsift", b"content-hash-key")
    with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
        f.write(KEY)
    env["XDG_CONFIG_HOME"] = os.fsdecode(config)
    env["XDG_CACHE_HOME"] = os.fsdecode(os.path.join(root, b"cache"))
    tree = os.path.join(root, b"tree")
    os.makedirs(tree)
    make_tree(tree)

    def run(name, args, stdin=None):
        res = subprocess.run([CLI, "-q", "--no-cache", *args], env=env, capture_output=True,
                             input=stdin)
        if res.returncode != 0:
            raise AssertionError(f"{name}: exit {res.returncode}: {res.stderr!r}")
        return name, masked(res.stdout, root)

    folders = [os.path.join(tree, d) for d in (b"a", b"b", b"c", b"d", b"x", b"y", b"z")]
    found = [run(f"search.{fmt}", ["-f", fmt, *folders]) for fmt in ("text", "csv", "json",
                                                                      "jsonl")]
    found.append(run("search.byte-compare.json", ["-f", "json", "--byte-compare", *folders]))
    sizes = run("emit-sizes.jsonl", ["--emit-sizes", *folders])
    found.append(sizes)
    size_lines = os.path.join(root, b"sizes")
    with open(size_lines, "wb") as f:
        f.write(b"3000\n40000\n16484\n500\n")
    quick = run("emit-quick.jsonl", ["--emit-quick", size_lines, *folders])
    found.append(quick)
    quick_lines = os.path.join(root, b"quick")
    with open(quick_lines, "wb") as f:
        for line in quick[1].splitlines():
            m = re.search(rb'"size": (\d+), "quick": "([0-9a-f]{8})"', line)
            if m:
                f.write(m.group(1) + b" " + m.group(2) + b"\n")
    found.append(run("emit-hashes.jsonl",
                     ["--emit-hashes", quick_lines, "--seed", SEED, *folders]))
    return found


def main(argv):
    update = "--update" in argv
    failed = False
    with tempfile.TemporaryDirectory(prefix="twinsift-golden-") as tmp:
        for name, data in outputs(os.fsencode(tmp)):
            golden = os.path.join(GOLDEN, name)
            if update:
                os.makedirs(GOLDEN, exist_ok=True)
                with open(golden, "wb") as f:
                    f.write(data)
                continue
            with open(golden, "rb") as f:
                expected = f.read()
            if data != expected:
                failed = True
                print(f"{name} differs from {golden}:")
                for a, b in zip(expected.splitlines(), data.splitlines()):
                    if a != b:
                        print(f"  expected {a!r}\n  got      {b!r}")
                        break
                else:
                    print(f"  {len(expected)} bytes expected, {len(data)} written")
    if update:
        print(f"written to {GOLDEN}")
        return 0
    print("FAILED" if failed else "all outputs as kept")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
