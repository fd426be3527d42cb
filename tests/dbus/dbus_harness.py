"""A private session bus for the component's tests, and a small GDBus client.

Every wait is bounded; the bus and the component are killed when the harness closes.
"""
import atexit
import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.ostrel.OstrelXMLViewer"
FACTORY_PATH = "/org/ostrel/OstrelXMLViewer"
FACTORY_IFACE = "org.ostrel.OstrelXMLViewer.Factory"
VIEWER_IFACE = "org.ostrel.IXMLViewer"
EVENTS_IFACE = "org.ostrel.IXMLViewerEvents"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
CALL_TIMEOUT_MS = 20000

BINARY_DIR = os.path.abspath(os.environ.get("OSTREL_BINARY_DIR") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.path.abspath(os.environ.get("OSTREL_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", ".."))
COMPONENT = os.path.join(BINARY_DIR, "bin", "OstrelXMLViewer")
SESSION_CONF = os.path.join(BINARY_DIR, "dbus", "session.conf")

EVENTS_XML = """
<node>
  <interface name="org.ostrel.IXMLViewerEvents">
    <method name="OnStatusChanged"><arg name="sStatus" type="s" direction="in"/></method>
  </interface>
</node>
"""

failures = []
passes = []


def check(condition, what):
    """Records a failed assertion with its description and goes on."""
    if condition:
        passes.append(what)
        print("ok:", what)
    else:
        print("FAILED:", what)
        failures.append(what)
    return condition


def finish():
    """Prints the closing line and exits with the outcome."""
    print("%d passed, %d failed" % (len(passes), len(failures)))
    sys.exit(1 if failures else 0)


def wait_until(predicate, timeout=5.0, step=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(step)


def clean_environment():
    """The environment of a process without a display and outside any other bus."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_STARTER_BUS_TYPE", "DBUS_STARTER_ADDRESS",
                 "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    if not env.get("XDG_RUNTIME_DIR"):
        env["XDG_RUNTIME_DIR"] = _runtime_dir()
    return env


_RUNTIME_DIR = []


def _runtime_dir():
    """A private runtime folder for the processes of one test script."""
    if not _RUNTIME_DIR:
        _RUNTIME_DIR.append(tempfile.mkdtemp(prefix="ostrel-dbus-run-"))
        atexit.register(shutil.rmtree, _RUNTIME_DIR[0], True)
    return _RUNTIME_DIR[0]


class Bus:
    """A dbus-daemon of the build tree's session configuration. The processes it starts get
    its environment, with the names in extra_env set (None: removed); with stderr, a file,
    their standard error goes there."""

    def __init__(self, extra_env=None, stderr=None):
        self.components = set()
        env = clean_environment()
        for name, value in (extra_env or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + SESSION_CONF, "--print-address", "--nofork"],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=stderr, env=env)
        ready, _, _ = select.select([self.daemon.stdout], [], [], 10)
        if not ready:
            self.close()
            raise RuntimeError("dbus-daemon gave no address")
        self.address = self.daemon.stdout.readline().decode().strip()
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon gave no address")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def environment(self):
        env = clean_environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        return env

    def connect(self):
        return Client(self)

    def close(self):
        for pid in list(self.components):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.daemon.poll() is None:
            self.daemon.kill()
        self.daemon.wait(timeout=10)
        self.daemon.stdout.close()


def config_without_component(folder):
    """A session bus configuration like the build tree's whose service folder (created in folder)
    is empty: a bus that cannot start the component. Returns the configuration's path."""
    services = os.path.join(folder, "services")
    os.mkdir(services)
    config = os.path.join(folder, "session.conf")
    with open(SESSION_CONF) as template, open(config, "w") as out:
        out.write(template.read().replace(os.path.join(BINARY_DIR, "dbus", "services"), services))
    return config


def remote_error(error):
    """The D-Bus error name of a GLib error from a call."""
    name = Gio.DBusError.get_remote_error(error)
    return name or str(error)


class Client:
    """One connection to the bus, as a host has."""

    def __init__(self, bus):
        self.bus = bus
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.conn = Gio.DBusConnection.new_for_address_sync(bus.address, flags, None, None)
        self.statuses = []
        self._registrations = []
        # Each object is addressed at the unique name of the process that created it.
        self.owners = {}

    def close(self):
        for reg in self._registrations:
            self.conn.unregister_object(reg)
        self.conn.close_sync(None)

    def call(self, path, iface, method, args=None, reply=None, dest=BUS_NAME):
        result = self.conn.call_sync(dest, path, iface, method, args,
                                     GLib.VariantType.new(reply) if reply else None,
                                     Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def call_error(self, path, iface, method, args=None, dest=None):
        """The D-Bus error name the call ends with, or None when it succeeds."""
        try:
            self.call(path, iface, method, args, dest=dest or self.owner_of(path))
        except GLib.Error as error:
            return remote_error(error)
        return None

    def owner_of(self, path):
        return self.owners.get(path, BUS_NAME)

    def create_object(self):
        """CreateObject at the bus name; the object's path, its process kept as its address."""
        call = Gio.DBusMessage.new_method_call(BUS_NAME, FACTORY_PATH, FACTORY_IFACE,
                                               "CreateObject")
        reply, _ = self.conn.send_message_with_reply_sync(
            call, Gio.DBusSendMessageFlags.NONE, CALL_TIMEOUT_MS, None)
        if reply.get_message_type() == Gio.DBusMessageType.ERROR:
            reply.to_gerror()  # raises GLib.Error
        path = reply.get_body().unpack()[0]
        self.owners[path] = reply.get_sender()
        self.component_pid(reply.get_sender())  # known to the bus harness, which kills it
        return path

    def viewer(self, path, method, args=None, reply=None):
        return self.call(path, VIEWER_IFACE, method, args, reply, dest=self.owner_of(path))

    def viewer_async(self, path, method, args, on_done):
        """Calls with no timeout and hands (result or None, error name or None) to on_done."""
        def done(conn, result):
            try:
                on_done(conn.call_finish(result).unpack(), None)
            except GLib.Error as error:
                on_done(None, remote_error(error))

        self.conn.call(self.owner_of(path), path, VIEWER_IFACE, method, args, None,
                       Gio.DBusCallFlags.NONE, GLib.MAXINT, None, done)

    def get_property(self, path, name):
        return self.call(path, PROPS_IFACE, "Get", GLib.Variant("(ss)", (VIEWER_IFACE, name)),
                         "(v)", dest=self.owner_of(path))[0]

    def set_property(self, path, name, value):
        self.call(path, PROPS_IFACE, "Set",
                  GLib.Variant("(ssv)", (VIEWER_IFACE, name, GLib.Variant("s", value))),
                  dest=self.owner_of(path))

    def release(self, path):
        self.viewer(path, "Release")

    def name_owner(self):
        try:
            return self.call("/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                             GLib.Variant("(s)", (BUS_NAME,)), "(s)",
                             dest="org.freedesktop.DBus")[0]
        except GLib.Error:
            return None

    def component_pid(self, name=BUS_NAME):
        pid = self.call("/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)",
                        dest="org.freedesktop.DBus")[0]
        self.bus.components.add(pid)
        return pid

    def export_events_handler(self, path):
        """Exports an org.ostrel.IXMLViewerEvents object that records the status texts."""
        info = Gio.DBusNodeInfo.new_for_xml(EVENTS_XML).interfaces[0]

        def on_call(conn, sender, object_path, iface, method, params, invocation):
            self.statuses.append(params.unpack()[0])
            invocation.return_value(None)

        self._registrations.append(self.conn.register_object(path, info, on_call, None, None))

    def pump(self, timeout=0.0, until=None):
        """Runs the main context for incoming calls, up to timeout or until until() holds."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + timeout
        while True:
            while context.pending():
                context.iteration(False)
            if until is not None and until():
                return True
            if time.monotonic() >= deadline:
                return until() if until is not None else True
            time.sleep(0.01)


def process_gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        return False
    # A zombie has ended too.
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(") ", 1)[1].startswith("Z")
    except OSError:
        return True


def examples():
    """The example schemes folder and a valid and a faulty document."""
    base = os.path.join(SOURCE_DIR, "examples")
    return (os.path.join(base, "schemes"),
            os.path.join(base, "documents", "ExampleDeclaration_valid.xml"),
            os.path.join(base, "documents", "ExampleDeclaration_errors.xml"))
