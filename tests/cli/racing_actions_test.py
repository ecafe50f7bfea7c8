#!/usr/bin/env python3
"""twinsift-cli acting while the disk changes under it, and on one folder seen through two mounts.

A second process swaps names with RENAME_EXCHANGE while files are deleted or moved; FUSE
pass-through mounts (libfuse's own examples) show a folder's files under a second identity.
Whatever happens, every content that existed before must exist after.

TWINSIFT_CLI names the binary under test. Needs root for tmpfs and FUSE mounts; a case that
cannot mount says why and is skipped.
"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CLI = os.environ.get("TWINSIFT_CLI", "")
TIMEOUT = 60  # seconds for one run; a guard against hangs, never a speed check
os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="twinsift-race-config-")
os.environ["XDG_DATA_HOME"] = tempfile.mkdtemp(prefix="twinsift-race-data-")
os.environ["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="twinsift-race-cache-")
SAME_FILE = b"the same file as its kept copy, reached through another mount"
FUSE_EXAMPLES = "/usr/share/doc/libfuse3-dev/examples"

# Swaps pairs of names from the moment the action has begun (a name is claimed or a planned copy
# is gone) for as long as it runs: each pair is a planned copy or its kept twin and a file of
# other bytes of the same size in the same folder.
RACER = r"""
import ctypes, os, random, sys
libc = ctypes.CDLL(None, use_errno=True)
folder = sys.argv[1]
pairs = [line.split("\t") for line in sys.argv[2].split("\n") if line]
planned = set(os.path.basename(a) for a, _ in pairs[::2])
print("ready", flush=True)
while True:
    names = set(os.listdir(folder))
    if not planned <= names or any(".twinsift-" in n for n in names):
        break
print("racing", flush=True)
while True:
    a, b = random.choice(pairs)
    libc.renameat2(-100, a.encode(), -100, b.encode(), 2)  # AT_FDCWD, RENAME_EXCHANGE
"""


def contents(*roots):
    """Every distinct content of the regular files below the roots."""
    found = set()
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        found.add(f.read())
    return found


def leftovers(*roots):
    return [os.path.join(folder, name) for root in roots for folder, _, names in os.walk(root)
            for name in names if ".twinsift-" in name]


def mounted(path):
    return subprocess.run(["mountpoint", "-q", path]).returncode == 0


class RacingProcess(unittest.TestCase):
    """Twenty runs, capped at two minutes in all: ten deletes and ten moves onto a tmpfs."""

    GROUPS = 16
    SIZE = 4 << 20

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="twinsift-race-")
        self.addCleanup(shutil.rmtree, self.base, True)

    def fixture(self, folder):
        os.makedirs(folder)
        pairs = []
        for i in range(self.GROUPS):
            same = os.urandom(self.SIZE)
            paths = {k: os.path.join(folder, "g%02d_%s.bin" % (i, k)) for k in ("keep", "go", "u")}
            for kind, path in paths.items():
                with open(path, "wb") as f:
                    f.write(same if kind != "u" else os.urandom(self.SIZE))
            pairs += [(paths["go"], paths["u"]), (paths["keep"], paths["u"])]
        return "\n".join("\t".join(p) for p in pairs)

    def race(self, action, folder, roots):
        pairs = self.fixture(folder)
        before = contents(*roots)
        racer = subprocess.Popen([sys.executable, "-c", RACER, folder, pairs],
                                 stdout=subprocess.PIPE)
        try:
            self.assertEqual(racer.stdout.readline().strip(), b"ready")
            result = subprocess.run(
                [CLI, "-q", "--no-cache", "--keep", "name:*_keep.bin", *action, "--yes", folder],
                stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        finally:
            racer.kill()
            raced = racer.stdout.read().strip() == b"racing"
            racer.stdout.close()
            racer.wait()
        self.raced += raced
        self.skipped += result.stderr.count(b": not done: ")
        self.assertIn(result.returncode, (0, 1), result.stderr)
        lost = before - contents(*roots)
        self.assertEqual(len(lost), 0, "%d contents lost; stderr: %s" % (len(lost), result.stderr))
        self.assertEqual(leftovers(*roots), [])

    def test_no_content_is_lost_while_names_are_swapped(self):
        other = os.path.join(self.base, "other")
        os.makedirs(other)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128m", "twinsift-race", other],
                          capture_output=True).returncode != 0:
            self.skipTest("mounting a tmpfs was refused here (needs root)")
        self.addCleanup(subprocess.run, ["umount", "-l", other])
        self.raced = self.skipped = 0
        deadline = time.monotonic() + 120
        for run in range(20):
            if time.monotonic() > deadline:
                self.fail("twenty runs took more than two minutes; %d done" % run)
            with self.subTest(run=run):
                folder = os.path.join(self.base, "tree%d" % run)
                if run % 2 == 0:
                    self.race(["--delete"], folder, [folder])
                else:
                    dest = os.path.join(other, "dest%d" % run)
                    os.makedirs(dest)
                    self.race(["--move-to", dest], folder, [folder, dest])
                    shutil.rmtree(dest)
                shutil.rmtree(folder)
        print("\n%d of 20 runs raced; %d files were named as not done" % (self.raced, self.skipped),
              file=sys.stderr)
        # The swaps fell within the actions, and some of them were caught.
        self.assertGreater(self.raced, 10)
        self.assertGreater(self.skipped, 0)


class TwoMounts(unittest.TestCase):
    """One folder searched directly and through a FUSE pass-through mount of it."""

    @classmethod
    def setUpClass(cls):
        cls.tools = tempfile.mkdtemp(prefix="twinsift-fuse-")
        cls.why = None
        if not os.path.exists("/dev/fuse"):
            cls.why = "/dev/fuse is missing here"
            return
        for name in ("passthrough", "passthrough_ll"):
            source = os.path.join(FUSE_EXAMPLES, name + ".c")
            if not os.path.exists(source):
                cls.why = "libfuse's examples are missing (libfuse3-dev)"
                return
            flags = subprocess.run(["pkg-config", "fuse3", "--cflags", "--libs"],
                                   capture_output=True, text=True).stdout.split()
            built = subprocess.run(["gcc", "-Wall", "-I", FUSE_EXAMPLES, source, *flags, "-o",
                                    os.path.join(cls.tools, name)], capture_output=True)
            if built.returncode != 0:
                cls.why = "building libfuse's %s failed: %s" % (name, built.stderr[-300:])
                return

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tools, True)

    def setUp(self):
        if self.why:
            self.skipTest(self.why)
        self.base = tempfile.mkdtemp(prefix="twinsift-two-mounts-")
        self.addCleanup(shutil.rmtree, self.base, True)

    def mount(self, kind, source):
        """The folder as the FUSE server of that kind shows it, and the mount point."""
        point = tempfile.mkdtemp(prefix="mnt-" + kind, dir=self.base)
        if kind == "passthrough":  # shows the whole root
            args = [os.path.join(self.tools, kind), point]
            seen = point + source
        else:
            args = [os.path.join(self.tools, kind), "-o", "source=" + source, point]
            seen = point
        started = subprocess.run(args, capture_output=True, timeout=TIMEOUT)
        if started.returncode != 0 or not mounted(point):
            self.skipTest("mounting %s was refused: %s" % (kind, started.stderr[-300:]))
        return seen, point

    @staticmethod
    def unmount(point):
        if subprocess.run(["fusermount3", "-u", point]).returncode != 0:
            subprocess.run(["umount", "-l", point])

    def test_a_file_seen_through_two_mounts_is_never_its_own_copy(self):
        for kind in ("passthrough", "passthrough_ll"):
            for keep in ("direct", "mounted"):
                for action in (["--delete"], ["--link"], ["--move-to", "DEST"]):
                    with self.subTest(kind=kind, keep=keep, action=action[0]):
                        self.two_mounts(kind, keep, action)

    def two_mounts(self, kind, keep, action):
        source = tempfile.mkdtemp(dir=self.base)
        dest = tempfile.mkdtemp(dir=self.base)
        files = {}
        for name in ("a.bin", "b.bin"):
            files[name] = os.urandom(200000)
            with open(os.path.join(source, name), "wb") as f:
                f.write(files[name])
        seen, point = self.mount(kind, source)
        try:
            self.act_on_two_mounts(source, seen, dest, files, keep, action)
        finally:
            self.unmount(point)

    def act_on_two_mounts(self, source, seen, dest, files, keep, action):
        kept_folder = source if keep == "direct" else seen
        action = [dest if a == "DEST" else a for a in action]
        result = subprocess.run(
            [CLI, "--no-cache", "--keep", "in:" + kept_folder, *action, "--yes", source, seen],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        for name, data in files.items():
            with open(os.path.join(source, name), "rb") as f:
                self.assertEqual(f.read(), data, result.stderr)
        self.assertEqual(contents(dest), set())  # folders made for the move may stay, empty
        self.assertEqual(leftovers(source), [])
        # Each of the two was found, and named with its reason.
        for name in files:
            self.assertIn(name.encode() + b": not done: ", result.stderr)
        if action[0] == "--delete":
            self.assertEqual(result.stderr.count(SAME_FILE), 3, result.stderr)  # twice and the summary


class OrdinaryUser(unittest.TestCase):
    """The same steps without root's rights: links from an open file through /proc, files opened
    without O_NOATIME where the user does not own them, a folder that may be changed but not
    listed."""

    def test_each_action_works_for_a_user_who_owns_the_folder(self):
        if os.geteuid() != 0 or not shutil.which("runuser"):
            self.skipTest("needs root to become another user")
        import pwd
        user = pwd.getpwnam("nobody")
        for action in (["--delete"], ["--trash"], ["--link"], ["--move-to", "DEST"]):
            with self.subTest(action=action[0]):
                base = tempfile.mkdtemp(prefix="twinsift-user-")
                self.addCleanup(shutil.rmtree, base, True)
                os.chmod(base, 0o755)
                tree, dest, home = (os.path.join(base, n) for n in ("tree", "dest", "home"))
                data = os.urandom(50000)
                for folder in (tree, dest, home):
                    os.makedirs(folder)
                for name in ("a.bin", "b.bin"):
                    with open(os.path.join(tree, name), "wb") as f:
                        f.write(data)
                # Another user's copy that stays: readable, not the user's own.
                with open(os.path.join(tree, "c.bin"), "wb") as f:
                    f.write(data)
                for folder, _, names in os.walk(base):
                    os.chown(folder, user.pw_uid, user.pw_gid)
                    for name in names:
                        if name != "c.bin":
                            os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
                os.chmod(os.path.join(tree, "c.bin"), 0o644)
                argv = ["runuser", "-u", "nobody", "--", "env", "HOME=" + home,
                        "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
                        CLI, "--no-cache", "--keep", "name:a.bin",
                        *[dest if a == "DEST" else a for a in action], "--yes", tree]
                result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=TIMEOUT)
                self.assertEqual(result.returncode, 0 if action[0] != "--link" else 1,
                                 result.stderr)
                with open(os.path.join(tree, "a.bin"), "rb") as f:
                    self.assertEqual(f.read(), data)
                # b.bin went (or became a link to a.bin); c.bin, root's, is linked by nobody.
                if action[0] == "--link":
                    self.assertEqual(os.stat(os.path.join(tree, "b.bin")).st_ino,
                                     os.stat(os.path.join(tree, "a.bin")).st_ino)
                    self.assertIn(b"c.bin: not done: differs from its kept copy in owner or mode",
                                  result.stderr)
                else:
                    self.assertFalse(os.path.exists(os.path.join(tree, "b.bin")))
                self.assertEqual(leftovers(base), [])


if __name__ == "__main__":
    if not CLI:
        sys.exit("TWINSIFT_CLI is not set")
    unittest.main()
