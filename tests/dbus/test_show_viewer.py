"""ShowXMLViewer where nobody can see a window: no display named, a display with no server, an
X server that accepts the connection and never answers. The call answers at once with True and
sInitialDir unchanged, the component writes one line to standard error and goes on serving."""
import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402
from dbus_harness import GLib  # noqa: E402

NO_DISPLAY = ("OstrelXMLViewer: ShowXMLViewer: no display can be reached; "
              "the viewer window is not shown")


CLAIMED = []


def free_display_number():
    """An X display number that no server of this machine listens on, claimed with its lock file
    (as X servers claim theirs) so that no server or other test takes it meanwhile."""
    for number in range(90, 200):
        lock = "/tmp/.X%d-lock" % number
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        CLAIMED.append(lock)
        return number
    raise RuntimeError("no free display number")


def release_display_numbers():
    for lock in CLAIMED:
        try:
            os.unlink(lock)
        except OSError:
            pass


def silent_x_server():
    """A socket where an X server of a free display number would listen, never answering."""
    while True:
        number = free_display_number()
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind("\0/tmp/.X11-unix/X%d" % number)  # the abstract name X clients try first
        except OSError:  # taken by a listener without a lock file
            listener.close()
            continue
        listener.listen(4)
        return listener, ":%d" % number


def headless_answer(what, extra_env):
    with tempfile.TemporaryFile(mode="w+") as stderr:
        with h.Bus(extra_env, stderr) as bus:
            client = bus.connect()
            path = client.create_object()
            for folder in ("/no/such/folder", "relative/Folder"):
                result = client.viewer(path, "ShowXMLViewer",
                                       GLib.Variant("(ssb)", (folder, "", True)), "(bs)")
                h.check(result == (True, folder),
                        "%s: True and the folder unchanged: %r" % (what, result))
            summary = client.viewer(path, "CheckResultSummary", None, "(bsu)")
            h.check(len(summary) == 3, "%s: the object goes on serving" % what)
            client.release(path)
            h.check(h.wait_until(lambda: client.name_owner() is None, 5.0),
                    "%s: the process ends after the release" % what)
            client.close()
        stderr.seek(0)
        lines = stderr.read().splitlines()
        ours = [line for line in lines if "ShowXMLViewer" in line]
        h.check(ours == [NO_DISPLAY, NO_DISPLAY],
                "%s: one line on standard error per call: %r" % (what, ours or lines[-6:]))


listener = None
try:
    listener, silent = silent_x_server()
    cases = [
        ("no display named", {"DISPLAY": None, "WAYLAND_DISPLAY": None}),
        ("a display without a server", {"DISPLAY": ":%d" % free_display_number()}),
        ("a Wayland display without a compositor",
         {"WAYLAND_DISPLAY": "ostrel-no-such-wayland"}),
        ("an X server that never answers", {"DISPLAY": silent}),
    ]
    for what, extra_env in cases:
        headless_answer(what, extra_env)
finally:
    if listener:
        listener.close()
    release_display_numbers()
h.finish()
