"""Start-up rules of the component process: started by hand it says so and ends; started while
another copy runs it says that and ends, whichever way it was started."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402

STANDALONE = "OstrelXMLViewer не предназначен для запуска в автономном режиме."
RUNNING = "OstrelXMLViewer уже запущен        ."


def run_component(env):
    try:
        done = subprocess.run([h.COMPONENT], env=env, capture_output=True, text=True, timeout=30,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, "did not end"
    return done.returncode, done.stderr


def expect(what, env, message):
    rc, stderr = run_component(env)
    h.check(rc not in (None, 0) and message in stderr,
            "%s: ends with %r and a non-zero status (status %s, stderr %r)"
            % (what, message, rc, stderr[-300:]))


with h.Bus() as bus:
    watcher = bus.connect()

    expect("started by hand", bus.environment(), STANDALONE)
    no_bus = bus.environment()
    no_bus["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/ostrel-no-bus"
    no_bus["DBUS_STARTER_BUS_TYPE"] = "session"
    expect("no session bus at all", no_bus, STANDALONE)
    h.check(watcher.name_owner() is None, "a refused start leaves the name free")

    path = watcher.create_object()
    owner = watcher.name_owner()
    h.check(owner is not None, "the component runs for a client")
    as_if_by_bus = bus.environment()
    as_if_by_bus["DBUS_STARTER_BUS_TYPE"] = "session"
    as_if_by_bus["DBUS_STARTER_ADDRESS"] = bus.address
    expect("second copy started as by the bus", as_if_by_bus, RUNNING)
    expect("second copy started by hand", bus.environment(), RUNNING)
    h.check(watcher.name_owner() == owner, "the running copy keeps the name")
    h.check(watcher.get_property(path, "XSDSchemesDir") == "", "and goes on serving")

    watcher.release(path)
    h.check(h.wait_until(lambda: watcher.name_owner() is None, 5.0), "the process ends")
    watcher.close()
h.finish()
