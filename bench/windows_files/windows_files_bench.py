#!/usr/bin/env python3
"""The Windows program's cost per file under Wine, against a plain MinGW copy program.

Makes a tree of many small files (100 to 1,000 bytes in 40 folders) and a tree of one file, zips
each, and builds a Windows self-extracting file of each. In a Wine session of its own (a fresh
prefix and an Xvfb display) it then unzips each with the self-extracting file under the script
front end, and copies each tree with copy_tree.exe (bench/windows_files/copy_tree.cpp, built here
with MinGW-w64: create, write and close each file, nothing more), each into a fresh folder and
then again over the tree it wrote, the two taking turns. The one-file runs give each program's
start-up, which is taken off, so that what is left is the cost of the files. It prints each
program's median time per file, and ours over the copy program's: the ratio that says how much
dearer a file is when the self-extractor writes it (under a temporary name, stamped, renamed;
over a tree, with the in-use test of every file) than when a plain program does.

    bench/windows_files/windows_files_bench.py [--build build] [--files 4000] [--runs 5]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def log(text):
    print(text, file=sys.stderr, flush=True)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def make_tree(root, count, rng):
    for i in range(count):
        folder = os.path.join(root, f"part{i % 40:02d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"file{i:05d}.txt"), "wb") as out:
            out.write(bytes(rng.randrange(32, 127) for _ in range(rng.randint(100, 1000))))


class Session:
    """Xvfb and a Wine prefix of their own, with a wineserver kept alive meanwhile."""

    def __init__(self, work):
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = self.xvfb.stdout.readline().decode().strip()
        os.makedirs(os.path.join(work, "prefix"))
        self.env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), DISPLAY=":" + display,
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        self.run(["wineserver", "-p"])
        self.run(["wineboot", "-i"])
        self.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                  "/d", "N", "/f"])
        # A window kept open all along keeps Wine's desktop process alive: started anew for a
        # program that follows the copy program (which has no window), it would wait ten
        # seconds for services and charge them to that program.
        self.keeper = subprocess.Popen(["wine", "notepad"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2)

    def run(self, command, env=None):
        subprocess.run(command, env=env or self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def close(self):
        self.keeper.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()


def timed(session, label, command, env=None):
    start = time.perf_counter()
    session.run(command, env)
    took = time.perf_counter() - start
    log(f"  {label}: {took:.2f} s")
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--files", type=int, default=4000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    program = os.path.join(bin_dir, "tarvel-sfx.exe")
    for tool in ("wine", "wineserver", "Xvfb", "x86_64-w64-mingw32-g++", "zip"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed (tools/install-deps --for windows installs it)")
    if not os.path.exists(program):
        sys.exit(f"{program} was not built")

    work = tempfile.mkdtemp(prefix="windows-files-bench-")
    session = None
    try:
        copy = os.path.join(work, "copy_tree.exe")
        subprocess.run(["x86_64-w64-mingw32-g++", "-O2", "-s", "-municode", "-static", "-o", copy,
                        os.path.join(HERE, "copy_tree.cpp")], check=True)
        rng = random.Random(23)
        sizes = {"many": args.files, "one": 1}
        for kind, count in sizes.items():
            tree = os.path.join(work, kind)
            make_tree(tree, count, rng)
            subprocess.run(["zip", "-q", "-r", os.path.join(work, kind + ".zip"), "."], cwd=tree,
                           check=True)
            subprocess.run([os.path.join(bin_dir, "tarvel-sfx-make"), "-q", "--program", program,
                            "--folder", windows_path(os.path.join(work, "out")),
                            os.path.join(work, kind + ".exe"), os.path.join(work, kind + ".zip")],
                           check=True)
        steps = os.path.join(work, "steps")
        with open(steps, "w") as out:
            out.write("wait dialog\nclick 1\nwait box files unzipped successfully\nanswer OK\n"
                      "click 2\n")
        transcript = os.path.join(work, "transcript")
        log("booting Wine")
        session = Session(work)
        ours_env = dict(session.env, TARVEL_SFX_UI="script", TARVEL_SFX_SCRIPT=steps,
                        TARVEL_SFX_TRANSCRIPT=transcript)
        out = os.path.join(work, "out")
        # Each kind into a fresh folder, then once more over what that run wrote, where every
        # file replaces one that stands there (and, for ours, is looked up by the in-use test).
        cases = [(kind, over) for kind in sizes for over in (False, True)]
        times = {(who, case): [] for who in ("ours", "copy") for case in cases}
        for run in range(args.runs):
            log(f"run {run + 1} of {args.runs}")
            for kind, over in cases:
                label = kind + (", over the tree" if over else "")
                count = sizes[kind]
                if not over:
                    shutil.rmtree(out, ignore_errors=True)
                times[("ours", (kind, over))].append(timed(
                    session, "ours, " + label, ["wine", os.path.join(work, kind + ".exe")],
                    ours_env))
                with open(transcript) as lines:
                    shown = lines.read()
                if f"{count} files unzipped successfully" not in shown or "script-error" in shown:
                    sys.exit(f"the self-extracting file did not unzip the {kind} tree:\n{shown}")
            for kind, over in cases:
                if not over:
                    shutil.rmtree(out, ignore_errors=True)
                times[("copy", (kind, over))].append(timed(
                    session, "copy, " + kind + (", over the tree" if over else ""),
                    ["wine", copy, windows_path(os.path.join(work, kind)), windows_path(out)]))
        for over in (False, True):
            print("over the tree that the run before wrote:" if over else "into a fresh folder:")
            per_file = {}
            for who in ("ours", "copy"):
                many = statistics.median(times[(who, ("many", over))])
                one = statistics.median(times[(who, ("one", over))])
                per_file[who] = (many - one) / (args.files - 1)
                print(f"  {who:5s} {many:7.2f} s for {args.files} files, {one:5.2f} s for one: "
                      f"{per_file[who] * 1000:6.3f} ms a file")
            print(f"  ours / copy per file: {per_file['ours'] / per_file['copy']:.2f}")
    finally:
        if session is not None:
            session.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
