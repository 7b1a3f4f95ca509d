#!/usr/bin/env python3
"""Whole extractions: this program against the unzip tools a user would pick instead.

Makes four archives in a temporary folder (a large text tree, binaries, one large file, many small
files), builds a self-extracting file from each, and times extracting each to a fresh folder: the
self-extracting file under the script front end (Unzip, then Close), `unzip -o -q`, `bsdtar -xf`,
`7z x -y` and `python3 -m zipfile -e`. Prints the median time of each, our ratio to each tool
(below 1.00: we are faster), the time from start to the dialog and back out, and the peak memory
of each run. Nothing is left behind unless --keep is given.

    bench/extraction/extraction_bench.py [--build build] [--runs 3] [--scale 1.0] [--keep]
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

WORDS = (
    "the of and to in is was that for on with as by at from this be or are an which have not "
    "archive file folder entry header offset window decoder huffman table block stored length "
    "distance literal code bits byte buffer output input run dialog status command program "
    "system value string message record directory error read write check sum crc start end"
).split()


def log(text):
    print(text, file=sys.stderr, flush=True)


def text_paragraph(rng, words):
    line, lines = [], []
    for _ in range(words):
        line.append(rng.choice(WORDS))
        if len(line) > rng.randint(8, 14):
            lines.append(" ".join(line).capitalize() + ".")
            line = []
    lines.append(" ".join(line))
    return "\n".join(lines) + "\n"


def make_text_tree(root, rng, scale):
    """About 60 MB of prose and source-like text in some 1,500 files."""
    count = int(1500 * scale)
    for i in range(count):
        folder = os.path.join(root, f"part{i % 30:02d}", f"chapter{i % 7}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"doc{i:05d}.txt"), "w") as out:
            out.write(text_paragraph(rng, rng.randint(2000, 12000)))


def make_binaries(root, scale):
    """Real shared libraries and programs of this machine, about 80 MB."""
    budget = int(80e6 * scale)
    total = 0
    os.makedirs(root, exist_ok=True)
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib"):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if total >= budget or os.path.islink(path) or not os.path.isfile(path):
                continue
            size = os.path.getsize(path)
            if size < 4096 or size > 20e6:
                continue
            shutil.copyfile(path, os.path.join(root, f"{len(os.listdir(root)):05d}-{name}"))
            total += size


def make_large_file(root, rng, scale):
    """One file of about 200 MB: log-like text with stretches of incompressible bytes."""
    os.makedirs(root, exist_ok=True)
    pool = text_paragraph(rng, 200000).splitlines()
    chunks = int(200 * scale)
    with open(os.path.join(root, "large.dat"), "wb") as out:
        for chunk in range(chunks):
            turn = rng.randrange(len(pool))
            text = "".join(f"{chunk:05d}.{n:06d} {line}\n" for n, line in enumerate(pool[turn:] + pool[:turn]))
            out.write(text.encode()[: 768 * 1024])
            out.write(rng.randbytes(256 * 1024))


def make_small_files(root, rng, scale):
    """Twenty thousand small files of 100 to 2,000 bytes in 200 folders."""
    count = int(20000 * scale)
    for i in range(count):
        folder = os.path.join(root, f"dir{i % 200:03d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i:05d}.txt"), "w") as out:
            out.write(text_paragraph(rng, rng.randint(15, 300)))


def run(command, env=None):
    """Runs command; returns its wall-clock seconds."""
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace').strip()}")
    return seconds


def peak_memory(command, env):
    """The peak resident size of one run in kilobytes, by GNU time: a child of this interpreter
    would count the interpreter's own memory, which it shares until the exec."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    with tempfile.NamedTemporaryFile(mode="r") as report:
        run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, env)
        return int(report.read().split()[-1])


class Ours:
    """The self-extracting file under the script front end: Unzip, then Close."""

    name = "tarvel-sfx"

    def __init__(self, work):
        self.script = os.path.join(work, "unzip.script")
        with open(self.script, "w") as out:
            out.write("wait dialog\nclick 1\n")  # the success box and Close follow by themselves
        self.transcript = os.path.join(work, "transcript.txt")

    def environment(self, target, script=None):
        env = dict(os.environ)
        env.update(TARVEL_SFX_UI="script", TARVEL_SFX_SCRIPT=script or self.script,
                   TARVEL_SFX_TRANSCRIPT=self.transcript, TEMP=target)
        return env

    def extract(self, sfx, target):
        seconds = run([sfx], env=self.environment(target))
        with open(self.transcript) as lines:
            text = lines.read()
        if "files unzipped successfully" not in text:
            raise RuntimeError(f"{sfx} did not report success:\n{text}")
        return seconds


TOOLS = [
    ("unzip", lambda zip_path, target: ["unzip", "-o", "-q", zip_path, "-d", target]),
    ("bsdtar", lambda zip_path, target: ["bsdtar", "-xf", zip_path, "-C", target]),
    ("7z", lambda zip_path, target: ["7z", "x", "-y", "-bd", f"-o{target}", zip_path]),
    ("python3 zipfile", lambda zip_path, target: [sys.executable, "-m", "zipfile", "-e", zip_path, target]),
]


def fresh(work):
    target = os.path.join(work, "target")
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    return target


def timed(work, runs, extract):
    """Median seconds over runs, after one warm-up run; each run to a fresh folder."""
    times = []
    for attempt in range(runs + 1):
        target = fresh(work)
        os.sync()
        seconds = extract(target)
        if attempt > 0:
            times.append(seconds)
    return statistics.median(times)


def same_tree(a, b):
    return subprocess.run(["diff", "-r", "-q", a, b], stdout=subprocess.DEVNULL).returncode == 0


def tree_size(root):
    files = total = 0
    for folder, _, names in os.walk(root):
        for name in names:
            files += 1
            total += os.path.getsize(os.path.join(folder, name))
    return files, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (with bin/tarvel-sfx-make)")
    parser.add_argument("--runs", type=int, default=3, help="timed runs per tool and archive")
    parser.add_argument("--scale", type=float, default=1.0, help="size of the generated data")
    parser.add_argument("--work", default=None, help="where to generate (default: a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the generated data")
    args = parser.parse_args()

    maker = os.path.abspath(os.path.join(args.build, "bin", "tarvel-sfx-make"))
    if not os.access(maker, os.X_OK):
        sys.exit(f"no builder at {maker}: build first (cmake --build {args.build})")
    tools = [tool for tool in TOOLS if shutil.which(tool[1]("a", "b")[0])]
    work = args.work or tempfile.mkdtemp(prefix="tarvel-bench-")
    os.makedirs(work, exist_ok=True)
    rng = random.Random(1951)
    ours = Ours(work)
    archives = [
        ("text tree", lambda root: make_text_tree(root, rng, args.scale)),
        ("binaries", lambda root: make_binaries(root, args.scale)),
        ("one large file", lambda root: make_large_file(root, rng, args.scale)),
        ("20000 small files", lambda root: make_small_files(root, rng, args.scale)),
    ]
    try:
        rows = []
        peaks = {}
        for label, make in archives:
            slug = label.replace(" ", "-")
            source = os.path.join(work, slug)
            log(f"making {label} ...")
            make(source)
            zip_path = os.path.join(work, slug + ".zip")
            subprocess.run(["zip", "-q", "-r", "-6", zip_path, "."], cwd=source, check=True)
            sfx = os.path.join(work, slug + ".exe")
            subprocess.run([maker, "-q", sfx, zip_path], check=True, stdout=subprocess.DEVNULL)
            files, total = tree_size(source)

            log(f"timing {label} ...")
            ours_time = timed(work, args.runs, lambda t: ours.extract(sfx, t))
            if not same_tree(source, os.path.join(work, "target")):
                raise RuntimeError(f"{label}: what we extracted differs from the source")
            peaks[label] = peak_memory([sfx], ours.environment(fresh(work)))
            row = [label, files, total, os.path.getsize(zip_path), ours_time]
            for name, command in tools:
                tool_time = timed(work, args.runs, lambda t: run(command(zip_path, t)))
                row.append(tool_time)
            rows.append(row)
            shutil.rmtree(source)
            shutil.rmtree(os.path.join(work, "target"), ignore_errors=True)

        # Start to the dialog and out again: the steps run out at once and the dialog is closed.
        empty_script = os.path.join(work, "close.script")
        with open(empty_script, "w") as out:
            out.write("wait dialog\n")
        small = os.path.join(work, "20000-small-files.exe")
        start_times = []
        for _ in range(21):
            target = fresh(work)
            seconds = run([small], env=ours.environment(target, empty_script))
            start_times.append(seconds)

        print(f"\nWhole extractions, median of {args.runs} runs after a warm-up, to a fresh folder "
              f"(ratio = our time / the tool's time; below 1.00 we are faster)\n")
        header = f"{'archive':<18} {'files':>6} {'MB':>7} {'zip MB':>7} {'ours s':>8}"
        for name, _ in tools:
            header += f" {name + ' s':>17} {'ratio':>6}"
        print(header)
        for label, files, total, packed, ours_time, *others in rows:
            line = f"{label:<18} {files:>6} {total / 1e6:>7.1f} {packed / 1e6:>7.1f} {ours_time:>8.3f}"
            for other in others:
                line += f" {other:>17.3f} {ours_time / other:>6.2f}"
            print(line)
        print(f"\nstart, dialog, close and exit (no unzip): median {statistics.median(start_times) * 1e3:.2f} ms, "
              f"fastest {min(start_times) * 1e3:.2f} ms over {len(start_times)} runs")
        print("peak memory of a run (maximum resident set):")
        for label, peak in peaks.items():
            print(f"  {label:<18} " + (f"{peak / 1024:.1f} MB" if peak is not None else "(no /usr/bin/time)"))
    finally:
        if args.keep:
            log(f"kept {work}")
        elif not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
