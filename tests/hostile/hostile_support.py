"""Runs of the command-line checker under hostile input, each bounded in time and memory, with
the user's files and the temporary folder watched.

A run gets a fresh TMPDIR; afterwards that folder may hold only the private work area, with no
file in it, and the input folder and the schema folder must be byte for byte as before.
"""
import hashlib
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

BINARY_DIR = os.environ.get("OSTREL_BINARY_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "build")
SOURCE_DIR = os.environ.get("OSTREL_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
XMLCHECK = os.path.join(BINARY_DIR, "bin", "ostrel-xmlcheck")
SANITIZED = os.environ.get("OSTREL_SANITIZED") == "1"
MEMORY_LIMIT = 2 << 30          # address space of a run
RUN_TIMEOUT = 300 if SANITIZED else 150  # generous: test machines may have two cores and a full load

failures = []
passes = []
skips = []


def check(condition, what):
    """Records an assertion with its description and goes on."""
    if condition:
        passes.append(what)
    else:
        print("FAILED:", what)
        failures.append(what)
    return condition


def skip(what, why):
    print("SKIPPED: %s: %s" % (what, why))
    skips.append(what)


def finish():
    print("%d passed, %d failed, %d skipped" % (len(passes), len(failures), len(skips)))
    sys.exit(1 if failures else 0)


def tree_digest(root):
    """Every entry under root with its kind, mode and content digest."""
    entries = {}
    if not os.path.lexists(root):
        return entries
    if not os.path.isdir(root) or os.path.islink(root):
        return {"": file_digest(root)}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            entries[os.path.relpath(path, root)] = file_digest(path)
    return entries


def file_digest(path):
    st = os.lstat(path)
    if os.path.islink(path):
        return ("link", os.readlink(path))
    if os.path.isdir(path):
        return ("dir", st.st_mode)
    try:
        with open(path, "rb") as f:
            return ("file", st.st_mode, hashlib.sha256(f.read()).hexdigest())
    except OSError as e:
        return ("unreadable", st.st_mode, st.st_size, e.errno)


def files_under(root):
    """The files and links (not folders) under root."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in files:
            found.append(os.path.join(folder, name))
        for name in dirs:
            if os.path.islink(os.path.join(folder, name)):
                found.append(os.path.join(folder, name))
    return found


def limit_child(user=None):
    if user is not None:
        os.setgroups([])
        os.setgid(user)
        os.setuid(user)
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Outcome:
    def __init__(self, status, out, err, timed_out, seconds=0.0):
        self.seconds = seconds
        self.status = status
        self.out = out
        self.err = err
        self.timed_out = timed_out

    def __repr__(self):
        return "status=%r timed_out=%r out=%r err=%r" % (self.status, self.timed_out, self.out[:600],
                                                       self.err[:600])


def run_xmlcheck(args, tmpdir, extra_env=None, timeout=RUN_TIMEOUT, user=None, checker=XMLCHECK):
    """Runs the checker (the build tree's unless told) with TMPDIR at tmpdir, as user (a uid)
    when given."""
    env = dict(os.environ)
    env["TMPDIR"] = tmpdir
    env.pop("OSTREL_SCHEMES_DIR", None)
    if SANITIZED:
        env["ASAN_OPTIONS"] = "detect_leaks=1:hard_rss_limit_mb=2048:allocator_may_return_null=1"
    if extra_env:
        env.update(extra_env)
    started = time.monotonic()
    try:
        p = subprocess.run([checker] + args, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout, preexec_fn=lambda: limit_child(user))
        return Outcome(p.returncode, p.stdout.decode("utf-8", "replace"),
                       p.stderr.decode("utf-8", "replace"), False, time.monotonic() - started)
    except subprocess.TimeoutExpired as e:
        return Outcome(None, (e.stdout or b"").decode("utf-8", "replace"),
                       (e.stderr or b"").decode("utf-8", "replace"), True, time.monotonic() - started)


class Listener:
    """A loopback TCP socket that records whether anything connected to it."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.setblocking(False)
        self.port = self.sock.getsockname()[1]

    def connected(self):
        try:
            conn, _ = self.sock.accept()
            conn.close()
            return True
        except BlockingIOError:
            return False

    def close(self):
        self.sock.close()


def private_area_only(tmpdir):
    """True when the TMPDIR of a run holds nothing but the private work area, with no file in it."""
    return private_area_only_for(tmpdir, os.geteuid())


def private_area_only_for(tmpdir, uid):
    names = os.listdir(tmpdir)
    if any(name != "ostrel-%d" % uid for name in names):
        return False
    return not files_under(tmpdir)


def copy_of_checker(folder):
    """A copy of the checker in folder, for a run as another user: the build tree may lie in a
    folder that only its owner can enter (a clone under /root)."""
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(XMLCHECK))
    shutil.copy2(XMLCHECK, copy)
    os.chmod(copy, 0o755)
    return copy


def make_root(prefix):
    base = os.environ.get("OSTREL_TEST_TMP") or tempfile.gettempdir()
    return tempfile.mkdtemp(prefix=prefix, dir=base)
