#!/usr/bin/env python3
"""Times ostrel-xmlcheck against xmllint and Xerces-C (DOMCount) on the same documents.

Run through bench/run.sh. Steps: build ostrel-xmlcheck (Release), generate the corpus when it
is missing (gen_corpus.py), prepare the peers' inputs (outside the timing), then run every case
REPS times, the tools taking turns within each round (each round starting with the next tool),
and report the median wall time, the spread (min-max), the peak resident memory (ru_maxrss of the
child, from wait4), the ratio to parsing alone (xmllint --noout) and the ratio to ostrel-xmlcheck.

Tools per case:
  ostrel-xmlcheck      the whole check, text output to /dev/null
  xmllint-parse        xmllint --noout: parsing alone, the floor
  xmllint-schema       xmllint --noout --schema X over the same work: a container against
                       ED_Container.xsd plus its members (cut out beforehand) against their own
                       schemas, one xmllint per schema
  xerces-domcount      DOMCount -v=always -n -s -f over copies carrying xsi:schemaLocation
                       (DOMCount has no external schema location option); several files go
                       through one process with -l (a list file)
On the separate files also ostrel-xmlcheck --jobs N, and as the machine's ceiling for those
speed-ups "ostrel-xmlcheck x N processes": N processes with --jobs 1, started together, each on a
round-robin slice of the files.
Results: a table on the terminal, bench/out/results.json, bench/out/time_vs_size.png.
"""

import argparse
import contextlib
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_corpus  # noqa: E402
import pngchart  # noqa: E402

OUT = os.path.join(HERE, "out")
CORPUS = os.path.join(OUT, "corpus")
PEERS = os.path.join(OUT, "peers")
XSI = "http://www.w3.org/2001/XMLSchema-instance"

OSTREL = "ostrel-xmlcheck"
PARSE = "xmllint-parse"
SCHEMA = "xmllint-schema"
XERCES = "xerces-domcount"
COLOURS = {OSTREL: (200, 40, 40), PARSE: (120, 120, 120), SCHEMA: (30, 90, 200), XERCES: (30, 150, 60)}


# ---- preparing the inputs -------------------------------------------------------------------

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def namespace_of(doc):
    start = re.search(r"<[A-Za-z_][^>]*>", gen_corpus.strip_prolog(doc)).group(0)
    m = re.search(r'\sxmlns="([^"]*)"', start)
    return m.group(1) if m else ""


def with_schema_location(doc, album):
    """A copy of doc whose root names its schema by xsi:schemaLocation (for DOMCount)."""
    body = gen_corpus.strip_prolog(doc)
    title = gen_corpus.root_name(body)
    uri = "file://" + os.path.join(os.path.abspath(album), title + ".xsd")
    ns = namespace_of(body)
    attr = (' xmlns:xsi="%s" xsi:schemaLocation="%s %s"' % (XSI, ns, uri)) if ns else \
        (' xmlns:xsi="%s" xsi:noNamespaceSchemaLocation="%s"' % (XSI, uri))
    n = len(title) + 1
    return gen_corpus.XML_DECL + body[:n] + attr + body[n:]


class Case:
    """One document set: what each tool runs on it."""

    def __init__(self, kind, size, unit, files):
        self.kind, self.size, self.unit = kind, size, unit
        self.files = files            # the documents as the checker and xmllint --noout see them
        self.by_schema = {}           # title -> [files] for xmllint --schema (members cut out)
        self.xerces_list = None       # list file of the schemaLocation copies
        self.members = size if kind == "container" else (len(files) if kind == "files" else 1)

    @property
    def name(self):
        return "%s/%d" % (self.kind, self.size)


def prepare(album, jobs_list):
    """Cases with the peers' inputs in place; writes only what is missing."""
    cases = []
    def peer_dir(case):
        return os.path.join(PEERS, case.kind, str(case.size))

    def finish(case, docs):
        """docs: [(title, text)] that the peers validate; writes members and Xerces copies."""
        d = peer_dir(case)
        stamp = os.path.join(d, ".complete")
        members_dir, xerces_dir = os.path.join(d, "members"), os.path.join(d, "xerces")
        listed = []
        # The stamp names the sources it was made from, so a regenerated corpus is prepared anew.
        sources = repr(sorted((p, os.stat(p).st_mtime_ns, os.stat(p).st_size) for p in case.files))
        fresh = not os.path.exists(stamp) or read(stamp) != sources
        if fresh:
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(members_dir)
            os.makedirs(xerces_dir)
        for k, (title, text, original) in enumerate(docs):
            if original is None:
                path = os.path.join(members_dir, "%05d_%s.xml" % (k + 1, title))
                if fresh:
                    gen_corpus.write(path, gen_corpus.XML_DECL + text)
            else:
                path = original
            case.by_schema.setdefault(title, []).append(path)
            xpath = os.path.join(xerces_dir, "%05d_%s.xml" % (k + 1, title))
            if fresh:
                gen_corpus.write(xpath, with_schema_location(text, album))
            listed.append(xpath)
        case.xerces_list = os.path.join(d, "xerces.list")
        if fresh:
            with open(case.xerces_list, "w") as f:
                f.write("\n".join(listed) + "\n")
            with open(stamp, "w", encoding="utf-8") as f:
                f.write(sources)

    for n in gen_corpus.CONTAINER_SIZES:
        path = os.path.join(CORPUS, "container", "ED_Container_%d.xml" % n)
        case = Case("container", n, "members", [path])
        text = read(path)
        docs = [("ED_Container", text, path)]
        docs += [(gen_corpus.root_name(m), m, None) for m in gen_corpus.DOC_BODY.findall(text)]
        finish(case, docs)
        cases.append(case)

    for n in gen_corpus.GOODS_SIZES:
        path = os.path.join(CORPUS, "declaration", "ESADout_CU_goods_%d.xml" % n)
        case = Case("declaration", n, "goods", [path])
        finish(case, [("ESADout_CU", read(path), path)])
        cases.append(case)

    files_dir = os.path.join(CORPUS, "files")
    files = [os.path.join(files_dir, f) for f in sorted(os.listdir(files_dir)) if f.endswith(".xml")]
    case = Case("files", len(files), "files", files)
    finish(case, [(gen_corpus.root_name(read(f)), read(f), f) for f in files])
    case.jobs_list = jobs_list
    cases.append(case)
    return cases


# ---- the tools ------------------------------------------------------------------------------

def tool_commands(case, tool, album, checker, jobs=None, processes=1):
    """[argv, ...] run one after another for one measurement (or all at once: measure)."""
    if tool == OSTREL:
        # One worker unless asked: the checker's own default is one per core. Several processes
        # share the files round-robin, each slice in the input order.
        argv = [checker, "--schemes", album, "--jobs", str(jobs or 1)]
        return [argv + case.files[k::processes] for k in range(min(processes, len(case.files)))]
    if tool == PARSE:
        return [["xmllint", "--noout"] + case.files]
    if tool == SCHEMA:
        return [["xmllint", "--noout", "--schema", os.path.join(album, title + ".xsd")] + files
                for title, files in sorted(case.by_schema.items())]
    if tool == XERCES:
        return [["DOMCount", "-v=always", "-n", "-s", "-f", "-l", case.xerces_list]]
    raise ValueError(tool)


GNU_TIME = "/usr/bin/time"


# Holds a child until the gate's write end closes, then becomes the command (same process).
GATE = 'read _ <&3; exec "$@" 3<&-'


def measure(commands, timeout, parallel=False):
    """(wall seconds, peak RSS in KiB, worst exit status, stderr tail) of running commands in turn.

    Each command runs under GNU time, which reports the child's ru_maxrss: a child forked from
    this (large) Python process would carry its resident size into the figure, one forked from
    GNU time carries next to nothing. The wall time is taken here around the whole run.

    parallel: all commands at once instead. Each waits at a gate until all are started, so that
    they set off together and their starting one after another stays outside the time; the wall
    time runs from opening the gate to the last exit, the peak RSS is the largest of any one.
    """
    wall, rss, status, err = 0.0, 0, 0, ""
    for batch in [commands] if parallel else [[argv] for argv in commands]:
        with tempfile.TemporaryFile() as errf, contextlib.ExitStack() as files:
            rssfs = [files.enter_context(tempfile.NamedTemporaryFile("r")) for _ in batch]
            gate_r, gate_w = os.pipe() if parallel else (None, None)
            procs = []

            def kill():
                for p in procs:
                    if p.returncode is None:
                        try:
                            os.killpg(p.pid, signal.SIGKILL)
                        except ProcessLookupError:
                            pass
            killer = threading.Timer(timeout, kill)
            try:
                t0 = time.perf_counter()
                for argv, rssf in zip(batch, rssfs):
                    wrapped = ["sh", "-c", GATE, "sh"] + argv if parallel else argv
                    # A session of its own, so that a kill ends the command with GNU time.
                    procs.append(subprocess.Popen([GNU_TIME, "-f", "%M", "-o", rssf.name] + wrapped,
                                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                  stderr=errf, start_new_session=True,
                                                  pass_fds=(gate_r,) if parallel else ()))
                if parallel:
                    os.close(gate_r)
                    t0 = time.perf_counter()
                    os.close(gate_w)
                # Blocking waits (Popen.wait with a timeout polls, which would round the times).
                killer.start()
                for p in procs:
                    p.wait()
                elapsed = time.perf_counter() - t0
            except BaseException:
                kill()  # an interrupted run leaves nothing behind in the other sessions
                raise
            finally:
                killer.cancel()
            if elapsed >= timeout:
                return None, None, "timeout", ""
            wall += elapsed
            for p, rssf in zip(procs, rssfs):
                lines = rssf.read().split()
                rss = max(rss, int(lines[-1]) if lines and lines[-1].isdigit() else 0)
                status = max(status, p.returncode)
            errf.seek(0, os.SEEK_END)
            errf.seek(max(0, errf.tell() - 600))
            err = err or (errf.read().decode("utf-8", "replace") if status else "")
    return wall, rss, status, err


# ---- building -------------------------------------------------------------------------------

def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build_dir, "ostrel-xmlcheck"], check=True)
    return os.path.join(build_dir, "bin", "ostrel-xmlcheck")


def corpus_complete():
    want = [os.path.join(CORPUS, "container", "ED_Container_%d.xml" % n) for n in gen_corpus.CONTAINER_SIZES]
    want += [os.path.join(CORPUS, "declaration", "ESADout_CU_goods_%d.xml" % n) for n in gen_corpus.GOODS_SIZES]
    files_dir = os.path.join(CORPUS, "files")
    have_files = os.path.isdir(files_dir) and len(os.listdir(files_dir)) == gen_corpus.SEPARATE_FILES
    return have_files and all(os.path.exists(p) for p in want)


# ---- reporting ------------------------------------------------------------------------------

def fmt_time(s):
    if s is None:
        return "-"
    return "%.0f ms" % (s * 1000) if s < 10 else "%.1f s" % s


def summarise(runs):
    walls = [r["wall"] for r in runs if r["wall"] is not None]
    if not walls:
        return None
    q = sorted(walls)
    return {"median": statistics.median(walls), "min": q[0], "max": q[-1],
            "rss_kib": max(r["rss"] for r in runs if r["rss"] is not None),
            "status": max(r["status"] for r in runs if r["status"] is not None), "reps": len(walls)}


def machine():
    model, mem = "?", "?"
    try:
        model = re.search(r"^model name\s*:\s*(.*)$", read("/proc/cpuinfo"), re.M).group(1)
    except (OSError, AttributeError):
        pass
    try:
        mem = "%.1f GiB" % (int(re.search(r"^MemTotal:\s*(\d+)", read("/proc/meminfo"), re.M).group(1)) / 2**20)
    except (OSError, AttributeError):
        pass
    def version(argv):
        try:
            r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            return r.stdout.splitlines()[0].strip() if r.stdout else "?"
        except OSError:
            return "not installed"
    xerces = "?"
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libxerces-c-samples"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        xerces = r.stdout.strip() or "?"
    except OSError:
        pass
    return {"nproc": os.cpu_count(), "cpu": model, "memory": mem, "kernel": platform.release(),
            "xmllint": version(["xmllint", "--version"]), "xerces-c samples": xerces,
            "python": platform.python_version()}


def print_table(rows):
    head = ("case", "size", "tool", "runs", "median", "spread (min-max)", "peak RSS", "x parse", "x ostrel", "note")
    lines = [head]
    for r in rows:
        s = r["summary"]
        if s is None:
            lines.append((r["case"], str(r["size"]), r["tool"], "0", "-", "-", "-", "-", "-", r.get("note", "")))
            continue
        lines.append((r["case"], "%d %s" % (r["size"], r["unit"]), r["tool"], str(s["reps"]), fmt_time(s["median"]),
                      "%s - %s" % (fmt_time(s["min"]), fmt_time(s["max"])), "%.1f MiB" % (s["rss_kib"] / 1024),
                      "%.2f" % r["x_parse"] if r.get("x_parse") else "-",
                      "%.2f" % r["x_ostrel"] if r.get("x_ostrel") else "-", r.get("note", "")))
    widths = [max(len(l[i]) for l in lines) for i in range(len(head))]
    for k, l in enumerate(lines):
        print("  ".join(c.ljust(widths[i]) for i, c in enumerate(l)).rstrip())
        if k == 0:
            print("  ".join("-" * w for w in widths))


def targets(rows, nproc):
    """The agreed performance targets, each with its figures and verdict."""
    def get(case, size, tool):
        for r in rows:
            if r["case"] == case and r["size"] == size and r["tool"] == tool and r["summary"]:
                return r["summary"]
        return None
    out = []
    def add(what, value, limit, ok):
        out.append({"target": what, "value": value, "limit": limit, "met": ok})

    def reference(what, value):
        """A figure to read a target against, with neither limit nor verdict."""
        out.append({"target": what, "value": value, "limit": None, "met": None, "reference": True})

    big = max(gen_corpus.GOODS_SIZES)
    o, x = get("declaration", big, OSTREL), get("declaration", big, SCHEMA)
    if o and x:
        t = o["median"] / x["median"]
        add("declaration %d goods: time vs xmllint --schema" % big, round(t, 2), 1.0, t <= 1.0)
        m = o["rss_kib"] / x["rss_kib"]
        add("declaration %d goods: peak memory vs xmllint --schema" % big, round(m, 2), 2.0, m <= 2.0)
    nfiles = gen_corpus.SEPARATE_FILES
    o, x = get("files", nfiles, OSTREL), get("files", nfiles, SCHEMA)
    if o and x:
        t = o["median"] / x["median"]
        add("%d separate files, one process: time vs xmllint --schema" % nfiles, round(t, 2), 1.0, t <= 1.0)
    for n in gen_corpus.CONTAINER_SIZES:
        o, x = get("container", n, OSTREL), get("container", n, SCHEMA)
        if o and x:
            t = o["median"] / x["median"]
            add("container %d members: time vs xmllint --schema (same work)" % n, round(t, 2), 1.0, t <= 1.0)
    lo, hi = min(gen_corpus.CONTAINER_SIZES), max(gen_corpus.CONTAINER_SIZES)
    a, b = get("container", lo, OSTREL), get("container", hi, OSTREL)
    if a and b:
        pa, pb = a["median"] / lo, b["median"] / hi
        d = pb / pa - 1
        # Linear growth at worst: the time per member of the largest container no more than 30%
        # above that of the smallest (a time per member that falls, as the fixed cost of a run
        # spreads over more members, is growth below linear).
        add("container: time per member, %d vs %d members (%.2f ms vs %.2f ms)" % (hi, lo, pb * 1e3, pa * 1e3),
            round(d, 2), 0.30, d <= 0.30)
        # The same without the fixed cost of a run (start-up, schemas): the added time per added
        # member from the smallest container to each larger one.
        slopes = {}
        for n in gen_corpus.CONTAINER_SIZES:
            c = get("container", n, OSTREL)
            if n != lo and c:
                slopes[n] = (c["median"] - a["median"]) / (n - lo)
        if len(slopes) >= 2 and min(slopes.values()) > 0:
            d = max(slopes.values()) / min(slopes.values()) - 1
            add("container: added time per added member over %d (%s)" % (
                lo, ", ".join("%d: %.2f ms" % (n, s * 1e3) for n, s in sorted(slopes.items()))),
                round(d, 2), 0.30, d <= 0.30)
    one = get("files", nfiles, OSTREL + " --jobs 1")
    for r in rows:
        if r["case"] == "files" and r["tool"].startswith(OSTREL + " --jobs ") and r["summary"] and one:
            n = int(r["tool"].split()[-1])
            if n == 1:
                continue
            speed = one["median"] / r["summary"]["median"]
            add("--jobs %d: speed-up over --jobs 1" % n, round(speed, 2), round(0.7 * n, 2), speed >= 0.7 * n)
            procs = get("files", nfiles, "%s x %d processes" % (OSTREL, n))
            if procs:
                reference("%d separate processes: speed-up over --jobs 1" % n,
                          round(one["median"] / procs["median"], 2))
    return out


def chart(rows, path):
    c = pngchart.Chart(1280, 560)
    for k, (kind, xlabel) in enumerate((("container", "members per container"), ("declaration", "goods items"))):
        series = []
        for tool in (OSTREL, SCHEMA, XERCES, PARSE):
            pts = [(r["size"], r["summary"]["median"]) for r in rows
                   if r["case"] == kind and r["tool"] == tool and r["summary"]]
            if pts:
                series.append((tool, COLOURS[tool], pts))
        c.panel(k * 640, 0, 640, 560, "%s: median wall time" % kind, xlabel, "seconds", series, legend=True)
    c.save(path)


# ---- main -----------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.environ.get("OSTREL_BENCH_BUILD", os.path.join(ROOT, "build")))
    ap.add_argument("--no-build", action="store_true", help="use the ostrel-xmlcheck already built")
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", gen_corpus.DEFAULT_ALBUM))
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--timeout", type=float, default=600, help="seconds per run before it is given up")
    ap.add_argument("--budget", type=float, default=60,
                    help="no further repetitions of a case and tool once its runs took this many seconds")
    ap.add_argument("--cases", default="container,declaration,files",
                    help="comma-separated subset of container, declaration, files")
    ap.add_argument("--max-size", type=int, default=None, help="skip cases larger than this")
    ap.add_argument("--tools", default=",".join((OSTREL, PARSE, SCHEMA, XERCES)))
    args = ap.parse_args()

    album = os.path.abspath(args.album)
    checker = os.path.join(os.path.abspath(args.build_dir), "bin", "ostrel-xmlcheck")
    if not args.no_build and OSTREL in args.tools.split(","):
        checker = build(os.path.abspath(args.build_dir))
    tools = args.tools.split(",")
    if OSTREL in tools and not os.access(checker, os.X_OK):
        sys.exit("no %s (build it, or drop --no-build)" % checker)
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("%s is missing: run scripts/bootstrap.sh (Debian package time)" % GNU_TIME)
    if not corpus_complete():
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), "--album", album, "--out", CORPUS],
                       check=True)

    nproc = os.cpu_count() or 1
    jobs_list, n = [], 1
    while n < nproc:
        jobs_list.append(n)
        n *= 2
    jobs_list.append(nproc)
    print("preparing the peers' inputs (outside the timing) ...", file=sys.stderr)
    cases = [c for c in prepare(album, jobs_list) if c.kind in args.cases.split(",")
             and (args.max_size is None or c.size <= args.max_size)]

    plan = []  # (case, tool label, commands, whether they run all at once)
    for case in cases:
        for tool in tools:
            label = tool
            plan.append((case, label, tool_commands(case, tool, album, checker), False))
        if case.kind == "files" and OSTREL in tools:
            for j in case.jobs_list:
                plan.append((case, "%s --jobs %d" % (OSTREL, j), tool_commands(case, OSTREL, album, checker, j),
                             False))
            # What the machine gives to N independent one-job processes on the same files: the
            # ceiling for the --jobs speed-ups.
            for j in case.jobs_list:
                plan.append((case, "%s x %d processes" % (OSTREL, j),
                             tool_commands(case, OSTREL, album, checker, processes=j), True))

    if OSTREL in tools:
        sample = os.path.join(CORPUS, "declaration", "ESADout_CU_goods_10.xml")
        with open(os.path.join(OUT, "ostrel-rows.txt"), "wb") as f:
            subprocess.run([checker, "--schemes", album, sample], stdout=f, stderr=subprocess.STDOUT)
    load_before = os.getloadavg()
    runs = {(c.name, label): [] for c, label, _, _ in plan}
    notes = {}
    t_start = time.time()
    # The tools of a case start in turn from round to round: a run pays for what the run before
    # it left behind (on a virtual machine, memory freed by the previous process comes back
    # slowly), and no tool should always follow the same one.
    groups = []
    for item in plan:
        if groups and groups[-1][0][0] is item[0]:
            groups[-1].append(item)
        else:
            groups.append([item])
    for rep in range(args.reps):
        print("round %d/%d ..." % (rep + 1, args.reps), file=sys.stderr)
        ordered = [g[(rep + i) % len(g)] for g in groups for i in range(len(g))]
        for case, label, commands, parallel in ordered:
            key = (case.name, label)
            if notes.get(key) == "timeout" or sum(r["wall"] for r in runs[key]) >= args.budget:
                continue
            wall, rss, status, err = measure(commands, args.timeout, parallel)
            if status == "timeout":
                notes[key] = "timeout"
                continue
            runs[key].append({"wall": wall, "rss": rss, "status": status})
            if status and key not in notes:
                notes[key] = "exit %d" % status
                print("  %s %s: exit %d: %s" % (case.name, label, status, err.strip()[-300:]), file=sys.stderr)

    rows = []
    for case, label, commands, parallel in plan:
        key = (case.name, label)
        rows.append({"case": case.kind, "size": case.size, "unit": case.unit, "tool": label,
                     "commands": len(commands), "parallel": parallel, "summary": summarise(runs[key]),
                     "runs": runs[key],
                     "note": notes.get(key, "")})
    for r in rows:
        base = {t: x["summary"] for x in rows if x["case"] == r["case"] and x["size"] == r["size"]
                for t in [x["tool"]] if x["summary"]}
        if r["summary"] and base.get(PARSE):
            r["x_parse"] = r["summary"]["median"] / base[PARSE]["median"]
        if r["summary"] and base.get(OSTREL):
            r["x_ostrel"] = r["summary"]["median"] / base[OSTREL]["median"]

    info = machine()
    info["loadavg_before"] = [round(x, 2) for x in load_before]
    info["loadavg_after"] = [round(x, 2) for x in os.getloadavg()]
    print()
    print("machine: %d CPUs, %s, %s memory; %s; Xerces-C samples %s" %
          (info["nproc"], info["cpu"], info["memory"], info["xmllint"], info["xerces-c samples"]))
    print("load average (1, 5, 15 min) before %s, after %s: other work on the machine shows in the spread"
          % (info["loadavg_before"], info["loadavg_after"]))
    print("up to %d repetitions per case and tool (fewer once a case took %g s), tools taking turns; "
          "spread is min-max; peak RSS is the largest of the runs (for several commands, in turn or "
          "together: of any one)"
          % (args.reps, args.budget))
    print()
    print_table(rows)
    if any(r["tool"].startswith(OSTREL) and r["note"] == "exit 1" for r in rows):
        print("exit 1: ostrel-xmlcheck reported error rows (every document validates with xmllint --schema; "
              "see bench/out/ostrel-rows.txt)")
    goals = targets(rows, nproc)
    if goals:
        print()
        print("targets:")
        for g in goals:
            if g.get("reference"):
                print("  [reference] %s: %s" % (g["target"], g["value"]))
            else:
                print("  [%s] %s: %s (limit %s)" % ("met" if g["met"] else "MISSED", g["target"], g["value"],
                                                    g["limit"]))

    os.makedirs(OUT, exist_ok=True)
    result = {"machine": info, "reps": args.reps, "started": time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(t_start)),
              "seconds": round(time.time() - t_start, 1), "checker": checker, "album": album,
              "rows": rows, "targets": goals}
    with open(os.path.join(OUT, "results.json"), "w") as f:
        json.dump(result, f, indent=1)
    chart(rows, os.path.join(OUT, "time_vs_size.png"))
    print()
    print("wrote %s and %s" % (os.path.join(OUT, "results.json"), os.path.join(OUT, "time_vs_size.png")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
