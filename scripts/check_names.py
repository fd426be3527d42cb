#!/usr/bin/env python3
"""Hungarian names (sItem, bCheckResult, ctnXMLTree ...) stand only where the documented
interfaces give them: every one in the code must be on the register, the IgnoredRegexp lists of
.clang-tidy. (The case rules themselves are clang-tidy's; a Hungarian name passes them.)
Prints each finding and exits 1 when there is one."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HUNGARIAN = re.compile(
    r"\b((?:s|b|l|i|n|d|v|ctn|coll|obj|lng|dt|str|arr|int|dbl|hKey)[A-Z][A-Za-z0-9_]*)\b")


def register():
    names = set()
    for line in (ROOT / ".clang-tidy").read_text(encoding="utf-8").splitlines():
        match = re.search(r"IgnoredRegexp,\s*value:\s*'([^']*)'", line)
        if match:
            names.update(n for n in match.group(1).split("|") if n)
    return names


def code_only(text):
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"//[^\n]*", "", text)


def main():
    allowed = register()
    files = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h", "*.c"], cwd=ROOT,
                                    text=True).split()
    findings = []
    for name in files:
        text = code_only((ROOT / name).read_text(encoding="utf-8", errors="replace"))
        for number, line in enumerate(text.splitlines(), 1):
            for match in HUNGARIAN.finditer(line):
                if match.group(1) not in allowed:
                    findings.append(f"{name}:{number}: Hungarian name {match.group(1)} is not on "
                                    "the register (.clang-tidy); name it in the project's style")
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
