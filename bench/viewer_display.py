#!/usr/bin/env python3
"""The viewer window's display of a declaration against ostrel-xmlcheck on the same file, in the
same run: the time from the choice of the file to the tree, list and summary shown, and the
peak memory of each process. Targets: the display within 1.25x of the checker's time, its
process within 1.3x of the checker's peak memory.

    bench/viewer_display.py [--build-dir DIR] [--reps N] [--sizes 1000,5000]

Needs a build configured with -DOSTREL_BUILD_BENCH=ON (ninja ostrel-viewer-bench ostrel-xmlcheck)
and GNU time; the corpus is generated when missing. Alternates the two tools, reports medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_corpus  # noqa: E402

GNU_TIME = "/usr/bin/time"
CORPUS = os.path.join(HERE, "out", "corpus")


def run(argv):
    """Wall seconds, peak kilobytes and standard output of one run."""
    start = time.perf_counter()
    done = subprocess.run([GNU_TIME, "-f", "%M"] + argv, capture_output=True, text=True)
    wall = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit("%s failed (%d): %s" % (argv[0], done.returncode, done.stderr))
    peak = int(done.stderr.strip().splitlines()[-1])
    return wall, peak, done.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", gen_corpus.DEFAULT_ALBUM))
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--sizes", default="1000,5000")
    args = ap.parse_args()
    build = os.path.abspath(args.build_dir)
    viewer = os.path.join(build, "bench", "ostrel-viewer-bench")
    checker = os.path.join(build, "bin", "ostrel-xmlcheck")
    for tool in (viewer, checker):
        if not os.access(tool, os.X_OK):
            sys.exit("no %s: configure with -DOSTREL_BUILD_BENCH=ON and build it" % tool)
    album = os.path.abspath(args.album)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    os.environ.update(env)
    print("%-24s %12s %12s %7s %12s %12s %7s" % ("declaration", "display ms", "check ms", "ratio",
                                                "viewer KB", "check KB", "ratio"))
    ok = True
    for size in args.sizes.split(","):
        doc = os.path.join(CORPUS, "declaration", "ESADout_CU_goods_%s.xml" % size)
        if not os.path.exists(doc):
            subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), "--album", album,
                            "--out", CORPUS], check=True)
        shown, checked, vpeak, cpeak = [], [], [], []
        for _ in range(args.reps):
            _, peak, out = run([viewer, album, doc])
            shown.append(float(out.split()[1]))
            vpeak.append(peak)
            wall, peak, _ = run([checker, "--schemes", album, doc])
            checked.append(wall * 1000)
            cpeak.append(peak)
        d, c = statistics.median(shown), statistics.median(checked)
        vm, cm = statistics.median(vpeak), statistics.median(cpeak)
        ok = ok and d <= 1.25 * c and vm <= 1.3 * cm
        print("%-24s %12.0f %12.0f %6.2fx %12d %12d %6.2fx" % ("goods_" + size, d, c, d / c, vm, cm,
                                                             vm / cm))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
