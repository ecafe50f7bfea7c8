#!/usr/bin/env python3
"""twinsift-cli.exe under Wine against the Linux twinsift-cli on the same folder tree.

TWINSIFT_CLI_EXE names the Windows program, TWINSIFT_HOST_CLI the Linux one built from the same
sources, TWINSIFT_WINE the Wine loader. Wine shows the Linux root as drive Z:.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

EXE = os.environ.get("TWINSIFT_CLI_EXE", "")
HOST = os.environ.get("TWINSIFT_HOST_CLI", "")
WINE = os.environ.get("TWINSIFT_WINE", "wine")
TIMEOUT = 120  # a guard against hangs (the first Wine start builds its prefix), never a speed check
# The key file of the content hash goes here on both sides, never into the user's settings.
SETTINGS = tempfile.mkdtemp(prefix="twinsift-wine-settings-")
os.environ["XDG_CONFIG_HOME"] = SETTINGS
os.environ["XDG_CACHE_HOME"] = SETTINGS


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def linux_path(path):
    assert path.startswith("Z:\\"), path
    return path[2:].replace("\\", "/")


def run_windows(args):
    env = dict(os.environ, APPDATA=windows_path(SETTINGS), LOCALAPPDATA=windows_path(SETTINGS))
    return subprocess.run([WINE, EXE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=TIMEOUT, env=env)


def run_linux(args):
    return subprocess.run([HOST, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=TIMEOUT)


def groups_of(out, to_linux=lambda p: p):
    """The groups of a json report as sets of paths, in group order."""
    doc = json.loads(out.decode("utf-8"))
    return [sorted(to_linux(f["path"]) for f in g["files"]) for g in doc["groups"]]


class SameGroupsAsLinux(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="twinsift-wine-tree-")

        def write(rel, data):
            path = os.path.join(cls.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            return path

        photos = "Fotos \u00e4\u00f6\u00fc \u65e5\u672c"  # a folder name beyond ASCII
        a = write(f"{photos}/a.jpg", b"A" * 5000)
        write("backup/a copy.jpg", b"A" * 5000)
        # A hard link is one file under two names: listed once, never its own duplicate.
        os.link(a, os.path.join(cls.root, "backup", "a link.jpg"))
        write(f"{photos}/\u00e9t\u00e9.png", b"summer" * 1000)
        write("backup/summer.png", b"summer" * 1000)
        write("backup/other.png", b"winter" * 1000)  # same size, other bytes
        write("backup/.dot/b.txt", b"B" * 300)
        write("b.txt", b"B" * 300)
        write("empty1", b"")
        write("empty2", b"")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)
        shutil.rmtree(SETTINGS, ignore_errors=True)

    def test_same_groups_with_hidden_files(self):
        linux = run_linux(["-a", "-q", "-f", "json", self.root])
        self.assertEqual(linux.returncode, 0, linux.stderr)
        windows = run_windows(["-a", "-q", "-f", "json", windows_path(self.root)])
        self.assertEqual(windows.returncode, 0, windows.stderr)
        expected = groups_of(linux.stdout)
        self.assertEqual(len(expected), 3)  # the check below compares something real
        self.assertEqual(groups_of(windows.stdout, linux_path), expected)

    def test_host_passes_agree_with_linux(self):
        def lines(out, kind):
            return [o for o in map(json.loads, out.decode("utf-8").splitlines())
                    if o["type"] == kind]

        linux = run_linux(["-a", "--emit-sizes", self.root])
        windows = run_windows(["-a", "--emit-sizes", windows_path(self.root)])
        self.assertEqual(windows.returncode, 0, windows.stderr)
        sizes = lines(linux.stdout, "size")
        self.assertTrue(sizes)
        self.assertEqual(lines(windows.stdout, "size"), sizes)

        wanted = os.path.join(self.root, "..", os.path.basename(self.root) + ".sizes")
        self.addCleanup(os.remove, wanted)
        with open(wanted, "w") as f:
            f.write("".join(f"{s['size']}\n" for s in sizes))
        linux = run_linux(["-a", "--emit-quick", wanted, self.root])
        windows = run_windows(["-a", "--emit-quick", windows_path(wanted),
                               windows_path(self.root)])
        self.assertEqual(windows.returncode, 0, windows.stderr)

        def files(out, to_linux=lambda p: p):
            return sorted((to_linux(o["path"]), o["size"], o["quick"], o["links"])
                          for o in lines(out, "file"))

        self.assertEqual(files(windows.stdout, linux_path), files(linux.stdout))
        # One volume, named by its serial number, for every file of the tree.
        self.assertEqual({o["fs"][:4] for o in lines(windows.stdout, "file")}, {"vol:"})
        self.assertEqual(len({o["fs"] for o in lines(windows.stdout, "file")}), 1)

    def test_text_output_has_backslashes_and_no_carriage_returns(self):
        windows = run_windows(["-a", "-q", windows_path(self.root) + "/"])
        self.assertEqual(windows.returncode, 0, windows.stderr)
        self.assertNotIn(b"\r", windows.stdout)
        lines = [l for l in windows.stdout.decode("utf-8").split("\n") if l]
        paths = [line.split("\t")[3] for line in lines]
        self.assertTrue(paths)
        for path in paths:
            self.assertTrue(path.startswith(windows_path(self.root) + "\\"), path)
            self.assertNotIn("/", path)
        self.assertIn(windows_path(os.path.join(self.root, "Fotos \u00e4\u00f6\u00fc \u65e5\u672c",
                                                "\u00e9t\u00e9.png")), paths)

    def test_help_names_windows_folders(self):
        windows = run_windows(["--help"])
        self.assertEqual(windows.returncode, 0)
        text = windows.stdout.decode("utf-8")
        self.assertIn("Program Files", text)
        self.assertIn("Recycle Bin", text)
        self.assertNotIn("/usr", text)
        for linux_only in ("~/", "/home", "statfs", "XDG_", "desktop trash", "byte for byte,"):
            self.assertNotIn(linux_only, text)
        self.assertIn("volume's serial number", text)
        # This build remembers no checksums, so no line may speak of a remembered one.
        self.assertNotIn("--cache FILE", text)
        self.assertNotIn("remembered", text)
        self.assertNotIn("--reflink  ", text)


class Actions(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="twinsift-wine-act-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        for rel in ("keep/a.bin", "\u00e4/a.bin", "\u00e4/deep/a.bin"):
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"L" * 9000)

    def test_link_makes_every_copy_a_hard_link_of_the_kept_one(self):
        keep = windows_path(os.path.join(self.root, "keep"))
        done = run_windows(["-q", "--keep", "in:" + keep, "--link", windows_path(self.root)])
        self.assertEqual(done.returncode, 0, done.stderr)
        inodes = {os.stat(os.path.join(self.root, rel)).st_ino
                  for rel in ("keep/a.bin", "\u00e4/a.bin", "\u00e4/deep/a.bin")}
        self.assertEqual(len(inodes), 1)
        self.assertEqual(os.stat(os.path.join(self.root, "keep/a.bin")).st_nlink, 3)

    def test_delete_leaves_the_kept_copy_and_reflink_is_refused(self):
        refused = run_windows(["--keep", "first", "--reflink", windows_path(self.root)])
        self.assertEqual(refused.returncode, 2)
        self.assertIn(b"--reflink", refused.stderr)
        keep = windows_path(os.path.join(self.root, "keep"))
        done = run_windows(["-q", "--yes", "--keep", "in:" + keep, "--delete",
                            windows_path(self.root)])
        self.assertEqual(done.returncode, 0, done.stderr)
        left = sorted(os.path.relpath(os.path.join(d, f), self.root)
                      for d, _, files in os.walk(self.root) for f in files)
        self.assertEqual(left, ["keep/a.bin"])


class HiddenAttribute(unittest.TestCase):
    def test_a_file_with_the_hidden_attribute_is_left_out_without_a(self):
        root = tempfile.mkdtemp(prefix="twinsift-wine-hidden-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        for name in ("seen.bin", "secret.bin"):
            with open(os.path.join(root, name), "wb") as f:
                f.write(b"H" * 4096)
        attrib = run_windows_tool(["attrib", "+h", windows_path(os.path.join(root, "secret.bin"))])
        self.assertEqual(attrib.returncode, 0, attrib.stderr)
        shown = run_windows(["-a", "-q", "-f", "json", windows_path(root)])
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(groups_of(shown.stdout, linux_path),
                         [sorted(os.path.join(root, n) for n in ("secret.bin", "seen.bin"))])
        hidden = run_windows(["-q", "-f", "json", windows_path(root)])
        self.assertEqual(hidden.returncode, 0, hidden.stderr)
        self.assertEqual(groups_of(hidden.stdout, linux_path), [])


def run_windows_tool(args):
    return subprocess.run([WINE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=TIMEOUT)


if __name__ == "__main__":
    unittest.main()
