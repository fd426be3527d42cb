"""ostrel-view opens the viewer as a host would: through the session bus when it has the
component, through a private bus of its own when there is none; it prints the folder last
shown. Without a display the component answers at once, which lets the whole path run here."""
import contextlib
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import dbus_harness as h  # noqa: E402

VIEW = os.path.join(h.BINARY_DIR, "bin", "ostrel-view")
NO_DISPLAY = ("OstrelXMLViewer: ShowXMLViewer: no display can be reached; "
              "the viewer window is not shown")

NO_SCHEMES = ("ostrel-view: не задан каталог схем: укажите --schemes КАТАЛОГ, задайте "
              "OSTREL_SCHEMES_DIR или сохраните каталог, указав его один раз с --schemes "
              "КАТАЛОГ (XSDSchemesDir в Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR)")

schemes, valid, _ = h.examples()
documents = os.path.dirname(valid)
settings = tempfile.TemporaryDirectory(prefix="ostrel-view-settings-")


def environment(base=None):
    """The environment of a run, its settings in a folder of this test."""
    env = dict(base or h.clean_environment())
    env["XDG_CONFIG_HOME"] = settings.name
    return env


def run_view(args, env=None):
    return subprocess.run([VIEW] + args, env=env or environment(), capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL, cwd=h.SOURCE_DIR)


# Without any schema folder the window opens all the same, after a message naming the three.
done = run_view([documents])
h.check(done.returncode == 0 and NO_SCHEMES in done.stderr,
        "no schema folder: named, and the viewer shown (status %d, %r)"
        % (done.returncode, done.stderr[-300:]))
env = environment()
env["OSTREL_SCHEMES_DIR"] = schemes
done = run_view([documents], env)
h.check(done.returncode == 0 and NO_SCHEMES not in done.stderr,
        "OSTREL_SCHEMES_DIR gives the schema folder")


# No session bus: a private one, whose component writes to ostrel-view's standard error.
for what, args, shown in [
        ("a file", ["--schemes", schemes, valid], documents + "/"),
        ("a folder given relative", ["--templates", "examples", "examples/documents"],
         documents + "/"),
        ("nothing", [], ""),
]:
    done = run_view(args)
    h.check(done.returncode == 0 and done.stdout == shown + "\n",
            "private bus, %s: prints %r (status %d, %r)"
            % (what, shown, done.returncode, done.stdout))
    h.check(NO_DISPLAY in done.stderr, "private bus, %s: the component's answer without display"
            % what)

# --schemes is kept: for the next start, and for the checker.
with open(os.path.join(settings.name, "Ostrel", "registry.json"), encoding="utf-8") as f:
    kept = json.load(f)["keys"].get("Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR", {})
h.check(kept.get("XSDSchemesDir") == {"kind": "string", "text": schemes + "/"},
        "the schema folder given is kept: %r" % (kept,))
done = run_view([documents])
h.check(done.returncode == 0 and NO_SCHEMES not in done.stderr,
        "the next start takes the folder kept")

# A session bus that has the component: used, so the component's line goes to its daemon.
with tempfile.TemporaryFile(mode="w+") as bus_stderr:
    with h.Bus(stderr=bus_stderr) as bus:
        done = run_view([documents], environment(bus.environment()))
        h.check(done.returncode == 0 and done.stdout == documents + "/\n",
                "session bus: prints the folder (status %d, %r)" % (done.returncode, done.stdout))
        watcher = bus.connect()
        h.check(h.wait_until(lambda: watcher.name_owner() is None, 5.0),
                "session bus: the object was released and the component ended")
        watcher.close()
    bus_stderr.seek(0)
    h.check(NO_DISPLAY in bus_stderr.read() and NO_DISPLAY not in done.stderr,
            "session bus: the component was the session bus's")

@contextlib.contextmanager
def desktop_bus(config):
    """A session bus of that configuration: the environment of a run on it."""
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--print-address",
                               "--nofork"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, env=h.clean_environment())
    try:
        env = environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().decode().strip()
        yield env
    finally:
        daemon.kill()
        daemon.wait(timeout=10)
        daemon.stdout.close()


# A session bus that cannot start the component: ostrel-view falls back to its private bus.
with tempfile.TemporaryDirectory(prefix="ostrel-view-bus-") as folder:
    with desktop_bus(h.config_without_component(folder)) as env:
        done = run_view([documents], env)
        h.check(done.returncode == 0 and done.stdout == documents + "/\n"
                and NO_DISPLAY in done.stderr,
                "a session bus without the component: the private bus serves (status %d, %r)"
                % (done.returncode, done.stdout))

# --templates is kept beside the schema folder, for the starts that do not give it.
h.check(kept.get("HTMLTemplatesDir") == {"kind": "string", "text": h.SOURCE_DIR + "/examples/"},
        "the templates folder given is kept: %r" % (kept,))

# A component slower to start than the bus allows: the bus gives that start up (and ends it);
# ostrel-view asks again, and the next start serves. The first start waits on a pipe that is
# never written, the second goes straight on.
with tempfile.TemporaryDirectory(prefix="ostrel-view-slow-") as folder:
    services = os.path.join(folder, "services")
    os.mkdir(services)
    gate = os.path.join(folder, "gate")
    os.mkfifo(gate)
    wrapper = os.path.join(folder, "component.sh")
    with open(wrapper, "w") as out:
        out.write('#!/bin/sh\nif mkdir "%s/first" 2>/dev/null; then echo $$ > "%s/first/pid"; '
                  'exec cat "%s"; fi\nexec "%s" "$@"\n' % (folder, folder, gate, h.COMPONENT))
    os.chmod(wrapper, 0o755)
    with open(os.path.join(services, "org.ostrel.OstrelXMLViewer.service"), "w") as out:
        out.write("[D-BUS Service]\nName=org.ostrel.OstrelXMLViewer\nExec=%s\n" % wrapper)
    config = os.path.join(folder, "session.conf")
    with open(h.SESSION_CONF) as template, open(config, "w") as out:
        out.write(template.read()
                  .replace(os.path.join(h.BINARY_DIR, "dbus", "services"), services)
                  .replace('"service_start_timeout">120000<', '"service_start_timeout">15000<'))
    try:
        with desktop_bus(config) as env:
            done = run_view([documents], env)
            h.check(os.path.isdir(os.path.join(folder, "first")) and done.returncode == 0
                    and done.stdout == documents + "/\n",
                    "a start slower than the bus allows: waited for (status %d, %r, %r)"
                    % (done.returncode, done.stdout, done.stderr[-300:]))
    finally:
        # The first start, when the bus left it waiting: its pipe is opened and closed, and it
        # is ended.
        try:
            os.close(os.open(gate, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        try:
            with open(os.path.join(folder, "first", "pid")) as f:
                os.kill(int(f.read()), 9)
        except (OSError, ValueError):
            pass

# Wrong command lines.
for what, args, status, message in [
        ("an unknown option", ["--schemas", schemes], 64,
         "ostrel-view: неизвестный параметр --schemas"),
        ("a folder option without its folder", ["--schemes"], 64,
         "ostrel-view: после --schemes нужен каталог"),
        ("two targets", [valid, documents], 64,
         "ostrel-view: можно указать только один ФАЙЛ или КАТАЛОГ"),
        ("a target that is not there", ["/no/such/file.xml"], 66,
         "ostrel-view: /no/such/file.xml: нет такого файла или каталога"),
]:
    done = run_view(args)
    h.check(done.returncode == status and done.stderr.startswith(message + "\n"),
            "%s: status %d and %r (got %d, %r)" % (what, status, message, done.returncode,
                                                   done.stderr[:200]))

done = run_view(["--version"])
h.check(done.returncode == 0 and done.stdout.startswith("ostrel-view ") and done.stderr == "",
        "--version: %r" % done.stdout)
settings.cleanup()
h.finish()
