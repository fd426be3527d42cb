"""The desktop entry, its icon and the AppStream metainfo: they pass desktop-file-validate and
appstreamcli validate, the entry opens XML files with ostrel-view and speaks Russian and
English, the metainfo names the entry and the project's version."""
import configparser
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

SOURCE_DIR = os.environ["OSTREL_SOURCE_DIR"]
BINARY_DIR = os.environ["OSTREL_BINARY_DIR"]
VERSION = os.environ["OSTREL_VERSION"]
APP_ID = "org.ostrel.OstrelXMLViewer"
DESKTOP = os.path.join(SOURCE_DIR, "packaging", APP_ID + ".desktop")
ICON = os.path.join(SOURCE_DIR, "packaging", APP_ID + ".svg")
METAINFO = os.path.join(BINARY_DIR, "packaging", APP_ID + ".metainfo.xml")
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def run(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace")


status, text = run("desktop-file-validate", DESKTOP)
check(status == 0 and text == "", "desktop-file-validate: %d %r" % (status, text))
status, text = run("appstreamcli", "validate", "--no-net", METAINFO)
check(status == 0, "appstreamcli validate: %d %r" % (status, text))

entry = configparser.RawConfigParser(interpolation=None)
entry.optionxform = str
with open(DESKTOP, encoding="utf-8") as f:
    entry.read_file(f)
e = entry["Desktop Entry"]
check(e.get("Exec") == "ostrel-view %f", "Exec: %r" % e.get("Exec"))
check(e.get("MimeType") == "application/xml;text/xml;", "MimeType: %r" % e.get("MimeType"))
check(e.get("Name") == "Ostrel XML Viewer" and e.get("Name[ru]") == "Просмотр XML Ostrel",
      "Name in English and Russian")
check(e.get("Comment", "").startswith("View customs electronic documents")
      and e.get("Comment[ru]", "").startswith("Просмотр таможенных электронных документов"),
      "Comment in English and Russian")
check(e.get("Icon") == APP_ID, "Icon: %r" % e.get("Icon"))

icon = ET.parse(ICON).getroot()
check(icon.tag == "{http://www.w3.org/2000/svg}svg" and icon.get("viewBox") == "0 0 128 128",
      "the icon is a square SVG")

meta = ET.parse(METAINFO).getroot()
check(meta.findtext("id") == APP_ID, "metainfo id")
check(meta.findtext("launchable[@type='desktop-id']") == APP_ID + ".desktop",
      "the metainfo launches the desktop entry")
check([r.get("version") for r in meta.iter("release")] == [VERSION], "the release is the version")
check(sorted(m.text for m in meta.iter("mediatype")) == ["application/xml", "text/xml"],
      "the metainfo's media types are the entry's")
sys.exit(1 if failures else 0)
