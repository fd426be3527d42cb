"""An object answers only its creator; unknown objects, unknown methods and wrong signatures
get D-Bus errors, and the process goes on serving."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402
from dbus_harness import GLib  # noqa: E402

E = "org.freedesktop.DBus.Error."

with h.Bus() as bus:
    owner = bus.connect()
    other = bus.connect()
    path = owner.create_object()
    owner.set_property(path, "HTMLTemplatesDir", "/templates")

    cases = [
        ("another connection calls a method", other, path, h.VIEWER_IFACE, "CheckResultSummary",
         None, E + "AccessDenied"),
        ("another connection reads a property", other, path, h.PROPS_IFACE, "Get",
         GLib.Variant("(ss)", (h.VIEWER_IFACE, "HTMLTemplatesDir")), E + "AccessDenied"),
        ("another connection releases the object", other, path, h.VIEWER_IFACE, "Release",
         None, E + "AccessDenied"),
        ("an unknown method", owner, path, h.VIEWER_IFACE, "ShowXMLView",
         GLib.Variant("(ssb)", ("", "", False)), E + "UnknownMethod"),
        ("ShowXMLViewer with a wrong signature", owner, path, h.VIEWER_IFACE, "ShowXMLViewer",
         GLib.Variant("(ss)", ("", "")), E + "InvalidArgs"),
        ("a wrong signature", owner, path, h.VIEWER_IFACE, "CheckXMLFile",
         GLib.Variant("(i)", (5,)), E + "InvalidArgs"),
        ("a property of the wrong type", owner, path, h.PROPS_IFACE, "Set",
         GLib.Variant("(ssv)", (h.VIEWER_IFACE, "XSDSchemesDir", GLib.Variant("i", 1))),
         E + "InvalidArgs"),
        ("an unknown object", owner, "/org/ostrel/OstrelXMLViewer/clsXMLViewerSrv/999",
         h.VIEWER_IFACE, "CheckResultSummary", None, E + "UnknownObject"),
        ("the factory with a wrong signature", owner, h.FACTORY_PATH, h.FACTORY_IFACE,
         "CreateObject", GLib.Variant("(s)", ("x",)), E + "UnknownMethod"),
    ]
    for what, client, target, iface, method, args, expected in cases:
        got = client.call_error(target, iface, method, args)
        h.check(got == expected, "%s: %s (got %s)" % (what, expected, got))

    xml = owner.call(path, "org.freedesktop.DBus.Introspectable", "Introspect", None, "(s)")[0]
    h.check('<interface name="org.ostrel.IXMLViewer">' in xml and 'name="bCheckResult"' in xml,
            "the creator can introspect the object")

    h.check(owner.get_property(path, "HTMLTemplatesDir") == "/templates",
            "the creator is still served, and the object kept its state")
    result = owner.viewer(path, "CheckResultSummary", None, "(bsu)")
    h.check(len(result) == 3, "the process goes on serving calls: %r" % (result,))
    owner.release(path)
    h.check(h.wait_until(lambda: owner.name_owner() is None, 5.0),
            "the process ends after its one object is released")
    owner.close()
    other.close()
h.finish()
