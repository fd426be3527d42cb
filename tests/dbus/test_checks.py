"""Checks through the bus: status texts reach the host's handler object, the summary comes back
as text and colour, and two clients' objects keep their own results."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402
from dbus_harness import GLib  # noqa: E402

BLUE, RED = 0xFF0000, 0x0000FF
HANDLER = "/org/example/Host/Events"

schemes, valid, faulty = h.examples()

with h.Bus() as bus:
    a = bus.connect()
    b = bus.connect()
    a.export_events_handler(HANDLER)
    obj_a = a.create_object()
    obj_b = b.create_object()
    for client, path in ((a, obj_a), (b, obj_b)):
        client.set_property(path, "XSDSchemesDir", schemes)
    a.viewer(obj_a, "SetEventsHandler", GLib.Variant("(o)", (HANDLER,)))

    # The status texts of one check: its start, then the empty text at its end.
    result = a.viewer(obj_a, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
    h.check(result == (True, True), "a valid document is loaded and has no errors: %r" % (result,))
    expected = ["Проверка файла " + valid + " ...", ""]
    a.pump(5.0, until=lambda: len(a.statuses) >= 2)
    h.check(a.statuses == expected, "the handler got %r" % (a.statuses,))

    summary = a.viewer(obj_a, "CheckResultSummary", None, "(bsu)")
    h.check(summary == (True, "Ошибок не обнаружено.", BLUE), "summary of a valid check: %r" % (summary,))

    # Interleaved checks of two clients: each object keeps its own engine and work folder.
    result_b = b.viewer(obj_b, "CheckXMLFile", GLib.Variant("(s)", (faulty,)), "(bb)")
    h.check(result_b == (True, False), "the faulty document is loaded and has errors: %r" % (result_b,))
    result = a.viewer(obj_a, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
    h.check(result == (True, True), "a check of the other client in between changes nothing")
    summary_b = b.viewer(obj_b, "CheckResultSummary", None, "(bsu)")
    h.check(summary_b == (False, "Обнаружены ошибки.", RED), "summary of the faulty check: %r" % (summary_b,))
    summary = a.viewer(obj_a, "CheckResultSummary", None, "(bsu)")
    h.check(summary == (True, "Ошибок не обнаружено.", BLUE), "the first client's summary stands")

    # The other client had no handler: none of its texts reached the first client.
    a.pump(0.3)
    h.check(a.statuses == expected * 2, "only the first client's own statuses: %r" % (a.statuses,))

    # "/" stops notifications.
    a.viewer(obj_a, "SetEventsHandler", GLib.Variant("(o)", ("/",)))
    a.viewer(obj_a, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
    a.pump(0.3)
    h.check(len(a.statuses) == 4, "no status texts after the handler was removed")

    # A file that does not load: False, and the check result left True.
    result = a.viewer(obj_a, "CheckXMLFile", GLib.Variant("(s)", (valid + ".absent",)), "(bb)")
    h.check(result == (False, True), "a missing file is not checked: %r" % (result,))

    # ReadXMLFiles: the document tree of the files read.
    ok = a.viewer(obj_a, "ReadXMLFiles", GLib.Variant("(as)", ([],)), "(b)")
    h.check(ok == (False,), "no files give no document tree")

    for client, path in ((a, obj_a), (b, obj_b)):
        client.release(path)
    h.check(h.wait_until(lambda: a.name_owner() is None, 5.0), "the process ends")
    a.close()
    b.close()
h.finish()
