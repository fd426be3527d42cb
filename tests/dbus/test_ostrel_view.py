"""ostrel-view opens the viewer as a host would: through the session bus when it has the
component, through a private bus of its own when there is none; it prints the folder last
shown. Without a display the component answers at once, which lets the whole path run here."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402

VIEW = os.path.join(h.BINARY_DIR, "bin", "ostrel-view")
NO_DISPLAY = ("OstrelXMLViewer: ShowXMLViewer: no display can be reached; "
              "the viewer window is not shown")

schemes, valid, _ = h.examples()
documents = os.path.dirname(valid)


def run_view(args, env):
    return subprocess.run([VIEW] + args, env=env, capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL, cwd=h.SOURCE_DIR)


# No session bus: a private one, whose component writes to ostrel-view's standard error.
for what, args, shown in [
        ("a file", ["--schemes", schemes, valid], documents + "/"),
        ("a folder given relative", ["--templates", "examples", "examples/documents"],
         documents + "/"),
        ("nothing", [], ""),
]:
    done = run_view(args, h.clean_environment())
    h.check(done.returncode == 0 and done.stdout == shown + "\n",
            "private bus, %s: prints %r (status %d, %r)"
            % (what, shown, done.returncode, done.stdout))
    h.check(NO_DISPLAY in done.stderr, "private bus, %s: the component's answer without display"
            % what)

# A session bus that has the component: used, so the component's line goes to its daemon.
with tempfile.TemporaryFile(mode="w+") as bus_stderr:
    with h.Bus(stderr=bus_stderr) as bus:
        done = run_view([documents], bus.environment())
        h.check(done.returncode == 0 and done.stdout == documents + "/\n",
                "session bus: prints the folder (status %d, %r)" % (done.returncode, done.stdout))
        watcher = bus.connect()
        h.check(h.wait_until(lambda: watcher.name_owner() is None, 5.0),
                "session bus: the object was released and the component ended")
        watcher.close()
    bus_stderr.seek(0)
    h.check(NO_DISPLAY in bus_stderr.read() and NO_DISPLAY not in done.stderr,
            "session bus: the component was the session bus's")

# A session bus that cannot start the component: ostrel-view falls back to its private bus.
with tempfile.TemporaryDirectory(prefix="ostrel-view-bus-") as folder:
    services = os.path.join(folder, "services")
    os.mkdir(services)
    config = os.path.join(folder, "session.conf")
    with open(h.SESSION_CONF) as template, open(config, "w") as out:
        out.write(template.read().replace(os.path.join(h.BINARY_DIR, "dbus", "services"),
                                          services))
    plain = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--print-address",
                              "--nofork"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, env=h.clean_environment())
    try:
        env = h.clean_environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = plain.stdout.readline().decode().strip()
        done = run_view([documents], env)
        h.check(done.returncode == 0 and done.stdout == documents + "/\n"
                and NO_DISPLAY in done.stderr,
                "a session bus without the component: the private bus serves (status %d, %r)"
                % (done.returncode, done.stdout))
    finally:
        plain.kill()
        plain.wait(timeout=10)
        plain.stdout.close()

# Wrong command lines.
for what, args, status, message in [
        ("an unknown option", ["--schemas", schemes], 64, "ostrel-view: unknown option --schemas"),
        ("a folder option without its folder", ["--schemes"], 64,
         "ostrel-view: --schemes needs a folder"),
        ("two targets", [valid, documents], 64, "ostrel-view: one FILE or DIR only"),
        ("a target that is not there", ["/no/such/file.xml"], 66,
         "ostrel-view: /no/such/file.xml: no such file or folder"),
]:
    done = run_view(args, h.clean_environment())
    h.check(done.returncode == status and done.stderr.startswith(message + "\n"),
            "%s: status %d and %r (got %d, %r)" % (what, status, message, done.returncode,
                                                   done.stderr[:200]))
h.finish()
