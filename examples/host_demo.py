#!/usr/bin/python3
"""A host of the component, as an application would drive it over D-Bus.

Starts a private session bus from the build tree's configuration, has the bus start the
component on the first call, sets the schema folder, hands over an events handler, checks
each document given and prints what the component answered: the status texts it sent, the
check result, the summary and its colour. Run with Debian's python3 (python3-gi).

    examples/host_demo.py BUILD_DIR SCHEMES_DIR FILE...
"""
import os
import select
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.ostrel.OstrelXMLViewer"
FACTORY = ("/org/ostrel/OstrelXMLViewer", "org.ostrel.OstrelXMLViewer.Factory")
VIEWER = "org.ostrel.IXMLViewer"
HANDLER_PATH = "/org/example/Host/Events"
EVENTS_XML = """<node><interface name="org.ostrel.IXMLViewerEvents">
  <method name="OnStatusChanged"><arg name="sStatus" type="s" direction="in"/></method>
</interface></node>"""


def start_bus(build_dir):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_BUS_TYPE")}
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="ostrel-host-demo-"))
    daemon = subprocess.Popen(
        ["dbus-daemon", "--config-file=" + os.path.join(build_dir, "dbus", "session.conf"),
         "--print-address", "--nofork"], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, env=env)
    ready, _, _ = select.select([daemon.stdout], [], [], 10)
    address = daemon.stdout.readline().decode().strip() if ready else ""
    if not address:
        daemon.kill()
        sys.exit("dbus-daemon did not start")
    return daemon, address


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    build_dir, schemes, files = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    daemon, address = start_bus(build_dir)
    try:
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        conn = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        statuses = []

        def on_status(conn_, sender, path, iface, method, params, invocation):
            statuses.append(params.unpack()[0])
            invocation.return_value(None)

        conn.register_object(HANDLER_PATH, Gio.DBusNodeInfo.new_for_xml(EVENTS_XML).interfaces[0],
                             on_status, None, None)

        # The object lives in the process that answered CreateObject: it is addressed at that
        # process's unique name (a process that is ending gives the bus name up first).
        owner = [BUS_NAME]

        def call(path, iface, method, args=None, reply=None):
            result = conn.call_sync(owner[0], path, iface, method, args,
                                    GLib.VariantType.new(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 60000, None)
            return result.unpack() if result is not None else None

        create = Gio.DBusMessage.new_method_call(BUS_NAME, *FACTORY, "CreateObject")
        answer, _ = conn.send_message_with_reply_sync(create, Gio.DBusSendMessageFlags.NONE,
                                                      60000, None)
        if answer.get_message_type() == Gio.DBusMessageType.ERROR:
            answer.to_gerror()
        obj, owner[0] = answer.get_body().unpack()[0], answer.get_sender()
        print("CreateObject ->", obj)
        call(obj, "org.freedesktop.DBus.Properties", "Set",
             GLib.Variant("(ssv)", (VIEWER, "XSDSchemesDir", GLib.Variant("s", schemes))))
        call(obj, VIEWER, "SetEventsHandler", GLib.Variant("(o)", (HANDLER_PATH,)))
        context = GLib.MainContext.default()
        for name in files:
            path = os.path.abspath(name)
            del statuses[:]
            loaded, check_result = call(obj, VIEWER, "CheckXMLFile", GLib.Variant("(s)", (path,)), "(bb)")
            ok, summary, colour = call(obj, VIEWER, "CheckResultSummary", None, "(bsu)")
            while context.pending():
                context.iteration(False)
            print()
            print("CheckXMLFile(%s) -> %s, bCheckResult %s" % (name, loaded, check_result))
            for status in statuses:
                print("  OnStatusChanged(%r)" % status)
            print("CheckResultSummary -> %s, %r, colour 0x%06X" % (ok, summary, colour))
        call(obj, VIEWER, "Release")
        print()
        print("Release: the component ends about 100 ms after its last object.")
    finally:
        daemon.kill()
        daemon.wait(timeout=10)


if __name__ == "__main__":
    main()
