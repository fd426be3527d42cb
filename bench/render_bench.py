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

Then the corpus's declarations of 100, 1000 and 5000 goods with the album's declaration form
(targets: 1000 goods in at most 3 s, 5000 in at most 15 s), ours --big-reps times, xsltproc once
on the form as the album ships it, given up after --peer-timeout seconds; the pages are compared
wherever xsltproc finishes.

Then the viewer window (build/bench/ostrel-viewer-bench, offscreen) on the 1000- and 5000-goods
declarations: the time from the display's start to a usable tree with the album's templates
folder set and the graphical view shown, against the same without templates in the list mode
(target: at most 1.1x); the time until the shown mode's page has loaded; and the peak of the
resident memory of all the window's processes together (the browser engine's among them),
sampled every 20 ms, against ostrel-xmlcheck's on the same file (target: at most 1.5x in the
list mode). --no-viewer leaves this part out.
Results: tables on the terminal and bench/out/render_results.json.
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
import time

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
    subprocess.run(["ninja", "-C", build_dir, "ostrel-render-file", "ostrel-viewer-bench", "ostrel-xmlcheck",
                    "plugin_HtmlTemplateX_Render"], check=True)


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


GOODS = (100, 1000, 5000)
GOODS_TARGETS = {1000: 3.0, 5000: 15.0}
DISPLAY_LIMIT = 1.1
MEMORY_LIMIT = 1.5


def tree_rss_kib(pid):
    """The resident memory of the process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def run_sampled(argv, env, timeout):
    """(wall seconds, peak KiB of the process tree, stdout) of one run. The peak is the largest
    sum of the tree's resident memory sampled every 20 ms, and at least the kernel's own peak of
    the process itself: a run or a peak shorter than the step is still counted."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                            text=True)
    peak = 0
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        peak = max(peak, tree_rss_kib(proc.pid))
        if time.perf_counter() - start > timeout:
            proc.kill()
            pid, status, usage = os.wait4(proc.pid, 0)
            break
        time.sleep(0.02)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    out = proc.stdout.read()
    proc.stdout.close()
    return wall, max(peak, usage.ru_maxrss), out


def goods_cases(args, driver, form, out):
    rows = []
    for n in GOODS:
        doc = os.path.join(bench.CORPUS, "declaration", "ESADout_CU_goods_%d.xml" % n)
        if not os.path.exists(doc):
            continue
        ours_page, peer_page = os.path.join(out, "ours.html"), os.path.join(out, "peer.html")
        runs = []
        for _ in range(args.big_reps):
            wall, rss, status, err = bench.measure([[driver, form, doc, ours_page]], args.timeout)
            runs.append({"wall": wall, "rss": rss, "status": status})
            if status:
                print("%s on %d goods: status %s %s" % (OURS, n, status, err.strip()), file=sys.stderr)
        if os.path.exists(peer_page):
            os.unlink(peer_page)
        pwall, prss, pstatus, _ = bench.measure([["xsltproc", "--nonet", "-o", peer_page, form, doc]],
                                                args.peer_timeout)
        peer_done = pstatus == 0 and os.path.exists(peer_page)
        same = filecmp.cmp(ours_page, peer_page, shallow=False) if peer_done else None
        s = bench.summarise(runs)
        rows.append({"goods": n, "ours": s, "xsltproc_wall": pwall if peer_done else None,
                     "xsltproc_rss_kib": prss if peer_done else None, "same_page": same,
                     "target_s": GOODS_TARGETS.get(n)})
    print("%-12s %10s %10s %10s %16s %s" % ("goods", "ours", "ours RSS", "xsltproc", "xsltproc RSS", "page"))
    ok = True
    for r in rows:
        peer = "%.2f s" % r["xsltproc_wall"] if r["xsltproc_wall"] is not None else ">%d s" % args.peer_timeout
        peer_rss = "%d MiB" % (r["xsltproc_rss_kib"] // 1024) if r["xsltproc_rss_kib"] else "-"
        page = {True: "same", False: "DIFFERENT", None: "(xsltproc unfinished)"}[r["same_page"]]
        print("%-12d %8.2f s %6d MiB %10s %16s %s" % (r["goods"], r["ours"]["median"],
                                                      r["ours"]["rss_kib"] // 1024, peer, peer_rss, page))
        met = r["same_page"] is not False and (r["target_s"] is None or r["ours"]["median"] <= r["target_s"])
        ok = ok and met
        if r["target_s"] is not None:
            print("target %d goods in at most %.0f s: %.2f s  %s" % (r["goods"], r["target_s"],
                                                                   r["ours"]["median"], "met" if met else "MISSED"))
    print()
    return rows, ok


def viewer_cases(args, album, out):
    viewer = os.path.join(args.build_dir, "bench", "ostrel-viewer-bench")
    checker = os.path.join(args.build_dir, "bin", "ostrel-xmlcheck")
    if not os.access(viewer, os.X_OK):
        subprocess.run(["ninja", "-C", args.build_dir, "ostrel-viewer-bench", "ostrel-xmlcheck"], check=True)
    templates = os.path.join(out, "templates")
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "import-templates.sh"), os.path.join(album, "xslt"),
                    templates], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(out, "config"))
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    variants = [("list, no templates", "-", 0), ("list, templates", templates, 0),
                ("graphical, templates", templates, 2), ("XML view, no templates", "-", 1)]
    rows, ok = [], True
    for n in (1000, 5000):
        doc = os.path.join(bench.CORPUS, "declaration", "ESADout_CU_goods_%d.xml" % n)
        if not os.path.exists(doc):
            continue
        checks = [run_sampled([checker, "--schemes", album, doc], env, args.timeout) for _ in range(args.big_reps)]
        check_peak = statistics.median(c[1] for c in checks)
        check_wall = statistics.median(c[0] for c in checks)
        measured = {}
        for name, tdir, mode in variants:
            shown, pages, peaks = [], [], []
            for _ in range(args.big_reps):
                _, peak, text = run_sampled([viewer, album, doc, tdir, str(mode)], env, args.timeout)
                words = text.split()
                shown.append(float(words[1]) / 1000 if len(words) > 1 else float("nan"))
                pages.append(float(words[words.index("page_ms") + 1]) / 1000 if "page_ms" in words else float("nan"))
                peaks.append(peak)
            measured[name] = (statistics.median(shown), statistics.median(pages), statistics.median(peaks))
        base = measured["list, no templates"][0]
        for name, _, mode in variants:
            d, pg, pk = measured[name]
            rows.append({"goods": n, "variant": name, "usable_tree_s": d, "page_s": pg if mode else None,
                         "peak_kib": pk, "vs_list_without_templates": d / base, "checker_s": check_wall,
                         "checker_peak_kib": check_peak, "peak_vs_checker": pk / check_peak})
        g = measured["graphical, templates"]
        lm = measured["list, no templates"]
        ok = ok and g[0] / base <= DISPLAY_LIMIT and lm[2] / check_peak <= MEMORY_LIMIT
    print("%-7s %-24s %10s %10s %11s %10s %9s" % ("goods", "window", "tree s", "page s", "peak MiB",
                                                  "x list", "x check"))
    for r in rows:
        print("%-7d %-24s %10.2f %10s %11d %9.2fx %8.2fx" % (
            r["goods"], r["variant"], r["usable_tree_s"], "%.2f" % r["page_s"] if r["page_s"] else "-",
            r["peak_kib"] // 1024, r["vs_list_without_templates"], r["peak_vs_checker"]))
    for n in sorted({r["goods"] for r in rows}):
        c = next(r for r in rows if r["goods"] == n)
        print("checker %d goods: %.2f s, peak %d MiB" % (n, c["checker_s"], c["checker_peak_kib"] // 1024))
    print("targets: graphical with templates within %.1fx of the list without; list mode peak within %.1fx "
          "of the checker's: %s" % (DISPLAY_LIMIT, MEMORY_LIMIT, "met" if ok else "MISSED"))
    return rows, ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.environ.get("OSTREL_BENCH_BUILD", os.path.join(ROOT, "build")))
    ap.add_argument("--no-build", action="store_true", help="use the ostrel-render-file already built")
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", gen_corpus.DEFAULT_ALBUM))
    ap.add_argument("--reps", type=int, default=21)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--big-reps", type=int, default=3, help="runs of the 100- to 5000-goods cases")
    ap.add_argument("--peer-timeout", type=float, default=180, help="seconds xsltproc may take on one")
    ap.add_argument("--no-viewer", action="store_true", help="leave the viewer window's part out")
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
    print()
    with tempfile.TemporaryDirectory(prefix="ostrel-render-bench-") as out:
        form = os.path.join(args.album, "xslt", "1006107E_ESADout_CU.xslt")
        goods, goods_ok = goods_cases(args, driver, form, out)
        viewer, viewer_ok = ([], True) if args.no_viewer else viewer_cases(args, os.path.abspath(args.album), out)
    os.makedirs(bench.OUT, exist_ok=True)
    with open(os.path.join(bench.OUT, "render_results.json"), "w") as f:
        json.dump({"machine": bench.machine(), "rows": rows, "goods": goods, "viewer": viewer}, f, indent=1,
                  ensure_ascii=False)
    return 0 if ok and goods_ok and viewer_ok else 1


if __name__ == "__main__":
    sys.exit(main())
