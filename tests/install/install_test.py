#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a desktop and a package see.

TWINSIFT_BUILD_DIR names the build, TWINSIFT_VERSION the project's version and
TWINSIFT_DOCDIR_FROM_BINDIR the manual's folder as the installed program looks for it.
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("TWINSIFT_BUILD_DIR", "")
VERSION = os.environ.get("TWINSIFT_VERSION", "")
DOCDIR_FROM_BINDIR = os.environ.get("TWINSIFT_DOCDIR_FROM_BINDIR", "")
APP_ID = "io.github.twinsift.twinsift"
ICON_SIZES = (48, 64, 128, 256)


def tool(name, package):
    path = shutil.which(name)
    # A missing validator must fail the test: a skip would pass files nobody checked.
    if path is None:
        raise AssertionError(f"{name} is missing; install the Debian package {package}")
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="twinsift-install-")
        cls.prefix = cls.tmp.name
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def assertFile(self, *parts):
        p = self.path(*parts)
        self.assertTrue(os.path.isfile(p), f"{p} was not installed")
        return p

    def test_programs_run_and_cli_names_the_project_version(self):
        for name in ("twinsift", "twinsift-cli"):
            p = self.assertFile("bin", name)
            self.assertTrue(os.access(p, os.X_OK), f"{p} is not executable")
        done = subprocess.run([self.path("bin", "twinsift-cli"), "--version"],
                              capture_output=True, text=True, timeout=20)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"twinsift-cli {VERSION}\n", ""))

    def test_dask_driver_runs_debians_python_and_finds_the_cli_beside_it(self):
        p = self.assertFile("bin", "twinsift-dask")
        self.assertTrue(os.access(p, os.X_OK), f"{p} is not executable")
        with open(p, encoding="utf-8") as f:
            self.assertEqual(f.readline(), "#!/usr/bin/python3\n")
        done = subprocess.run([p, "--version"], capture_output=True, text=True, timeout=20)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"twinsift-dask {VERSION}\n", ""))
        with tempfile.TemporaryDirectory(prefix="twinsift-install-dask-") as folder:
            for name in ("a", "b"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"twins\n")
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, ".config"),
                       XDG_CACHE_HOME=os.path.join(folder, ".cache"))
            done = subprocess.run([p, "--local", "1", "-q", f"w1={folder}"], env=env,
                                  capture_output=True, timeout=180)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([line.split(b"\t")[3:] for line in done.stdout.splitlines() if line],
                         [[b"w1", os.fsencode(os.path.join(folder, n))] for n in ("a", "b")])

    def test_desktop_entry_validates_and_names_what_is_installed(self):
        entry = self.assertFile("share", "applications", f"{APP_ID}.desktop")
        done = subprocess.run([tool("desktop-file-validate", "desktop-file-utils"), entry],
                              capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        with open(entry, encoding="utf-8") as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(keys["Exec"].split()[0], "twinsift")
        self.assertEqual(keys["Icon"], "twinsift")

    def test_metainfo_validates_pedantically_with_the_project_version(self):
        info = self.assertFile("share", "metainfo", f"{APP_ID}.metainfo.xml")
        done = subprocess.run([tool("appstreamcli", "appstream"), "validate", "--no-net",
                               "--pedantic", "--no-color", info],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(info, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(re.findall(r'<release version="([^"]*)"', text), [VERSION])
        self.assertIn(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>", text)
        self.assertNotIn("@", text, "a CMake variable was left unreplaced")

    def test_icon_in_every_size(self):
        svg = self.assertFile("share", "icons", "hicolor", "scalable", "apps", "twinsift.svg")
        with open(svg, encoding="utf-8") as f:
            self.assertIn("<svg", f.read())
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.assertFile("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                      "twinsift.png")
                self.assertEqual(png_size(png), (size, size))

    def test_man_pages_carry_the_project_version(self):
        for name in ("twinsift", "twinsift-cli", "twinsift-dask"):
            with self.subTest(page=name):
                page = self.assertFile("share", "man", "man1", f"{name}.1")
                with open(page, encoding="utf-8") as f:
                    title = f.readline()
                self.assertIn(f'"Twinsift {VERSION}"', title)

    def test_manual_and_its_pictures_where_help_looks(self):
        folder = os.path.normpath(os.path.join(self.path("bin"), DOCDIR_FROM_BINDIR))
        self.assertEqual(folder, self.path("share", "doc", "twinsift"))
        manual = self.assertFile("share", "doc", "twinsift", "Twinsift.html")
        with open(manual, encoding="utf-8", errors="replace") as f:
            pictures = set(re.findall(r'<img[^>]*\bsrc="([^":]+)"', f.read()))
        self.assertTrue(pictures, "the manual shows no pictures")
        for picture in sorted(pictures):
            with self.subTest(picture=picture):
                self.assertFile("share", "doc", "twinsift", picture)


if __name__ == "__main__":
    if not (BUILD and VERSION and DOCDIR_FROM_BINDIR):
        raise SystemExit("TWINSIFT_BUILD_DIR, TWINSIFT_VERSION and TWINSIFT_DOCDIR_FROM_BINDIR "
                         "must be set")
    unittest.main()
