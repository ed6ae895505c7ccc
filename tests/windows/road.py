#!/usr/bin/env python3
"""A publisher's road by quorvanectl.exe alone, from the keys to the stick, beside the same road by the tool of
this system: what they say, how they end and what they write must be the same, byte for byte.

    road.py --runner RUN-WINE --windows quorvanectl.exe --native quorvanectl --project DEMO --library INI
"""
import argparse
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

PASSPHRASE = "两个人都知道的一句长话"
PROGRESS = re.compile(rb"^(?!quorvanectl: )[^\n]*: \d+ [s%]\n", re.MULTILINE)  # of a slow machine

# Wine's older library says of a signature that as a number is above the key's modulus that it failed, and
# else that it does not fit: which of the two depends on the keys that were drawn.
FAILED, MISFIT = "=2148073504", "=2148073478"

# The line, and what stands on its input. The key is made once, by the tool for Windows.
ROAD = [
    ("update pack line --version 1.2.0 --out site/packages --library lib.ini", ""),
    ("update manifest --published-at 2026-11-20T06:00:00Z --out site/manifest.json "
     "--runtime site/packages/runtime-setup-1.3.0.exe --min-version runtime=1.0.0 "
     "--library lib.ini site/packages/demo-1.2.0.zip", ""),
    ("update lint site/manifest.json --library lib.ini", ""),
    ("update lint site/manifest.json --library lib.ini --format json", ""),
    ("update canonical site/manifest.json --out site/canonical", ""),
    ("update sign site/manifest.json --key keys/private.pem --passphrase-fd 0 --out site/manifest.json --force",
     PASSPHRASE + "\n"),
    ("update sign site/manifest.json --key keys/private.pem --passphrase-fd 0", "a wrong one\n"),
    ("update verify site/manifest.json --key keys/update.pub", ""),
    ("update verify site/manifest.json --key other/update.pub --format json", ""),
    ("update info site/manifest.json", ""),
    ("update info site/packages/demo-1.2.0.zip", ""),
    ("update stick site stick --key keys/update.pub", ""),
    ("update pack line --version 1.2.0 --out site/packages --library lib.ini", ""),  # it is there already
    ("update pack nowhere --version 1.2.0 --out site/packages --library lib.ini", ""),
]


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what)


class Desk:
    """A folder in which a publisher types."""

    def __init__(self, folder, command, wish):
        self.folder = folder
        self.command = command
        shutil.copytree(wish.project, folder / "line")
        shutil.copy(wish.library, folder / "lib.ini")
        files = {"line/说明.txt": "产线", "line/run.sh": "#!/bin/sh\n",
                 "site/packages/runtime-setup-1.3.0.exe": "an installer"}
        for name, content in files.items():
            path = folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content, encoding="utf-8")
        (folder / "line/run.sh").chmod(0o755)
        (folder / "line/empty").mkdir()
        (folder / "stick").mkdir()

    def run(self, line, given=""):
        done = subprocess.run(self.command + line.split(" "), cwd=self.folder, input=given.encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, timeout=300)
        return done.returncode, done.stdout.decode().replace(FAILED, MISFIT), PROGRESS.sub(b"", done.stderr).decode()

    def tree(self):
        return {str(path.relative_to(self.folder)): path.read_bytes() if path.is_file() else None
                for path in sorted(self.folder.rglob("*"))}


def make_keys(windows, native):
    for name, line in (("keys", PASSPHRASE + "\r\n"), ("other", "another\r\n")):
        status, out, err = windows.run(f"keys new {name} --passphrase-fd 0", line)
        check(status == 0, f"a pair of keys is made: {out}{err}")
        shutil.copytree(windows.folder / name, native.folder / name)
        # Wine shows the owner's rights to a group of this system; the copy is looked at by its mode.
        for desk in (windows, native):
            (desk.folder / name / "private.pem").chmod(0o600)
    pem = (windows.folder / "keys/private.pem").read_bytes()
    check(pem.startswith(b"-----BEGIN ENCRYPTED PRIVATE KEY-----\n"), "the private half is encrypted")


def same_help(windows, native):
    listed = native.run("--help")
    check(windows.run("--help") == listed, "the help is the same")
    commands = sorted(set(re.findall(r"^    \$ quorvanectl (\S+(?: [a-z]+)?)", listed[1], re.MULTILINE)))
    for command in commands:
        line = command + " --help"
        check(windows.run(line) == native.run(line), f"so is that of {command}")


def walk(windows, native):
    statuses = []
    for line, given in ROAD:
        told, expected = windows.run(line, given), native.run(line, given)
        if told != expected:
            print(told, expected, sep="\n")
        check(told == expected, f"the same answer, {expected[0]}: quorvanectl {line}")
        statuses.append(expected[0])
    check(statuses == [0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 2, 2], f"the road was walked to its end: {statuses}")
    made, expected = windows.tree(), native.tree()
    check(list(made) == list(expected), f"the same {len(made)} files and folders")
    for name, content in made.items():
        check(content == expected[name], f"the same bytes: {name}")


def release(windows, native):
    """The whole road in one step, whose manifest tells the time."""
    line = "update release released line --version 1.3.0 --key keys/private.pem --passphrase-fd 0 --library lib.ini"
    answers, manifests = [], []
    for desk in (windows, native):
        (desk.folder / "released").mkdir()
        answers.append(desk.run(line, PASSPHRASE + "\n"))
        manifest = json.loads((desk.folder / "released/manifest.json").read_text(encoding="utf-8"))
        check(manifest.pop("publishedAt") and manifest.pop("signature"), "a release is signed, and tells its time")
        manifests.append(manifest)
    check(answers[0] == answers[1] and answers[0][0] == 0, f"the same answer, 0: quorvanectl {line}")
    check(manifests[0] == manifests[1], "the same manifest but for both")
    packages = [(desk.folder / "released/packages/demo-1.3.0.zip").read_bytes() for desk in (windows, native)]
    check(packages[0] == packages[1], "the same bytes of the package")


def look_at_signature(desk):
    """Another publisher's tool signs the same bytes alike."""
    command = ["openssl", "dgst", "-sha256", "-sign", "keys/private.pem", "-passin", "stdin", "site/canonical"]
    signature = subprocess.run(command, cwd=desk.folder, input=PASSPHRASE.encode(), stdout=subprocess.PIPE,
                               check=True).stdout
    (desk.folder / "signature").write_bytes(signature)
    status, out, err = desk.run("update attach site/manifest.json signature --key keys/update.pub --out again.json")
    check(status == 0, f"openssl's signature is taken: {out}{err}")
    same = (desk.folder / "again.json").read_bytes() == (desk.folder / "site/manifest.json").read_bytes()
    check(same, "and it is the same")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--runner", "--windows", "--native", "--project", "--library"):
        parser.add_argument(name, type=lambda path: pathlib.Path(path).resolve(), required=True)
    wish = parser.parse_args()
    check(wish.native.exists(), f"{wish.native} is built, as scripts/test-windows does")
    root = pathlib.Path(tempfile.mkdtemp(prefix="quorvane_road_"))
    try:
        windows = Desk(root / "w", [str(wish.runner), str(wish.windows)], wish)
        native = Desk(root / "n", [str(wish.native)], wish)
        same_help(windows, native)
        make_keys(windows, native)
        walk(windows, native)
        release(windows, native)
        look_at_signature(windows)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
