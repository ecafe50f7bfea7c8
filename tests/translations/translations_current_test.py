#!/usr/bin/python3
"""Fails when a .ts file is behind the sources: lupdate, run on a copy, must change nothing but
the line numbers of the source references.

usage: translations_current_test.py LUPDATE SOURCE-LIST TS-FILE... -- [LUPDATE-OPTION]...
"""
import difflib
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

LOCATION = re.compile(r"^\s*<location\b[^>]*/>\s*$")


def without_locations(text):
    return [line for line in text.splitlines() if not LOCATION.match(line)]


def main(argv):
    split = argv.index("--")
    lupdate, source_list, *ts_files = argv[1:split]
    options = argv[split + 1:]
    if not ts_files:
        print("no .ts file given")
        return 1
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for ts in map(pathlib.Path, ts_files):
            copy = pathlib.Path(tmp) / ts.name
            shutil.copyfile(ts, copy)
            run = subprocess.run([lupdate, "-silent", *options, "@" + source_list, "-ts", str(copy)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(f"lupdate failed on {ts}:\n{run.stdout}{run.stderr}")
                failed = True
                continue
            before = without_locations(ts.read_text(encoding="utf-8"))
            after = without_locations(copy.read_text(encoding="utf-8"))
            if before != after:
                failed = True
                print(f"{ts} is behind the sources; refresh it with "
                      "'cmake --build build --target update_translations':")
                sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
                    before, after, str(ts), "lupdate", lineterm="", n=2))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
