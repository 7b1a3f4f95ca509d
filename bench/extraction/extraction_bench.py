#!/usr/bin/env python3
"""Whole extractions: this program against the unzip tools a user would pick instead.

Makes four kinds of archive in a work folder (a text tree, binaries, one large file, many small
files), builds a self-extracting file from each, and extracts each with every tool: the
self-extracting file under the script front end (Unzip; the success box and Close follow by
themselves), `unzip`, `bsdtar`, `7z` and Python's `zipfile`. The tools take turns run by run, in
an order that rotates, so that a machine whose speed drifts slows them all alike; every run
extracts into a fresh folder, once on the work folder's disk and once on a tmpfs. For each archive
and peer it prints the ratio of our time to the peer's, pair by pair (one pair per run): the
median and the spread (lowest and highest); below 1.00 we are faster. Then the median times and
the peak memory (maximum resident set) of every tool.

Each archive is extracted into a new folder and over an existing tree (the second run of an
installer: each tool runs into the folder its run before left, Overwrite on), as --into picks.
For a new folder it also prints our time over the floor: the fastest plain copy of the same tree
(`cp -r`) plus libdeflate's decoding of the same entries in memory (bin/bench_floor). With strace
installed it counts our system calls per file, into a new folder and over the tree.

    bench/extraction/extraction_bench.py [--build build] [--runs 5] [--scale 1.0]
                                         [--work FOLDER] [--tmpfs /dev/shm] [--keep]
                                         [--only KIND]... [--into new|over|both]

--scale 1 makes about 200 MB of text in 10,000 files, 350 MB of binaries, a file of 220 MB and
20,000 files of 100 to 1,000 bytes; --scale 0.1 gives a quick look. --only picks kinds by the
first word of their name (text, binaries, one, many), as often as wanted.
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
    """About 200 MB of prose and source-like text in some 10,000 files of 60 folders."""
    pool = [text_paragraph(rng, rng.randint(300, 3000)) for _ in range(400)]
    for i in range(int(10000 * scale)):
        folder = os.path.join(root, f"part{i % 20:02d}", f"chapter{i % 3}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"doc{i:05d}.txt"), "w") as out:
            for _ in range(rng.randint(1, 3)):
                out.write(rng.choice(pool))


def make_binaries(root, scale):
    """Real shared libraries and programs of this machine, about 350 MB."""
    budget = int(350e6 * scale)
    total = 0
    os.makedirs(root, exist_ok=True)
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib", "/usr/libexec"):
        if not os.path.isdir(folder):
            continue
        for folder_now, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                path = os.path.join(folder_now, name)
                if total >= budget or os.path.islink(path) or not os.path.isfile(path):
                    continue
                size = os.path.getsize(path)
                if size < 4096 or size > 30e6 or not os.access(path, os.R_OK):
                    continue
                shutil.copyfile(path, os.path.join(root, f"{len(os.listdir(root)):05d}-{name}"))
                total += size


def make_large_file(root, rng, scale):
    """One file of about 220 MB: log-like text with stretches of incompressible bytes."""
    os.makedirs(root, exist_ok=True)
    pool = text_paragraph(rng, 200000).splitlines()
    with open(os.path.join(root, "large.dat"), "wb") as out:
        for chunk in range(int(210 * scale)):
            turn = rng.randrange(len(pool))
            lines = pool[turn:] + pool[:turn]
            text = "".join(f"{chunk:05d}.{n:06d} {line}\n" for n, line in enumerate(lines))
            out.write(text.encode()[: 768 * 1024])
            out.write(rng.randbytes(256 * 1024))


def make_small_files(root, rng, scale):
    """Twenty thousand small files of 100 to 1,000 bytes in 200 folders."""
    for i in range(int(20000 * scale)):
        folder = os.path.join(root, f"dir{i % 200:03d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i:05d}.txt"), "w") as out:
            out.write(text_paragraph(rng, rng.randint(15, 150)))


GNU_TIME = "/usr/bin/time"


def spawn(command, env):
    """Runs command to its end; returns (wall seconds, peak resident kilobytes or None, exit
    status). The peak comes from GNU time, which starts the command from its own small process:
    a child of this interpreter would count the interpreter's memory too."""
    peak = None
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile(mode="r") as report:
        if os.access(GNU_TIME, os.X_OK):
            command = [GNU_TIME, "-f", "%M", "-o", report.name] + command
        start = time.perf_counter()
        pid = os.posix_spawn(shutil.which(command[0]), command, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
        words = report.read().split()
        if words and words[-1].isdigit():
            peak = int(words[-1])
    return seconds, peak, os.waitstatus_to_exitcode(status)


class Ours:
    """The self-extracting file under the script front end."""

    name = "ours"

    def __init__(self, work):
        self.script = os.path.join(work, "unzip.script")
        with open(self.script, "w") as out:
            out.write("wait dialog\nclick 1\n")
        self.transcript = os.path.join(work, "transcript.txt")

    def command(self, sfx, target):
        env = dict(os.environ, TARVEL_SFX_UI="script", TARVEL_SFX_SCRIPT=self.script,
                   TARVEL_SFX_TRANSCRIPT=self.transcript, TEMP=target)
        return [sfx], env

    def check(self):
        with open(self.transcript) as lines:
            text = lines.read()
        if "files unzipped successfully" not in text:
            raise RuntimeError(f"the self-extracting file did not report success:\n{text}")


PEERS = [
    ("unzip", lambda zip_path, target: ["unzip", "-o", "-q", zip_path, "-d", target]),
    ("bsdtar", lambda zip_path, target: ["bsdtar", "-xf", zip_path, "-C", target]),
    ("7z", lambda zip_path, target: ["7z", "x", "-y", "-bd", f"-o{target}", zip_path]),
    ("python", lambda zip_path, target: [sys.executable, "-m", "zipfile", "-e", zip_path, target]),
]


def fresh(place):
    target = os.path.join(place, "target")
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    return target


def same_tree(a, b):
    return subprocess.run(["diff", "-r", "-q", a, b], stdout=subprocess.DEVNULL).returncode == 0


def tree_size(root):
    files = total = 0
    for folder, _, names in os.walk(root):
        files += len(names)
        total += sum(os.path.getsize(os.path.join(folder, name)) for name in names)
    return files, total


def measure(tools, place, runs, over=False):
    """tools: (name, make(target) -> (command, env)). Each round runs every tool once into a fresh
    folder under place, the order rotated round by round, after one round not counted. With over,
    each tool runs into a folder of its own that its run before left (the round not counted makes
    it), as the second run of an installer does. Returns {name: [(seconds, peak kB), ...]}."""
    results = {name: [] for name, _ in tools}
    for round_number in range(runs + 1):
        turn = round_number % len(tools)
        for name, make in tools[turn:] + tools[:turn]:
            if over:
                target = os.path.join(place, "over-" + name)
                if round_number == 0:
                    shutil.rmtree(target, ignore_errors=True)
                    os.makedirs(target)
            else:
                target = fresh(place)
            os.sync()
            command, env = make(target)
            seconds, peak, code = spawn(command, env)
            if code != 0:
                raise RuntimeError(f"{name} failed with {code}: {' '.join(command)}")
            if round_number > 0:
                results[name].append((seconds, peak))
    if over:
        for name, _ in tools:
            shutil.rmtree(os.path.join(place, "over-" + name), ignore_errors=True)
    return results


def plain_copy(source, place, runs):
    """The median time of copying source into a new folder under place with cp -r."""
    times = []
    for _ in range(runs):
        target = os.path.join(place, "copy")
        shutil.rmtree(target, ignore_errors=True)
        os.sync()
        seconds, _, code = spawn(["cp", "-r", source, target], dict(os.environ))
        if code != 0:
            raise RuntimeError(f"cp -r failed with {code}")
        times.append(seconds)
    shutil.rmtree(os.path.join(place, "copy"), ignore_errors=True)
    return statistics.median(times)


def decode_time(build, zip_path):
    """libdeflate's time to decode every deflated entry of zip_path in memory, on one core."""
    floor = os.path.join(build, "bin", "bench_floor")
    out = subprocess.run(["taskset", "-c", "0", floor, zip_path] if shutil.which("taskset")
                         else [floor, zip_path], check=True, capture_output=True, text=True)
    return float(out.stdout.split()[0])


def calls_per_file(command, env, files):
    """Our system calls per file of the tree, counted by strace -c; None without strace."""
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile(mode="r") as report:
        spawn(["strace", "-f", "-c", "-o", report.name] + command, env)
        for line in report.read().splitlines():
            words = line.split()
            if words and words[-1] == "total":
                return int(words[3]) / files
    return None


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (with bin/tarvel-sfx-make)")
    parser.add_argument("--runs", type=int, default=5, help="counted rounds per archive and place")
    parser.add_argument("--scale", type=float, default=1.0, help="size of the generated data")
    parser.add_argument("--work", default=None, help="where to generate (default: a temporary folder)")
    parser.add_argument("--tmpfs", default="/dev/shm", help="a tmpfs folder to extract into")
    parser.add_argument("--keep", action="store_true", help="keep the generated data")
    parser.add_argument("--only", action="append", default=[], metavar="KIND",
                        help="only this kind of archive: text, binaries, one or many")
    parser.add_argument("--into", choices=["new", "over", "both"], default="both",
                        help="extract into a new folder, over the tree a run before left, or both")
    args = parser.parse_args()
    intos = ["new", "over"] if args.into == "both" else [args.into]

    maker = os.path.abspath(os.path.join(args.build, "bin", "tarvel-sfx-make"))
    if not os.access(maker, os.X_OK):
        sys.exit(f"no builder at {maker}: build first (cmake --build {args.build})")
    peers = [peer for peer in PEERS if shutil.which(peer[1]("a", "b")[0])]
    missing = sorted({name for name, _ in PEERS} - {name for name, _ in peers})
    work = args.work or tempfile.mkdtemp(prefix="tarvel-bench-")
    os.makedirs(work, exist_ok=True)
    places = [("disk", work)]
    if os.path.isdir(args.tmpfs):
        places.append(("tmpfs", tempfile.mkdtemp(prefix="tarvel-bench-", dir=args.tmpfs)))
    else:
        log(f"no tmpfs at {args.tmpfs}: disk only")
    rng = random.Random(1951)
    ours = Ours(work)
    kinds = [
        ("text tree", lambda root: make_text_tree(root, rng, args.scale)),
        ("binaries", lambda root: make_binaries(root, args.scale)),
        ("one large file", lambda root: make_large_file(root, rng, args.scale)),
        ("many small files", lambda root: make_small_files(root, rng, args.scale)),
    ]
    if args.only:
        kinds = [kind for kind in kinds if kind[0].split()[0] in args.only]
        if not kinds:
            sys.exit("--only takes text, binaries, one or many")
    try:
        sizes, table, floors, calls = {}, {}, {}, {}
        for label, make in kinds:
            slug = label.replace(" ", "-")
            source = os.path.join(work, slug)
            log(f"making {label} ...")
            make(source)
            zip_path = os.path.join(work, slug + ".zip")
            subprocess.run(["zip", "-q", "-r", "-6", zip_path, "."], cwd=source, check=True)
            sfx = os.path.join(work, slug + ".sfx")
            subprocess.run([maker, "-q", sfx, zip_path], check=True, stdout=subprocess.DEVNULL)
            sizes[label] = tree_size(source) + (os.path.getsize(zip_path),)
            tools = [("ours", lambda target, sfx=sfx: ours.command(sfx, target))]
            tools += [(name, lambda target, c=command, z=zip_path: (c(z, target), dict(os.environ)))
                      for name, command in peers]
            decoding = decode_time(args.build, zip_path)
            for place, folder in places:
                for into in intos:
                    log(f"timing {label} on {place}, into {'a new folder' if into == 'new' else 'the tree'} ...")
                    table[label, place, into] = measure(tools, folder, args.runs, into == "over")
                if "new" in intos:
                    floors[label, place] = plain_copy(source, folder, args.runs) + decoding
                # One more run of ours, not timed, to check what it wrote; then, over what it
                # wrote, one to count its system calls there.
                files = sizes[label][0]
                command, env = ours.command(sfx, fresh(folder))
                calls[label, place, "new"] = calls_per_file(command, env, files)
                if calls[label, place, "new"] is None:
                    spawn(command, env)
                ours.check()
                if not same_tree(source, os.path.join(folder, "target")):
                    raise RuntimeError(f"{label}: what we extracted differs from the source")
                os.sync()
                calls[label, place, "over"] = calls_per_file(command, env, files)
                ours.check()
                if not same_tree(source, os.path.join(folder, "target")):
                    raise RuntimeError(f"{label}: what we extracted over the tree differs from the source")
                shutil.rmtree(os.path.join(folder, "target"), ignore_errors=True)
            shutil.rmtree(source)

        print(f"\nWhole extractions: {args.runs} rounds after one not counted, the tools in turn, "
              "each run into a new folder (new) or over the tree its run before left (over).")
        for label, (files, total, packed) in sizes.items():
            print(f"  {label:<17} {files:>6} files {total / 1e6:>7.1f} MB, zip {packed / 1e6:.1f} MB")
        row = lambda label, place, into: f"{label:<17} {place:<6} {into:<5}"
        head = f"{'archive':<17} {'to':<6} {'into':<5}"
        print("\nours / peer, pair by pair: median [lowest - highest]; below 1.00 we are faster")
        print(head + "".join(f" {name:>22}" for name, _ in peers))
        for label, place, into in table:
            results = table[label, place, into]
            line = row(label, place, into)
            for name, _ in peers:
                ratios = [a[0] / b[0] for a, b in zip(results["ours"], results[name])]
                middle, low, high = spread(ratios)
                line += f" {middle:>7.2f} [{low:.2f} - {high:.2f}]"
            print(line)
        print("\nmedian seconds")
        print(head + "".join(f" {name:>9}" for name in ["ours"] + [n for n, _ in peers]))
        for label, place, into in table:
            results = table[label, place, into]
            print(row(label, place, into) + "".join(
                f" {statistics.median(s for s, _ in results[name]):>9.3f}" for name in results))
        if floors:
            print("\nours / floor (cp -r of the tree plus libdeflate's decoding in memory), new folder")
            print(f"{'archive':<17} {'to':<6} {'floor s':>8} {'ours s':>8} {'ratio':>6}")
            for (label, place), floor in floors.items():
                mine = statistics.median(s for s, _ in table[label, place, "new"]["ours"])
                print(f"{label:<17} {place:<6} {floor:>8.3f} {mine:>8.3f} {mine / floor:>6.2f}")
        if any(count is not None for count in calls.values()):
            print("\nour system calls per file (strace -c)")
            print(f"{'archive':<17} {'to':<6} {'new':>6} {'over':>6}")
            for label, place in dict.fromkeys((label, place) for label, place, _ in calls):
                print(f"{label:<17} {place:<6}" + "".join(
                    f" {calls[label, place, into]:>6.2f}" if calls[label, place, into] is not None
                    else f" {'-':>6}" for into in ("new", "over")))
        print("\npeak memory, MB (maximum resident set, the median of the runs, by GNU time)")
        print(head + "".join(f" {name:>9}" for name in ["ours"] + [n for n, _ in peers]))
        for label, place, into in table:
            results = table[label, place, into]
            peaks = {name: [p for _, p in results[name] if p is not None] for name in results}
            print(row(label, place, into) + "".join(
                f" {statistics.median(peaks[name]) / 1024:>9.1f}" if peaks[name] else f" {'-':>9}"
                for name in results))
        if missing:
            print(f"\nnot installed, left out: {', '.join(missing)}")
    finally:
        for place, folder in places[1:]:
            shutil.rmtree(folder, ignore_errors=True)
        if args.keep:
            log(f"kept {work}")
        elif not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
