#!/usr/bin/python3
"""twinsift-dask against twinsift-cli: three trees searched by three workers must give the
groups one local run over the three trees gives.

TWINSIFT_DASK names the driver, TWINSIFT_CLI the built twinsift-cli.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from file_bytes import changed_at, content  # noqa: E402

DASK = os.environ.get("TWINSIFT_DASK", "")
CLI = os.environ.get("TWINSIFT_CLI", "")
TIMEOUT = 180  # a guard against hangs, never a speed check
# Far above the time a lost worker takes to be noticed, far below the scheduler's own five
# minutes: a run that waited for the scheduler would fail this.
LOST_WORKER_BOUND = 60

for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
    os.environ[variable] = tempfile.mkdtemp(prefix="twinsift-dask-test-")


_x = content(40000, 1)  # above 16 KiB: the quick check reads only its ends
_w = content(300000, 2)
_y = content(3000, 3)
_z = content(800, 4)
_t = content(120, 5)
TREES = {
    "a": {
        b"photo.jpg": _x, b"sub/photo copy.jpg": _x,  # twins within the tree
        b"y.bin": _y,  # and a hard link of it below, and a twin in b
        b"only.dat": _z,  # unique here, equal to one file in c
        b"abcde": b"abcde",  # the same size as b/abcdf, another content
        b"w.big": _w,
        # Two groups of one size: by CRC, b/p2's comes first, though a/p1 comes first by path.
        b"p1": content(64, 8),
        b"ab.bin": content(1500, 9),
    },
    "b": {
        b"mid.jpg": changed_at(_x, 20000),  # the ends of photo.jpg, another middle
        b"y copy.bin": _y,
        b"abcdf": b"abcdf",
        b"caf\xe9/w.big": _w,
        b"t1": _t,
        b"p2": content(64, 7),
    },
    "c": {
        b"z.dat": _z,
        b"deep/er/w.big": _w,
        b"t2": _t,
        b"lone": content(900, 6),
        b"p1 copy": content(64, 8),
        b"p2 copy": content(64, 7),
        b"ab twin.bin": content(1500, 9),
    },
}
# In a: the hard link sub/z.bin, whose first name in path order, ab.bin, is outside sub.
HARD_LINKS = ((b"y.bin", b"sub/y hard.bin"), (b"ab.bin", b"sub/z.bin"))


def make_trees(root):
    for tree, files in TREES.items():
        for rel, data in files.items():
            path = os.path.join(root, tree.encode(), rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    base = os.path.join(root, b"a")
    for name, link in HARD_LINKS:
        os.link(os.path.join(base, name), os.path.join(base, link))


def run(args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                          **kwargs)


def local_run(folders, fmt="json"):
    res = run([CLI, "-q", "-f", fmt, *folders])
    assert res.returncode in (0, 1), res.stderr
    return res


def without(doc, keys):
    """The document with the given keys dropped wherever they appear."""
    if isinstance(doc, dict):
        return {k: without(v, keys) for k, v in doc.items() if k not in keys}
    if isinstance(doc, list):
        return [without(v, keys) for v in doc]
    return doc


def comparable(doc):
    # The hash is keyed: the installation's key locally, the run's seed across hosts.
    return without({k: v for k, v in doc.items() if k not in ("program", "created", "folders")},
                   {"hash", "worker", "seen_by"})


def worker_of(path, workers):
    """The worker whose folder holds path."""
    for worker, folder in workers:
        if path.startswith(os.fsencode(folder) + b"/"):
            return worker
    raise AssertionError(path)


def name(obj):
    import base64
    return base64.b64decode(obj["path_b64"]) if "path_b64" in obj else obj["path"].encode()


def dask_command(name):
    """Dask's own command, the one beside Debian's Python (another Python's may be first on
    the PATH)."""
    return os.path.join(os.path.dirname(sys.executable), name)


class Cluster:
    """A scheduler and named workers started as a user starts them on real hosts."""

    def __init__(self, names, folder):
        self.file = os.path.join(folder, "scheduler.json")
        self.procs = [subprocess.Popen(
            [dask_command("dask-scheduler"), "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
             "--scheduler-file", self.file], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(self.file) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.2)  # the file is written whole, but give it its moment
        with open(self.file) as f:
            self.address = json.load(f)["address"]
        for worker in names:
            # As the user is told to start them; "n..." with a nanny, which starts the worker
            # again when it dies.
            nanny = [] if worker.startswith("n") else ["--no-nanny"]
            self.procs.append(subprocess.Popen(
                [dask_command("dask-worker"), self.address, "--name", worker, *nanny,
                 "--nthreads", "1", "--no-dashboard",
                 "--local-directory", os.path.join(folder, worker)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        from distributed import Client
        with Client(self.address, timeout=60) as client:
            client.wait_for_workers(len(names), timeout=TIMEOUT)

    def close(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


class TreeCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="twinsift-dask-test-")
        cls.root = os.fsencode(cls.tmp)
        make_trees(cls.root)
        cls.folders = {t: os.path.join(cls.tmp, t) for t in TREES}
        cls.calls = os.path.join(cls.tmp, "calls.log")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def wrapper(self, mode=None, folder=None, command=None):
        """twinsift-cli behind a script that logs each call and, asked for mode over folder,
        first runs command ($PPID is the worker process that started it)."""
        script = os.path.join(self.tmp, "cli-%d.sh" % len(os.listdir(self.tmp)))
        with open(script, "w") as f:
            f.write('#!/bin/sh\necho "$*" >> "%s"\n' % self.calls)
            if mode:
                f.write('if [ "$1" = "%s" ]; then for a; do if [ "$a" = "%s" ]; then\n'
                        '  %s\nfi; done; fi\n' % (mode, folder, command))
            f.write('exec "%s" "$@"\n' % CLI)
        os.chmod(script, 0o755)
        return script

    def dask(self, cluster_args, workers, *extra, cli=None):
        args = [DASK, *cluster_args, "--cli", cli or self.wrapper(), *extra,
                *("%s=%s" % w for w in workers)]
        return run(args)

    def assert_same_as_local(self, res, workers, local_folders, fmt="json"):
        """res holds the groups of one local run over local_folders, each file with the
        worker whose folder holds it."""
        local = local_run(local_folders, fmt)
        if fmt == "json":
            got, want = json.loads(res.stdout), json.loads(local.stdout)
            self.assertEqual(comparable(got), comparable(want))
            self.assertTrue(got["groups"])
            for group in got["groups"]:
                for f in group["files"]:
                    self.assertEqual(f["worker"], worker_of(name(f), workers), f)
            return got
        if fmt == "jsonl":
            got = [json.loads(line) for line in res.stdout.splitlines()]
            want = [json.loads(line) for line in local.stdout.splitlines()]
            self.assertEqual(without(got, {"worker", "seen_by"}), want)
            for o in got:
                if o["type"] == "file":
                    self.assertEqual(o["worker"], worker_of(name(o), workers), o)
            return got
        lines = res.stdout.split(b"\n")
        stripped = []
        for line in lines:
            if line:
                group, size, modified, worker, path = line.split(b"\t", 4)
                self.assertEqual(worker.decode(), worker_of(path, workers), line)
                line = b"\t".join((group, size, modified, path))
            stripped.append(line)
        self.assertEqual(b"\n".join(stripped), local.stdout)
        return lines


class RealCluster(TreeCase):
    """One cluster of dask-scheduler and three dask-worker processes for the whole group."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cluster = Cluster(["w1", "w2", "w3", "n1"], cls.tmp)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()
        super().tearDownClass()

    def scheduler(self):
        return ["--scheduler", self.cluster.address]

    def test_three_hosts_find_the_groups_of_one_local_run(self):
        # Path order is not the workers' order: files are ordered by path alone.
        workers = [("w1", self.folders["c"]), ("w2", self.folders["a"]),
                   ("w3", self.folders["b"])]
        for fmt in ("json", "jsonl", "text"):
            with self.subTest(fmt=fmt):
                res = self.dask(self.scheduler(), workers, "-f", fmt)
                self.assertEqual(res.returncode, 0, res.stderr)
                self.assert_same_as_local(res, workers, [f for _, f in workers], fmt)

    def test_criteria_reach_every_host(self):
        workers = [("w1", self.folders["a"]), ("w2", self.folders["b"]),
                   ("w3", self.folders["c"])]
        for criteria in (["--min-size", "1KB", "-n"], ["-m", "*.jpg;*.big", "--max-size", "50k"],
                         ["--no-cache", "--from", "2000-01-01"]):
            with self.subTest(criteria=criteria):
                if os.path.exists(self.calls):
                    os.unlink(self.calls)
                res = self.dask(self.scheduler(), workers, "-f", "json", *criteria)
                self.assertEqual(res.returncode, 0, res.stderr)
                with open(self.calls) as f:
                    calls = f.read().splitlines()
                self.assertGreaterEqual(len(calls), 3)  # each worker's size pass at least
                short = {"--no-subfolders": "-n", "--mask": "-m"}
                for call in calls:
                    given = [short.get(word, word) for word in call.split(" -- ")[0].split()]
                    self.assertLessEqual(set(criteria), set(given), call)
                local = local_run([*criteria, *(f for _, f in workers)])
                self.assertEqual(comparable(json.loads(res.stdout)),
                                 comparable(json.loads(local.stdout)))
                got = json.loads(res.stdout)["folders"]
                want = json.loads(local.stdout)["folders"]
                self.assertEqual([f["worker"] for f in got], ["w1", "w2", "w3"])
                self.assertEqual(without(got, {"worker"}), want)

    def test_one_folder_seen_by_two_workers_is_counted_once(self):
        workers = [("w1", self.folders["a"]), ("w2", self.folders["b"]),
                   ("w3", self.folders["a"])]
        res = self.dask(self.scheduler(), workers, "-f", "json")
        self.assertEqual(res.returncode, 0, res.stderr)
        got = json.loads(res.stdout)
        local = json.loads(local_run([self.folders["a"], self.folders["b"]]).stdout)
        self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}),
                         without(local["groups"], {"hash"}))
        self.assertEqual(got["summary"], local["summary"])
        in_a = [f for g in got["groups"] for f in g["files"]
                if name(f).startswith(os.fsencode(self.folders["a"]))]
        self.assertTrue(in_a)
        for f in in_a:
            self.assertEqual((f["worker"], f["seen_by"]), ("w1", ["w1", "w3"]))
        self.assertIn(b"seen by more than one worker", res.stderr)

    def test_file_seen_by_two_workers_under_two_names_keeps_the_first(self):
        # w1 sees a/ab.bin only as its hard link sub/z.bin; w2 sees both names.
        workers = [("w1", os.path.join(self.folders["a"], "sub")), ("w2", self.folders["a"]),
                   ("w3", self.folders["c"])]
        res = self.dask(self.scheduler(), workers, "-f", "json")
        self.assertEqual(res.returncode, 0, res.stderr)
        got = json.loads(res.stdout)
        local = json.loads(local_run([f for _, f in workers]).stdout)
        self.assertEqual(comparable(got), comparable(local))
        (ab,) = [f for g in got["groups"] for f in g["files"] if name(f).endswith(b"ab.bin")]
        self.assertEqual((ab["worker"], ab["seen_by"]), ("w2", ["w1", "w2"]))

    def test_folder_that_cannot_be_read_leaves_the_others_searched(self):
        # A path through a regular file fails for root too.
        blocked = os.path.join(self.folders["b"], "t1", "below")
        workers = [("w1", self.folders["a"]), ("w2", blocked), ("w3", self.folders["c"])]
        res = self.dask(self.scheduler(), workers, "-f", "json")
        self.assertEqual(res.returncode, 1, res.stderr)
        got = json.loads(res.stdout)
        self.assertEqual([(name(o), o["worker"]) for o in got["not_checked"]],
                         [(os.fsencode(blocked), "w2")])
        self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}), without(
            json.loads(local_run([self.folders["a"], self.folders["c"]]).stdout)["groups"],
            {"hash"}))
        self.assertIn(b"w2: " + os.fsencode(blocked), res.stderr)

    def test_worker_restarted_by_its_nanny_is_lost(self):
        # The restarted worker knows nothing of the task its old self was given.
        workers = [("w1", self.folders["a"]), ("n1", self.folders["b"]),
                   ("w3", self.folders["c"])]
        cli = self.wrapper("--emit-quick", self.folders["b"], "kill -KILL $PPID")
        res = self.dask(self.scheduler(), workers, "-f", "json", cli=cli)
        self.assertEqual(res.returncode, 1, res.stderr)
        got = json.loads(res.stdout)
        self.assertEqual([(name(o), o["worker"]) for o in got["not_checked"]],
                         [(os.fsencode(self.folders["b"]), "n1")])
        self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}), without(
            json.loads(local_run([self.folders["a"], self.folders["c"]]).stdout)["groups"],
            {"hash"}))

    def test_host_whose_cli_refuses_the_passes_is_not_searched(self):
        # An older twinsift-cli on one host: the others are searched all the same.
        workers = [("w1", self.folders["a"]), ("w2", self.folders["b"]),
                   ("w3", self.folders["c"])]
        cli = self.wrapper("--emit-sizes", self.folders["b"],
                           "echo 'twinsift-cli: unknown option --emit-sizes' >&2; exit 2")
        res = self.dask(self.scheduler(), workers, "-f", "json", cli=cli)
        self.assertEqual(res.returncode, 1, res.stderr)
        got = json.loads(res.stdout)
        self.assertEqual([(name(o), o["worker"]) for o in got["not_checked"]],
                         [(os.fsencode(self.folders["b"]), "w2")])
        self.assertIn("unknown option --emit-sizes", got["not_checked"][0]["reason"])
        self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}), without(
            json.loads(local_run([self.folders["a"], self.folders["c"]]).stdout)["groups"],
            {"hash"}))

    def test_refused_before_any_work(self):
        cases = [
            (self.scheduler(), [("w1", self.folders["a"]), ("w9", self.folders["b"])], [],
             b"w9"),
            (["--local", "2"], [("w1", self.folders["a"]), ("w3", self.folders["b"])], [],
             b"w3"),
            (self.scheduler(), [("w1", self.folders["a"])], ["--byte-compare"], b"bytes"),
            (self.scheduler(), [("w1", self.folders["a"])], ["-f", "csv"], b"csv"),
            (self.scheduler(), [], [self.folders["a"]], b"WORKER=FOLDER"),
            ([], [("w1", self.folders["a"])], [], b"--local"),
            # Refused by twinsift-cli on the hosts, before it lists anything.
            (self.scheduler(), [("w1", self.folders["a"])], ["--min-size", "1XB"], b"1XB"),
        ]
        for cluster, workers, extra, named in cases:
            with self.subTest(cluster=cluster, workers=workers, extra=extra):
                if os.path.exists(self.calls):
                    os.unlink(self.calls)
                res = self.dask(cluster, workers, *extra)
                self.assertEqual(res.returncode, 2, res.stderr)
                self.assertEqual(res.stdout, b"")
                self.assertIn(named, res.stderr)
                calls = []
                if os.path.exists(self.calls):
                    with open(self.calls) as f:
                        calls = [line.split()[0] for line in f]
                # Only the refused size pass ran, or nothing at all.
                self.assertEqual(set(calls), {"--emit-sizes"} if b"1XB" in named else set())


class LocalWorkers(TreeCase):
    """Workers that --local starts."""

    def test_local_workers_print_the_groups_of_twinsift_cli(self):
        workers = [("w1", self.folders["a"]), ("w2", self.folders["b"]),
                   ("w3", self.folders["c"])]
        res = self.dask(["--local", "3"], workers)
        self.assertEqual(res.returncode, 0, res.stderr)
        self.assert_same_as_local(res, workers, [f for _, f in workers], "text")

    def test_lost_worker_leaves_the_others_groups(self):
        workers = [("w1", self.folders["a"]), ("w2", self.folders["b"]),
                   ("w3", self.folders["c"])]
        expected = json.loads(local_run([self.folders["a"], self.folders["c"]]).stdout)
        # Killed: its connection closes at once. Stopped: it only falls silent, as a host
        # that loses its network does.
        for mode, signal in (("--emit-quick", "KILL"), ("--emit-hashes", "STOP")):
            with self.subTest(signal=signal):
                cli = self.wrapper(mode, self.folders["b"], "kill -%s $PPID" % signal)
                started = time.monotonic()
                res = self.dask(["--local", "3"], workers, "-f", "json", cli=cli)
                elapsed = time.monotonic() - started
                self.assertEqual(res.returncode, 1, res.stderr)
                self.assertLess(elapsed, LOST_WORKER_BOUND)
                got = json.loads(res.stdout)
                self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}),
                                 without(expected["groups"], {"hash"}))
                self.assertEqual([(name(o), o["worker"]) for o in got["not_checked"]],
                                 [(os.fsencode(self.folders["b"]), "w2")])
                self.assertTrue(got["not_checked"][0]["reason"].startswith("not searched"))
                self.assertIn(b"w2: " + os.fsencode(self.folders["b"]) + b": not searched",
                              res.stderr)


class ChangedBetweenPasses(TreeCase):
    def test_file_changed_between_the_passes_is_not_checked(self):
        # One copy of only.dat changes after the size pass, before the quick pass (the sizes
        # carry no names: growing by a byte takes it out of the sizes asked about), or after
        # both copies passed the quick check, before the whole files are read.
        cases = [(mode, change, reason)
                 for mode, reason in (("--emit-quick", "changed since it was listed"),
                                      ("--emit-hashes", "changed between the passes"))
                 for change in ("touch -d 2001-02-03 '%s'", "printf x >> '%s'")]
        for mode, change, reason in cases:
            with self.subTest(mode=mode, change=change):
                base = tempfile.mkdtemp(dir=self.tmp)
                make_trees(os.fsencode(base))
                folders = {t: os.path.join(base, t) for t in TREES}
                changed = os.path.join(folders["a"], "only.dat")
                expected = json.loads(local_run(list(folders.values())).stdout)["groups"]
                expected = [g for g in expected
                            if changed.encode() not in (name(f) for f in g["files"])]
                for number, g in enumerate(expected, 1):
                    g["group"] = number
                cli = self.wrapper(mode, folders["a"], change % changed)
                workers = [("w1", folders["a"]), ("w2", folders["b"]), ("w3", folders["c"])]
                res = self.dask(["--local", "3"], workers, "-f", "json", cli=cli)
                self.assertEqual(res.returncode, 1, res.stderr)
                got = json.loads(res.stdout)
                self.assertEqual([(name(o), o["reason"], o["worker"]) for o in got["not_checked"]],
                                 [(changed.encode(), reason, "w1")])
                self.assertEqual(without(got["groups"], {"hash", "worker", "seen_by"}),
                                 without(expected, {"hash"}))


if __name__ == "__main__":
    for what, path in (("TWINSIFT_DASK", DASK), ("TWINSIFT_CLI", CLI)):
        if not path or not os.access(path, os.X_OK):
            sys.exit("%s must name the built program" % what)
    unittest.main()
