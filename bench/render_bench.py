#!/usr/bin/env python3
"""Times the renderer plugin against xsltproc on the same print forms and documents.

Steps: build ostrel-render-file and the plugin (Release, -DOSTREL_BUILD_BENCH=ON), then run each
case REPS times, the two tools taking turns (each round starting with the other), and report the
median wall time, the spread, the peak resident memory and the ratio to xsltproc. Each tool writes
the page to a file, as the viewer has it written:
  ostrel-render     build/bench/ostrel-render-file FORM DOCUMENT PAGE: the plugin created by its
                    identifier and its renderFile called, as the viewer does it
  xsltproc          xsltproc --nonet -o PAGE FORM DOCUMENT
Cases: the album's declaration sample with its print form (the target: at most 1.2x xsltproc),
the inventory sample with its form, and the corpus's declaration of 10 goods when the corpus is
there (bench/gen_corpus.py). The two pages of each case are compared byte for byte.
Results: a table on the terminal and bench/out/render_results.json.
"""

import argparse
import filecmp
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import bench  # noqa: E402  (measure, GNU time)
import gen_corpus  # noqa: E402

OURS = "ostrel-render"
PEER = "xsltproc"
LIMIT = 1.2


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DOSTREL_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build_dir, "ostrel-render-file"], check=True)


def cases(album):
    xslt = os.path.join(album, "xslt")
    samples = os.path.join(album, "samples")
    found = [("declaration sample", os.path.join(xslt, "1006107E_ESADout_CU.xslt"),
              os.path.join(samples, "ESADout_CU_sample.xml")),
             ("inventory sample", os.path.join(xslt, "1006003E_Inventory.xslt"),
              os.path.join(samples, "Inventory_sample.xml"))]
    goods = os.path.join(bench.CORPUS, "declaration", "ESADout_CU_goods_10.xml")
    if os.path.exists(goods):
        found.append(("declaration 10 goods", found[0][1], goods))
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.environ.get("OSTREL_BENCH_BUILD", os.path.join(ROOT, "build")))
    ap.add_argument("--no-build", action="store_true", help="use the ostrel-render-file already built")
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", gen_corpus.DEFAULT_ALBUM))
    ap.add_argument("--reps", type=int, default=21)
    ap.add_argument("--timeout", type=float, default=120)
    args = ap.parse_args()

    if shutil.which("xsltproc") is None:
        print("xsltproc is not installed: bash scripts/bootstrap.sh", file=sys.stderr)
        return 2
    if not args.no_build:
        build(args.build_dir)
    driver = os.path.join(args.build_dir, "bench", "ostrel-render-file")

    rows = []
    with tempfile.TemporaryDirectory(prefix="ostrel-render-bench-") as out:
        for name, form, document in cases(args.album):
            pages = {OURS: os.path.join(out, "ours.html"), PEER: os.path.join(out, "peer.html")}
            commands = {OURS: [[driver, form, document, pages[OURS]]],
                        PEER: [["xsltproc", "--nonet", "-o", pages[PEER], form, document]]}
            runs = {OURS: [], PEER: []}
            for rep in range(args.reps):
                order = (OURS, PEER) if rep % 2 == 0 else (PEER, OURS)
                for tool in order:
                    wall, rss, status, err = bench.measure(commands[tool], args.timeout)
                    runs[tool].append({"wall": wall, "rss": rss, "status": status})
                    if status:
                        print("%s on %s: status %s %s" % (tool, name, status, err.strip()), file=sys.stderr)
            same = filecmp.cmp(pages[OURS], pages[PEER], shallow=False)
            for tool in (OURS, PEER):
                rows.append({"case": name, "tool": tool, "summary": bench.summarise(runs[tool]),
                             "same_page": same})

    print("%-22s %-14s %5s %9s %19s %9s %9s %s" % ("case", "tool", "runs", "median", "spread (min-max)",
                                                  "peak RSS", "x peer", "page"))
    ok = True
    for row in rows:
        s = row["summary"]
        peer = next(r["summary"] for r in rows if r["case"] == row["case"] and r["tool"] == PEER)
        ratio = s["median"] / peer["median"] if s and peer else None
        row["ratio"] = ratio
        print("%-22s %-14s %5d %9s %19s %6d MiB %9s %s" % (
            row["case"], row["tool"], s["reps"], "%.1f ms" % (s["median"] * 1000),
            "%.1f-%.1f ms" % (s["min"] * 1000, s["max"] * 1000), s["rss_kib"] // 1024,
            "%.2f" % ratio if ratio else "-", "same" if row["same_page"] else "DIFFERENT"))
    print()
    for row in rows:
        if row["tool"] != OURS:
            continue
        met = row["ratio"] is not None and row["ratio"] <= LIMIT and row["same_page"]
        if row["case"] == "declaration sample":
            ok = ok and met
        print("target %-22s time vs xsltproc %.2f (at most %.1f), same page: %s  %s" % (
            row["case"], row["ratio"], LIMIT, "yes" if row["same_page"] else "no", "met" if met else "MISSED"))
    os.makedirs(bench.OUT, exist_ok=True)
    with open(os.path.join(bench.OUT, "render_results.json"), "w") as f:
        json.dump({"machine": bench.machine(), "rows": rows}, f, indent=1, ensure_ascii=False)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
