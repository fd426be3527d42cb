"""The installed tree: `cmake --install` into a temporary prefix, then the installed checker on
the installed examples and the installed component started by a private bus whose service
folder is the prefix's. Nothing of the build tree is on any search path: the plugins are found
relative to the installed executables."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = os.environ["OSTREL_SOURCE_DIR"]
BINARY_DIR = os.environ["OSTREL_BINARY_DIR"]
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "dbus"))
for name in ("OSTREL_PLUGIN_PATH", "OSTREL_PLUGIN_PATH_ONLY", "OSTREL_SCHEMES_DIR"):
    os.environ.pop(name, None)
import dbus_harness as h  # noqa: E402
from dbus_harness import GLib  # noqa: E402

RED = 0x0000FF
EXAMPLE_FILES = ["documents/ExampleDeclaration_valid.xml",
                 "documents/ExampleDeclaration_errors.xml",
                 "documents/ExampleContainer.xml"]

work = tempfile.mkdtemp(prefix="ostrel-install-")
try:
    prefix = os.path.join(work, "prefix")
    install = subprocess.run(["cmake", "--install", BINARY_DIR, "--prefix", prefix],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if not h.check(install.returncode == 0, "cmake --install succeeds"):
        print(install.stdout.decode(errors="replace"))
        h.finish()

    component = os.path.join(prefix, "libexec", "ostrel", "OstrelXMLViewer")
    checker = os.path.join(prefix, "bin", "ostrel-xmlcheck")
    examples = os.path.join(prefix, "share", "ostrel", "examples")
    for path in (checker, component):
        h.check(os.access(path, os.X_OK), "installed and executable: " + path)
    for path in ("lib/ostrel/plugins/OstrelXMLUtils.XMLUtilsSrv.so",
                 "lib/ostrel/plugins/OstrelXMLViewer.Browser.so",
                 "share/dbus-1/interfaces/org.ostrel.IXMLViewer.xml",
                 "share/ostrel/examples/schemes/ExampleDeclaration.xsd",
                 "share/ostrel/examples/documents/ExampleContainer.xml",
                 "share/man/man1/ostrel-xmlcheck.1.gz"):
        h.check(os.path.isfile(os.path.join(prefix, path)), "installed: " + path)
    if os.environ.get("OSTREL_WITH_VIEW") == "1":
        for path in ("bin/ostrel-view", "share/man/man1/ostrel-view.1.gz",
                     "share/applications/org.ostrel.OstrelXMLViewer.desktop",
                     "share/icons/hicolor/scalable/apps/org.ostrel.OstrelXMLViewer.svg",
                     "share/metainfo/org.ostrel.OstrelXMLViewer.metainfo.xml"):
            h.check(os.path.isfile(os.path.join(prefix, path)), "installed: " + path)
        shown = subprocess.run([os.path.join(prefix, "bin", "ostrel-view"), "--help"],
                               stdout=subprocess.PIPE, timeout=60)
        h.check(shown.returncode == 0 and shown.stdout.startswith(b"usage: ostrel-view"),
                "the installed ostrel-view answers --help")
    h.check(not os.path.exists(os.path.join(prefix, "bin", "OstrelXMLViewer")),
            "the component is not on the PATH")
    service = os.path.join(prefix, "share", "dbus-1", "services",
                           "org.ostrel.OstrelXMLViewer.service")
    with open(service, encoding="utf-8") as f:
        text = f.read()
    h.check(text == "[D-BUS Service]\nName=org.ostrel.OstrelXMLViewer\nExec=%s\n" % component,
            "the service file starts the installed component: %r" % text)

    # The checker: the same output as from the build tree (tests/apps/expected), the container's
    # members written by the installed plugin.
    run = subprocess.run([checker, "--schemes", "schemes"] + EXAMPLE_FILES, cwd=examples,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    with open(os.path.join(SOURCE_DIR, "tests", "apps", "expected", "examples.txt"), "rb") as f:
        expected = f.read()
    h.check(run.returncode == 1, "the checker's status on the examples: %d" % run.returncode)
    h.check(run.stdout == expected, "the checker's output on the installed examples")
    h.check(run.stderr == b"", "nothing on standard error: %r" % run.stderr)

    # The component, from the prefix's service folder only: a private bus of the build tree's
    # configuration with that folder put in.
    with open(os.path.join(SOURCE_DIR, "server", "session.conf.in"), encoding="utf-8") as f:
        conf = f.read()
    conf = conf.replace("@OSTREL_DBUS_BUILD_DIR@/services",
                        os.path.join(prefix, "share", "dbus-1", "services"))
    h.check(len(re.findall(r"<servicedir>", conf)) == 1, "one service folder")
    h.SESSION_CONF = os.path.join(work, "session.conf")
    with open(h.SESSION_CONF, "w", encoding="utf-8") as f:
        f.write(conf)
    with h.Bus() as bus:
        client = bus.connect()
        path = client.create_object()
        pid = client.component_pid()
        h.check(os.readlink("/proc/%d/exe" % pid) == component,
                "the bus started the installed component")
        client.set_property(path, "XSDSchemesDir", os.path.join(examples, "schemes"))
        container = os.path.join(examples, "documents", "ExampleContainer.xml")
        result = client.viewer(path, "CheckXMLFile", GLib.Variant("(s)", (container,)), "(bb)")
        h.check(result == (True, False), "the container is checked, with errors: %r" % (result,))
        summary = client.viewer(path, "CheckResultSummary", None, "(bsu)")
        h.check(summary == (False, "Обнаружены ошибки.", RED), "its summary: %r" % (summary,))
        # The container's members were written by the plugin found beside the component.
        with open("/proc/%d/maps" % pid, encoding="utf-8", errors="replace") as f:
            maps = f.read()
        plugin = os.path.join(prefix, "lib", "ostrel", "plugins", "OstrelXMLUtils.XMLUtilsSrv.so")
        h.check(plugin in maps, "the component loaded the installed plugin")
        # Without a window shown in a browser mode, nothing of the browser engine is loaded.
        h.check("libQt6WebEngine" not in maps, "the component did not load the browser engine")
        client.release(path)
        client.close()
finally:
    shutil.rmtree(work, ignore_errors=True)
h.finish()
