"""A screen reader reads the viewer window: on an X server of its own (Xvfb), with the desktop's
accessibility bus on a session bus that cannot start the component, ostrel-view opens the window
through its private bus, and the window's controls are read through AT-SPI with what a user
sees in them: the document tree with the schema's names, the element list, the file list."""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402

VIEW = os.path.join(h.BINARY_DIR, "bin", "ostrel-view")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

if not (shutil.which("Xvfb") and os.path.exists(LAUNCHER)):
    print("Xvfb or the accessibility bus launcher is missing")
    sys.exit(1)

processes = []


def start(args, env, **kwargs):
    process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, **kwargs)
    processes.append(process)
    return process


def stop_all():
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=10)
    shutil.rmtree(scratch, True)


def xvfb_display():
    """An X server of this test, its display number told through a pipe when it is ready."""
    read_end, write_end = os.pipe()
    # Without -noreset the server resets whenever its last client goes, and drops a client
    # that is connecting at that moment: the display probes of the processes come and go.
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", "-noreset"], h.clean_environment(), pass_fds=(write_end,),
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    return ":" + number if number else None


def x_server_answers(display):
    """Whether the X server of a display completes a client's connection setup."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(5)
            connection.connect("/tmp/.X11-unix/X" + display.lstrip(":"))
            # Little-endian, protocol 11.0, no authorization.
            connection.sendall(b"l\0\x0b\0\0\0\0\0\0\0\0\0")
            return connection.recv(1) == b"\x01"
    except OSError:
        return False


def desktop_bus(env):
    """The desktop's session bus: the build tree's configuration without the component."""
    config = h.config_without_component(scratch)
    daemon = start(["dbus-daemon", "--config-file=" + config, "--print-address", "--nofork"],
                   env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return daemon.stdout.readline().decode().strip()


def read_tree(accessible, depth=0, out=None):
    """(role, name) of an accessible and of everything under it."""
    out = [] if out is None else out
    if depth > 14 or len(out) > 2000:
        return out
    try:
        out.append((accessible.getRoleName(), accessible.name))
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # an object that went away while it was read
        return out
    for child in children:
        if child is not None:
            read_tree(child, depth + 1, out)
    return out


def viewer_read():
    """What the screen reader reads of the component's window once it shows the document, and
    the names of the applications it sees."""
    import pyatspi  # reads the session bus of the environment when imported
    names, seen = [], None
    for application in pyatspi.Registry.getDesktop(0):
        if application is None:
            continue
        names.append(application.name)
        if application.name == "OstrelXMLViewer":
            tree = read_tree(application)
            if ("table cell", "Декларация на товары (пример)") in tree:
                seen = tree
    return {"applications": names, "seen": seen}


if sys.argv[1:] == ["--read"]:
    # A reader of its own each time, so that nothing it cached of an earlier look stays.
    print(json.dumps(viewer_read()))
    sys.exit(0)


schemes, valid, _ = h.examples()
scratch = tempfile.mkdtemp(prefix="ostrel-a11y-")
runtime = os.path.join(scratch, "run")
os.mkdir(runtime, 0o700)


def read_once(env):
    try:
        done = subprocess.run([sys.executable, __file__, "--read"], env=env, capture_output=True,
                              timeout=30, stdin=subprocess.DEVNULL)
        return json.loads(done.stdout or b"null") or {}
    except (subprocess.TimeoutExpired, ValueError):
        return {}


try:
    env = h.clean_environment()
    env["XDG_RUNTIME_DIR"] = runtime
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    env["HOME"] = scratch
    display = xvfb_display()
    if not h.check(display is not None, "the X server of the test started"):
        h.finish()
    print("display", display)
    h.check(h.wait_until(lambda: x_server_answers(display), timeout=30.0, step=0.1),
            "the X server of the test answers")
    env["DISPLAY"] = display
    env["DBUS_SESSION_BUS_ADDRESS"] = desktop_bus(env)
    start([LAUNCHER, "--launch-immediately"], env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    view_env = dict(env)
    view_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    # As a user starts it: the component itself knows what the browser engine needs (as root,
    # no sandbox).
    view_env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
    view = start([VIEW, "--schemes", schemes, valid], view_env, stdout=subprocess.PIPE,
                 stderr=subprocess.PIPE, cwd=h.SOURCE_DIR)

    reader_env = dict(os.environ)
    reader_env.update({name: env[name] for name in
                       ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")})
    last = {}

    def window_read():
        last.clear()
        last.update(read_once(reader_env))
        return last.get("seen") or view.poll() is not None

    # Until the window is read, or ostrel-view has its answer without one.
    h.wait_until(window_read, timeout=90.0, step=0.5)
    seen = [tuple(item) for item in last.get("seen") or []] or None
    if not h.check(seen is not None, "the viewer window is read, with the document in its tree"):
        print("applications read: %r" % last.get("applications"))
        view.terminate()
        out, err = view.communicate(timeout=30)
        print("ostrel-view: status %r\n%s%s" % (view.returncode, out.decode(), err.decode()))
    seen = seen or []
    for role, name in [
            ("tree", "Дерево документа"),
            ("tree", "Элементы выбранного узла"),
            ("table column header", "Значение"),
            ("table cell", "0F8E2C41-6B7A-4D1E-9C35-2A7B8E9D0F11"),
            ("list", "XML-файлы каталога"),
            ("list item", "ExampleDeclaration_valid.xml"),
            ("push button", "Открыть все уровни"),
            ("radio button", "редактируемый список"),
            ("text", "Каталог"),
    ]:
        h.check((role, name) in seen, "read: %s %r" % (role, name))
    h.check(view.poll() is None, "ostrel-view waits while the window is open")
    # Without its client the private bus ends, and with it the component.
    view.send_signal(signal.SIGTERM)
    h.check(view.wait(timeout=30) is not None, "ostrel-view ends")
finally:
    stop_all()
h.finish()
