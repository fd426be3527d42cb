"""Objects live until released or until their client leaves; the process ends ~100 ms after
the last one, and not before."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402

CLIENT_THAT_LEAVES = r"""
import sys
sys.path.insert(0, %r)
import dbus_harness as h
bus_address = sys.argv[1]
class FakeBus: address = bus_address; components = set()
client = h.Client(FakeBus())
print(client.create_object(), client.create_object(), flush=True)
# exits without Release: closing the connection must release both objects
"""


def two_objects_released_one_by_one(bus):
    client = bus.connect()
    first = client.create_object()
    second = client.create_object()
    h.check(first != second and first.startswith("/org/ostrel/OstrelXMLViewer/clsXMLViewerSrv/"),
            "two objects from one client have their own paths: %s %s" % (first, second))
    owner = client.name_owner()
    pid = client.component_pid()
    h.check(owner is not None, "the component was started by activation")

    client.release(first)
    h.check(client.call_error(first, h.VIEWER_IFACE, "CheckResultSummary")
            == "org.freedesktop.DBus.Error.UnknownObject", "a released object is unknown")
    client.set_property(second, "XSDSchemesDir", "/some/where")
    h.check(client.get_property(second, "XSDSchemesDir") == "/some/where",
            "after one release the other object still serves")
    h.check(client.name_owner() == owner and not h.process_gone(pid),
            "after one release the process still owns the name")

    # The clock starts before the last Release is sent, so the component's 100 ms cannot have
    # begun earlier; the bound above is only there so that a process that never ends fails.
    started = time.monotonic()
    client.release(second)
    h.check(h.wait_until(lambda: client.name_owner() is None, 10.0),
            "after the last release the name goes")
    name_gone = time.monotonic() - started
    h.check(h.wait_until(lambda: h.process_gone(pid), 10.0), "and the process ends")
    process_gone = time.monotonic() - started
    h.check(name_gone >= 0.1 and process_gone >= 0.1,
            "the name and the process go not before 100 ms after the last release (%.3f s, %.3f s)"
            % (name_gone, process_gone))
    client.close()


def objects_go_with_their_client(bus):
    observer = bus.connect()
    leaver = subprocess.run(
        ["/usr/bin/python3", "-c", CLIENT_THAT_LEAVES % os.path.dirname(os.path.abspath(__file__)),
         bus.address], capture_output=True, text=True, timeout=30, env=bus.environment())
    paths = leaver.stdout.split()
    h.check(leaver.returncode == 0 and len(paths) == 2,
            "a second client created two objects and left: %r %s" % (paths, leaver.stderr[-500:]))
    h.check(h.wait_until(lambda: observer.name_owner() is None, 10.0),
            "the objects of a client that left are released and the process ends")
    observer.close()


def quick_cycles_never_fail(bus, cycles=200):
    """A host that creates, uses and releases one object after another, as fast as it can,
    meets a process that is ending again and again; none of its calls may fail."""
    client = bus.connect()
    failures = []
    processes = set()
    for cycle in range(cycles):
        try:
            path = client.create_object()
            processes.add(client.owner_of(path))
            client.set_property(path, "XSDSchemesDir", "/cycle/%d" % cycle)
            if client.get_property(path, "XSDSchemesDir") != "/cycle/%d" % cycle:
                failures.append((cycle, "the object lost its folder"))
            client.release(path)
        except h.GLib.Error as error:
            failures.append((cycle, h.remote_error(error)))
    h.check(not failures, "%d quick create/release cycles over %d processes, none failing: %r"
            % (cycles, len(processes), failures[:5]))
    h.check(h.wait_until(lambda: client.name_owner() is None, 5.0),
            "after the last cycle the process ends")
    client.close()


def component_ends_with_its_bus():
    with h.Bus() as bus:
        client = bus.connect()
        client.create_object()
        pid = client.component_pid()
        bus.daemon.kill()
        bus.daemon.wait(timeout=10)
        h.check(h.wait_until(lambda: h.process_gone(pid), 10.0),
                "a component whose bus went away ends")


with h.Bus() as bus:
    two_objects_released_one_by_one(bus)
    objects_go_with_their_client(bus)
    quick_cycles_never_fail(bus)
component_ends_with_its_bus()
h.finish()
