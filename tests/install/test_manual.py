"""The manual pages as man shows them: no formatting warnings, the name line, the project's
version in the footer; every option that --help lists is described in the checker's page."""
import os
import re
import subprocess
import sys

BINARY_DIR = os.environ["OSTREL_BINARY_DIR"]
VERSION = os.environ["OSTREL_VERSION"]
PAGES = {
    "ostrel-xmlcheck": "ostrel-xmlcheck - check customs electronic documents against their XSD",
    "ostrel-view": "ostrel-view - open the OstrelXMLViewer window on XML documents",
}
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
for page in os.environ["OSTREL_MAN_PAGES"].split(":"):
    path = os.path.join(BINARY_DIR, "man", page + ".1.gz")
    shown = subprocess.run(["man", "--warnings", "-l", "-P", "cat", path], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    text = shown.stdout.decode()
    check(shown.returncode == 0 and shown.stderr == b"",
          "%s(1) is shown without warnings: %r" % (page, shown.stderr))
    check(PAGES[page] in " ".join(text.split()), "%s(1) names the program" % page)
    footer = text.rstrip("\n").splitlines()[-1].split()
    check(footer[:2] == ["OstrelXMLViewer", VERSION], "%s(1) footer: %r" % (page, footer))

checker = os.path.join(BINARY_DIR, "bin", "ostrel-xmlcheck")
usage = subprocess.run([checker, "--help"], stdout=subprocess.PIPE, timeout=60).stdout.decode()
options = re.findall(r"^  (?:-h, )?(--[a-z-]+)", usage, re.M)
check(len(options) > 5, "the usage text lists the options: %r" % options)
with open(os.path.join(BINARY_DIR, "man", "ostrel-xmlcheck.1"), encoding="utf-8") as f:
    source = f.read()
for option in options:
    check(("\n.BI " + option.replace("-", "\\-")) in source
          or ("\n.B " + option.replace("-", "\\-") + "\n") in source
          or ("\n.BR " + option.replace("-", "\\-")) in source
          or (", " + option.replace("-", "\\-") + "\n") in source,
          "ostrel-xmlcheck(1) describes " + option)
sys.exit(1 if failures else 0)
