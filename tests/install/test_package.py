"""The Debian package: cpack -G DEB into a temporary folder, then its control fields, its
dependencies (from the shared libraries), its file list, no maintainer scripts, and lintian's
verdict when lintian is installed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BINARY_DIR = os.environ["OSTREL_BINARY_DIR"]
VERSION = os.environ["OSTREL_VERSION"]
WITH_VIEW = os.environ.get("OSTREL_WITH_VIEW") == "1"

FILES = [
    "usr/bin/ostrel-xmlcheck",
    "usr/lib/ostrel/plugins/HtmlTemplateX.Render.so",
    "usr/lib/ostrel/plugins/OstrelXMLViewer.Browser.so",
    "usr/lib/ostrel/plugins/OstrelXMLUtils.XMLUtilsSrv.so",
    "usr/libexec/ostrel/OstrelXMLViewer",
    "usr/share/dbus-1/interfaces/org.ostrel.IXMLViewer.xml",
    "usr/share/dbus-1/services/org.ostrel.OstrelXMLViewer.service",
    "usr/share/doc/ostrel/changelog.gz",
    "usr/share/doc/ostrel/copyright",
    "usr/share/man/man1/ostrel-xmlcheck.1.gz",
    "usr/share/ostrel/examples/documents/ExampleContainer.xml",
    "usr/share/ostrel/examples/documents/ExampleDeclaration_errors.xml",
    "usr/share/ostrel/examples/documents/ExampleDeclaration_valid.xml",
    "usr/share/ostrel/examples/schemes/ED_Container.xsd",
    "usr/share/ostrel/examples/schemes/ExampleCommonTypes.xsd",
    "usr/share/ostrel/examples/schemes/ExampleDeclaration.xsd",
    "usr/share/ostrel/examples/schemes/ExampleInventory.xsd",
    "usr/share/ostrel/examples/templates/ExampleDeclaration.html",
    "usr/share/ostrel/examples/templates/ExampleInventory.html",
    "usr/share/ostrel/examples/templates/TEMPLATES.CSS",
]
# The viewer's host, its files, and the private bus it starts when there is no session bus.
VIEW_FILES = [
    "usr/bin/ostrel-view",
    "usr/share/ostrel/dbus/services/org.ostrel.OstrelXMLViewer.service",
    "usr/share/ostrel/dbus/session.conf",
    "usr/share/applications/org.ostrel.OstrelXMLViewer.desktop",
    "usr/share/icons/hicolor/scalable/apps/org.ostrel.OstrelXMLViewer.svg",
    "usr/share/man/man1/ostrel-view.1.gz",
    "usr/share/metainfo/org.ostrel.OstrelXMLViewer.metainfo.xml",
]
# Packages the binaries' shared libraries come from, and what is started at run time.
DEPENDS = ["dbus-daemon", "qt6-translations-l10n", "libc6", "libstdc++6", "libxml2", "libqt6core6", "libqt6dbus6",
           "libqt6gui6", "libqt6widgets6"]
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)
    return condition


def output(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=300).stdout.decode()


work = tempfile.mkdtemp(prefix="ostrel-package-")
try:
    made = subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config",
                           os.path.join(BINARY_DIR, "CPackConfig.cmake")], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    architecture = output("dpkg", "--print-architecture").strip()
    deb = os.path.join(work, "ostrel_%s_%s.deb" % (VERSION, architecture))
    if not check(made.returncode == 0 and os.path.isfile(deb), "cpack made " + deb):
        print(made.stdout.decode(errors="replace"))
        sys.exit(1)

    fields = {name: output("dpkg-deb", "-f", deb, name).strip()
              for name in ("Package", "Version", "Architecture", "Depends", "Section")}
    check(fields["Package"] == "ostrel", "package name: %r" % fields["Package"])
    check(fields["Version"] == VERSION, "version: %r" % fields["Version"])
    check(fields["Architecture"] == architecture, "architecture: %r" % fields["Architecture"])
    depends = [re.sub(r"\s*\(.*\)", "", d).strip() for d in fields["Depends"].split(",")]
    for name in DEPENDS:
        check(name in depends, "depends on " + name)
    check(any(d.startswith("libicu") for d in depends), "depends on ICU")
    print("Depends:", fields["Depends"])
    check(all(re.fullmatch(r"[a-z0-9.+-]+", d) for d in depends),
          "every dependency is one package: %r" % depends)

    info = output("dpkg-deb", "-I", deb)
    members = re.findall(r"^\s+\d+ bytes,\s+\d+ lines\s+(\S+)", info, re.M)
    check(sorted(members) == ["control", "md5sums"], "no maintainer scripts: %r" % members)

    listing = output("dpkg-deb", "-c", deb).splitlines()
    files = sorted(line.split()[-1][2:] for line in listing if line.startswith("-"))
    expected = sorted(FILES + (VIEW_FILES if WITH_VIEW else []))
    check(files == expected, "the files: %r" % files)
    check(all(line.split()[1] == "root/root" for line in listing), "everything owned by root")
    executables = [line.split()[-1][2:] for line in listing
                   if line.startswith("-") and line[3] == "x"]
    check(sorted(executables) == sorted(["usr/bin/ostrel-xmlcheck",
                                         "usr/libexec/ostrel/OstrelXMLViewer"]
                                        + (["usr/bin/ostrel-view"] if WITH_VIEW else [])),
          "the executables: %r" % executables)

    tree = os.path.join(work, "tree")
    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True, timeout=300)
    services = ["usr/share/dbus-1/services"]
    if WITH_VIEW:
        services.append("usr/share/ostrel/dbus/services")
        with open(os.path.join(tree, "usr/share/ostrel/dbus/session.conf"), encoding="utf-8") as f:
            conf = f.read()
        check(re.findall(r"<servicedir>(.*)</servicedir>", conf)
              == ["/usr/share/ostrel/dbus/services"], "the private bus's service folder")
    for folder in services:
        with open(os.path.join(tree, folder, "org.ostrel.OstrelXMLViewer.service"),
                  encoding="utf-8") as f:
            service = f.read()
        check(service == "[D-BUS Service]\nName=org.ostrel.OstrelXMLViewer\n"
              "Exec=/usr/libexec/ostrel/OstrelXMLViewer\n",
              "the service file in %s: %r" % (folder, service))

    # The browser engine's libraries are needed by the browser module alone, which the viewer
    # loads when it shows a page; the package depends on them for it.
    def needed(path):
        dynamic = output("readelf", "-d", os.path.join(tree, path))
        return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    binaries = ["usr/libexec/ostrel/OstrelXMLViewer"] + (["usr/bin/ostrel-view"] if WITH_VIEW else [])
    for path in binaries:
        check(not any("WebEngine" in name for name in needed(path)),
              "%s needs no browser engine library" % path)
    module = "usr/lib/ostrel/plugins/OstrelXMLViewer.Browser.so"
    check(any(name.startswith("libQt6WebEngineWidgets") for name in needed(module)),
          "the browser module needs the browser engine")
    check("libqt6webenginewidgets6" in depends, "depends on the browser engine, for the module")

    if shutil.which("lintian"):
        verdict = subprocess.run(["lintian", "--pedantic", deb], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=600).stdout.decode()
        errors = [line for line in verdict.splitlines() if line.startswith("E:")]
        check(errors == [], "lintian finds no errors: %r" % errors)
    else:
        print("note: lintian is not installed; its verdict was not taken")
finally:
    shutil.rmtree(work, ignore_errors=True)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
