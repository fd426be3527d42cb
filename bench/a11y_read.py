#!/usr/bin/env python3
"""Reading the viewer window through the accessibility interface (AT-SPI), as a screen reader
does, once a big container has been shown: the time of single queries (the application's
windows, the file list, the tree's first rows) and of a walk over the first 2000 objects of the
window. A window whose models expose every row at once makes each query crawl.

    bench/a11y_read.py [--build-dir DIR] [--album DIR] [--members 5000] [--reads 3] [--expand]
                       [--verbose] [--view-mode 0|1|2]

Runs its own X server (Xvfb), window manager (openbox, when installed), session bus and
accessibility bus; ostrel-view opens the container, generated when missing. Each read is a
fresh reader process, so that nothing it cached of an earlier read stays. Prints one line per
read: the seconds of each query, of the walk, and of reading the rows of each tree and list
once (the first 5000).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_corpus  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The reader needs Debian's python3-pyatspi, which the system's interpreter has.
READER_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
CORPUS = os.path.join(HERE, "out", "corpus")
LIMIT = 2000


def walk(accessible, out, depth=0):
    """Counts the objects under an accessible, depth first, up to LIMIT."""
    if depth > 14 or out[0] >= LIMIT:
        return
    out[0] += 1
    try:
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # an object that went away while it was read
        return
    for child in children:
        if child is not None and out[0] < LIMIT:
            walk(child, out, depth + 1)


def find(accessible, role, depth=0):
    """The first object of the role under an accessible, breadth by level, or None."""
    if depth > 10:
        return None
    try:
        if accessible.getRoleName() == role:
            return accessible
        children = [accessible.getChildAtIndex(i)
                    for i in range(min(accessible.childCount, 50))]
    except Exception:
        return None
    for child in children:
        if child is not None:
            found = find(child, role, depth + 1)
            if found is not None:
                return found
    return None


def views(accessible, depth=0):
    """The trees and tables under an accessible."""
    if depth > 8:
        return []
    try:
        if accessible.getRoleName() in ("tree", "tree table", "table"):
            return [accessible]
        children = [accessible.getChildAtIndex(i)
                    for i in range(min(accessible.childCount, 50))]
    except Exception:
        return []
    return [view for child in children if child is not None for view in views(child, depth + 1)]


def press(name):
    """Presses the window's push button of that name through its action, as a reader does."""
    import pyatspi  # reads the session bus of the environment when imported
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != "OstrelXMLViewer":
            continue
        for i in range(application.childCount):
            window = application.getChildAtIndex(i)
            button = pyatspi.findDescendant(
                window, lambda a: a.getRoleName() == "push button" and a.name == name)
            if button is not None:
                start = time.perf_counter()
                button.queryAction().doAction(0)
                return {"pressed": time.perf_counter() - start}
    return {"pressed": None}


def read():
    """One reader's queries, timed; {"ready": False} while the document is not shown."""
    import pyatspi  # reads the session bus of the environment when imported
    times = {}
    start = time.perf_counter()
    application = None
    for candidate in pyatspi.Registry.getDesktop(0):
        if candidate is not None and candidate.name == "OstrelXMLViewer":
            application = candidate
    times["application"] = time.perf_counter() - start
    if application is None:
        return {"ready": False, "times": times}
    windows = [application.getChildAtIndex(i) for i in range(application.childCount)]
    window = next((w for w in windows if w is not None and w.name == "Просмотр на диске"), None)
    if window is None:
        return {"ready": False, "times": times}
    start = time.perf_counter()
    tree = find(window, "tree")
    times["find tree"] = time.perf_counter() - start
    if tree is None or not tree.getState().contains(pyatspi.STATE_SENSITIVE):
        return {"ready": False, "times": times}
    start = time.perf_counter()
    rows = tree.childCount
    first = [tree.getChildAtIndex(i).name for i in range(min(rows, 10))]
    times["tree rows"] = time.perf_counter() - start
    if rows == 0:
        return {"ready": False, "times": times}
    start = time.perf_counter()
    files = find(window, "list")
    times["file list"] = time.perf_counter() - start
    start = time.perf_counter()
    count = [0]
    walk(window, count)
    times["walk"] = time.perf_counter() - start
    # The rows of the tree and of the element list (the first 5000), as a reader that lists
    # them reads them.
    for view in views(window):
        start = time.perf_counter()
        for i in range(min(view.childCount, 5000)):
            view.getChildAtIndex(i).name
        times["rows of %r" % view.name] = time.perf_counter() - start
    # And a single query after all that.
    start = time.perf_counter()
    files = find(window, "list")
    times["file list again"] = time.perf_counter() - start
    return {"ready": True, "times": times, "objects": count[0], "tree children": rows,
            "first": first, "files": files.name if files is not None else None}


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", gen_corpus.DEFAULT_ALBUM))
    ap.add_argument("--members", default="5000")
    ap.add_argument("--reads", type=int, default=3)
    ap.add_argument("--view-mode", type=int, choices=(0, 1, 2),
                    help="the view mode the window opens in (as kept by an earlier run)")
    ap.add_argument("--verbose", action="store_true",
                    help="the queries of the reads made while the document is being shown")
    ap.add_argument("--expand", action="store_true",
                    help="then open all levels of the tree (the toolbar button) and read again")
    args = ap.parse_args()
    view = os.path.join(os.path.abspath(args.build_dir), "bin", "ostrel-view")
    if not os.access(view, os.X_OK) or not shutil.which("Xvfb") or not os.path.exists(LAUNCHER):
        sys.exit("needs %s, Xvfb and %s" % (view, LAUNCHER))
    container = os.path.join(CORPUS, "container", "ED_Container_%s.xml" % args.members)
    if not os.path.exists(container):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), "--album",
                        args.album], check=True)
    scratch = tempfile.mkdtemp(prefix="ostrel-a11y-bench-")
    processes = []

    def start(argv, env, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, **kwargs)
        processes.append(process)
        return process

    try:
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                               "QT_QPA_PLATFORM")}
        env.update(XDG_RUNTIME_DIR=scratch, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   HOME=scratch)
        read_end, write_end = os.pipe()
        start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp"], env, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            env["DISPLAY"] = ":" + pipe.readline().strip()
        if shutil.which("openbox"):
            start(["openbox"], env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The desktop's session bus: one that cannot start the component, so that ostrel-view
        # starts it on its private bus, the accessibility bus staying on this one.
        services = os.path.join(scratch, "services")
        os.mkdir(services)
        config = os.path.join(scratch, "session.conf")
        with open(os.path.join(os.path.abspath(args.build_dir), "dbus", "session.conf")) as template:
            text = template.read()
        start_tag, end_tag = "<servicedir>", "</servicedir>"
        begin = text.index(start_tag) + len(start_tag)
        with open(config, "w") as out:
            out.write(text[:begin] + services + text[text.index(end_tag):])
        bus = start(["dbus-daemon", "--config-file=" + config, "--print-address", "--nofork"],
                    env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        start([LAUNCHER, "--launch-immediately"], env, stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        if args.view_mode is not None:
            # The viewer's setting of the view mode, as a person who chose it left it.
            os.makedirs(os.path.join(scratch, "config", "Ostrel"))
            with open(os.path.join(scratch, "config", "Ostrel", "registry.json"), "w") as out:
                json.dump({"version": 1, "keys": {
                    "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\XMLViewForm": {
                        "ViewMode": {"kind": "number", "number": args.view_mode}}}}, out)
        view_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        shown_at = time.perf_counter()
        start([view, "--schemes", os.path.abspath(args.album), container], view_env,
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def one_read():
            done = subprocess.run([READER_PYTHON, __file__, "--read"], env=env,
                                  capture_output=True, timeout=900)
            try:
                return json.loads(done.stdout or b"null") or {"ready": False}
            except ValueError:
                return {"ready": False}

        while True:
            result = one_read()
            if result.get("ready"):
                break
            if args.verbose and result.get("times"):
                print("%6.1f s, not shown yet: %s" % (time.perf_counter() - shown_at, ", ".join(
                    "%s %.3f s" % item for item in result["times"].items())), flush=True)
            if time.perf_counter() - shown_at > 600:
                sys.exit("the document was not shown within 10 minutes")
            time.sleep(1)
        print("container of %s members shown; %d objects walked, %d rows at the tree's top"
              % (args.members, result["objects"], result["tree children"]))
        for n in range(args.reads):
            result = result if n == 0 else one_read()
            print("read %d: %s" % (n + 1, ", ".join(
                "%s %.3f s" % (name, seconds) for name, seconds in result["times"].items())))
        if args.expand:
            done = subprocess.run([READER_PYTHON, __file__, "--press", "Открыть все уровни"],
                                  env=env, capture_output=True, timeout=900)
            print("pressed \"Открыть все уровни\": %s" % done.stdout.decode().strip())
            result = one_read()
            while not result.get("ready"):
                time.sleep(1)
                result = one_read()
            print("read after opening all levels: %s; %d rows at the tree's top" % (", ".join(
                "%s %.3f s" % (name, seconds) for name, seconds in result["times"].items()),
                result["tree children"]))
            # Closing them again drops every row object the reads made.
            done = subprocess.run([READER_PYTHON, __file__, "--press", "Закрыть все уровни"],
                                  env=env, capture_output=True, timeout=900)
            start = time.perf_counter()
            result = one_read()
            while not result.get("ready"):
                time.sleep(1)
                result = one_read()
            print("read after closing all levels (%.1f s after the press): %s" % (
                time.perf_counter() - start, ", ".join(
                    "%s %.3f s" % (name, seconds) for name, seconds in result["times"].items())))
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(scratch, True)


if __name__ == "__main__":
    if sys.argv[1:] == ["--read"]:
        print(json.dumps(read()))
        sys.exit(0)
    if sys.argv[1:2] == ["--press"]:
        print(json.dumps(press(sys.argv[2])))
        sys.exit(0)
    main()
