"""Faults of hosts against the component over a private bus: a host killed in the middle of a
check, calls on a released object, a path of ten megabytes, and twenty hosts at once. The
component keeps serving the others, releases each host's objects with it, keeps its file
descriptors and memory bounded, and still ends after the last object."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dbus"))
import dbus_harness as h  # noqa: E402
from dbus_harness import GLib  # noqa: E402

E = "org.freedesktop.DBus.Error."
HOSTS = 20
HOST_SECONDS = 10.0


def host_loop(address, schemes, files, seconds, kill_mid_call):
    """One host process: objects created and files checked in a loop; leaves without releasing
    its last object."""
    class OneBus:
        pass
    bus = OneBus()
    bus.address = address
    bus.components = set()
    client = h.Client(bus)
    deadline = time.monotonic() + seconds
    rounds = 0
    while True:
        path = client.create_object()
        client.set_property(path, "XSDSchemesDir", schemes)
        for name in files:
            if kill_mid_call:
                print("calling", flush=True)
            ok, _ = client.viewer(path, "CheckXMLFile", GLib.Variant("(s)", (name,)), "(bb)")
            if not ok:
                print("check failed", name, flush=True)
                sys.exit(3)
        rounds += 1
        if time.monotonic() >= deadline:
            break
        client.release(path)
    print("rounds", rounds, "last", path, flush=True)
    os._exit(0)  # leaves the bus with its last object still held


def component_stats(pid):
    fds = len(os.listdir("/proc/%d/fd" % pid))
    rss = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return fds, rss


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def big_container(folder, members):
    schemes, valid, _ = h.examples()
    with open(os.path.join(h.SOURCE_DIR, "examples", "documents", "ExampleContainer.xml"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("<ContainerDoc>")
    end = text.index("</ContainerDoc>") + len("</ContainerDoc>")
    path = os.path.join(folder, "BigContainer.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:start] + text[start:end] * members + text[end:])
    return path


def main():
    schemes, valid, faulty = h.examples()
    folder = tempfile.mkdtemp(prefix="ostrel-hosts-")
    try:
        big = big_container(folder, 3000)
        # The component's message boxes (one of them holds the ten-megabyte path) go to a log.
        log_path = os.path.join(folder, "component.log")
        # The component's own temporary folder: only the empty private work area may stay in it.
        component_tmp = os.path.join(folder, "tmp")
        os.mkdir(component_tmp)
        os.environ["TMPDIR"] = component_tmp
        saved = os.dup(2)
        with open(log_path, "wb") as log:
            os.dup2(log.fileno(), 2)
        try:
            bus = h.Bus()
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        with bus:
            main_host = bus.connect()
            keeper = main_host.create_object()  # keeps the component alive through the test
            main_host.set_property(keeper, "XSDSchemesDir", schemes)
            pid = main_host.component_pid()
            env = bus.environment()

            # A host killed while its CheckXMLFile runs.
            victim = subprocess.Popen([sys.executable, __file__, "--host", bus.address, schemes, "0", "1", big],
                                      stdout=subprocess.PIPE, env=env)
            line = victim.stdout.readline().decode().strip()
            h.check(line == "calling", "killed host: reached its call (%r)" % line)
            time.sleep(0.5)
            victim.kill()
            victim.wait(timeout=10)
            victim.stdout.close()
            result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
            h.check(result == (True, True), "killed host: the component serves the others: %r" % (result,))
            h.check(not h.process_gone(pid), "killed host: the component still runs")

            # Calls on a released object.
            path = main_host.create_object()
            main_host.release(path)
            for what, method, args in [
                    ("CheckXMLFile", "CheckXMLFile", GLib.Variant("(s)", (valid,))),
                    ("CheckResultSummary", "CheckResultSummary", None),
                    ("Release again", "Release", None)]:
                got = main_host.call_error(path, h.VIEWER_IFACE, method, args)
                h.check(got == E + "UnknownObject", "released object, %s: %s (got %s)" % (what, E + "UnknownObject", got))
            h.check(main_host.call_error(keeper, h.VIEWER_IFACE, "CheckXMLFile", GLib.Variant("(i)", (1,)))
                    == E + "InvalidArgs", "a wrong signature: InvalidArgs")
            h.check(main_host.call_error(keeper, h.VIEWER_IFACE, "NoSuchMethod", None) == E + "UnknownMethod",
                    "an unknown method: UnknownMethod")

            # A path of ten megabytes: the file does not load (the check's own result stays true),
            # its message box names the whole path, and the process keeps serving.
            huge = "/" + "x" * (10 << 20)
            result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (huge,)), "(bb)")
            h.check(result == (False, True), "a path of ten megabytes: not loaded (%r)" % (result,))
            load_error = ("error: Ошибка при загрузке файла %s\n" % huge).encode("utf-8")
            h.check(h.wait_until(lambda: load_error in read_file(log_path), 10.0),
                    "a path of ten megabytes: the load error names it")
            # Folder properties of ten megabytes are taken and given back as they are.
            for prop in ("XSDSchemesDir", "HTMLTemplatesDir"):
                main_host.set_property(keeper, prop, huge)
                h.check(main_host.get_property(keeper, prop) == huge, "%s of ten megabytes kept" % prop)
            main_host.set_property(keeper, "XSDSchemesDir", schemes)
            result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (faulty,)), "(bb)")
            h.check(result == (True, False), "after the ten megabytes the process serves: %r" % (result,))

            # Hostile files through the component: each check ends with a false result, and the
            # component goes on serving.
            hostile = {
                "billion laughs": '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa">' + "".join(
                    '<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(9)) + ']><r>&j;</r>',
                "nesting 100000 deep": "<r>" + "<a>" * 100000 + "</a>" * 100000 + "</r>",
                "NUL bytes": "<r>a\x00b</r>",
                "empty file": "",
            }
            for what, text in hostile.items():
                name = os.path.join(folder, "hostile.xml")
                with open(name, "w", encoding="utf-8") as f:
                    f.write(text)
                result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (name,)), "(bb)")
                h.check(result[0] is False, "%s through the component: a false result (%r)" % (what, result))
            h.check(main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (folder,)), "(bb)")[0] is False,
                    "a folder through the component: a false result")
            result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
            h.check(result == (True, True), "after the hostile files the component serves: %r" % (result,))

            # Twenty hosts at once, after a warm-up round.
            def hosts(seconds):
                procs = [subprocess.Popen([sys.executable, __file__, "--host", bus.address, schemes, str(seconds), "0",
                                           valid, faulty], stdout=subprocess.PIPE, env=env)
                         for _ in range(HOSTS)]
                outputs = []
                for proc in procs:
                    try:
                        out, _ = proc.communicate(timeout=seconds + 120)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        out, _ = proc.communicate()
                    outputs.append((proc.returncode, out.decode()))
                return outputs

            warm = hosts(2.0)
            h.check(all(code == 0 for code, _ in warm), "warm-up hosts all ended well: %r" % [c for c, _ in warm])
            h.wait_until(lambda: False, 1.0)
            fds_warm, rss_warm = component_stats(pid)
            runs = hosts(HOST_SECONDS)
            h.check(all(code == 0 and "rounds" in out for code, out in runs),
                    "twenty hosts: each ended well: %r" % [(c, o[-40:]) for c, o in runs if c != 0][:3])
            result = main_host.viewer(keeper, "CheckXMLFile", GLib.Variant("(s)", (valid,)), "(bb)")
            h.check(result == (True, True), "twenty hosts: the component still serves: %r" % (result,))
            # Each host left holding its last object: that object is gone with it.
            left = [out.split("last ", 1)[1].strip() for _, out in runs if "last " in out]
            h.check(len(left) == HOSTS and all(
                h.wait_until(lambda p=p: main_host.call_error(p, h.VIEWER_IFACE, "CheckResultSummary", None)
                             == E + "UnknownObject", 5.0) for p in left),
                    "twenty hosts: the object each host held when it left is released")
            # The objects of the hosts that left are released with them: the next object number is
            # all the component holds besides the keeper.
            h.wait_until(lambda: component_stats(pid)[0] <= fds_warm + 8, 10.0, 0.05)
            fds_end, rss_end = component_stats(pid)
            h.check(fds_end <= fds_warm + 8, "file descriptors bounded: %d after warm-up, %d at the end" % (fds_warm, fds_end))
            h.check(rss_end <= rss_warm * 1.5 + 30000, "memory bounded: VmRSS %d kB after warm-up, %d kB at the end"
                    % (rss_warm, rss_end))
            main_host.release(keeper)
            h.check(h.wait_until(lambda: h.process_gone(pid), 10.0),
                    "the component ends after the last object, the hosts' objects released with them")
            main_host.close()
        leftovers = [os.path.relpath(os.path.join(d, n), component_tmp)
                     for d, dirs, files in os.walk(component_tmp) for n in files]
        h.check(os.listdir(component_tmp) in ([], ["ostrel-%d" % os.geteuid()]) and not leftovers,
                "nothing left in the component's TMPDIR: %r" % (leftovers or os.listdir(component_tmp)))
        if h.failures:
            with open(log_path, "rb") as log:
                print(log.read()[-4000:].decode("utf-8", "replace"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    h.finish()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--host":
        host_loop(sys.argv[2], sys.argv[3], sys.argv[6:], float(sys.argv[4]), sys.argv[5] == "1")
    else:
        main()
