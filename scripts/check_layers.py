#!/usr/bin/env python3
"""Checks the layer rules over the sources: no file includes a header of a later layer, the
Qt-free core includes no Qt header, the rules of dialogs/ and viewer/ outside their qt/ halves
include no Qt header and nothing of a Qt half, plugins use the platform only, and no
CMakeLists.txt globs its sources. Prints each finding and exits 1 when there is one.

    scripts/check_layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

# The folders in the order in which they may depend on each other.
LAYERS = ["platform", "plugins", "services", "engine", "driver", "dialogs", "viewer", "server",
          "apps", "tests", "bench"]
# Folders of the core layers that are Qt halves.
QT_HALVES = ["platform/ui/qt", "platform/automation"]
# Layers after the core that keep their windows in a Qt half of their own: the rest of the
# folder holds the rules without a window, which include no Qt header and nothing of a Qt half.
WINDOW_HALVES = {"dialogs": "dialogs/qt", "viewer": "viewer/qt"}
CORE = {"platform", "plugins", "services", "engine", "driver"}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".in"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*|qt\w*\.h)$")
GLOB = re.compile(r"file\s*\(\s*GLOB", re.I)


def layer_of(relative: pathlib.PurePosixPath):
    top = relative.parts[0] if relative.parts else ""
    return top if top in LAYERS else None


def is_qt_half(relative: str) -> bool:
    return any(relative == h or relative.startswith(h + "/") for h in QT_HALVES)


def in_window_half(relative: str) -> bool:
    return any(relative == h or relative.startswith(h + "/") for h in WINDOW_HALVES.values())


def window_rules_file(layer, relative: str) -> bool:
    """A file of a windowed layer's half without a window."""
    return layer in WINDOW_HALVES and not in_window_half(relative)


def check(root: pathlib.Path):
    findings = []
    for path in sorted(root.rglob("*")):
        relative = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        if not path.is_file() or relative.parts[0].startswith(("build", ".")):
            continue
        if path.name == "CMakeLists.txt" or path.suffix == ".cmake":
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                if GLOB.search(line) and not line.lstrip().startswith("#"):
                    findings.append(f"{relative}:{number}: sources are globbed; list them")
            continue
        if path.suffix not in SOURCE_SUFFIXES:
            continue
        layer = layer_of(relative)
        if layer is None:
            continue
        rank = LAYERS.index(layer)
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            kind, header = match.groups()
            number = text.count("\n", 0, match.start()) + 1
            if kind == '"':
                included = layer_of(pathlib.PurePosixPath(header))
                if included is None:
                    continue
                if LAYERS.index(included) > rank:
                    findings.append(f"{relative}:{number}: includes {header}, "
                                    f"of the later layer {included}/")
                elif layer == "plugins" and included not in ("platform", "plugins"):
                    findings.append(f"{relative}:{number}: a plugin includes {header}; "
                                    "plugins use the platform only")
                elif (layer in CORE and not is_qt_half(str(relative))
                      and is_qt_half(str(pathlib.PurePosixPath(header).parent))):
                    findings.append(f"{relative}:{number}: the Qt-free core includes "
                                    f"the Qt half {header}")
                elif window_rules_file(layer, str(relative)) and (
                        in_window_half(str(pathlib.PurePosixPath(header).parent))
                        or is_qt_half(str(pathlib.PurePosixPath(header).parent))):
                    findings.append(f"{relative}:{number}: the rules of {layer}/ without a window "
                                    f"include the Qt half {header}")
            elif layer in CORE and not is_qt_half(str(relative)) and QT_HEADER.match(header):
                findings.append(f"{relative}:{number}: the Qt-free core includes <{header}>")
            elif window_rules_file(layer, str(relative)) and QT_HEADER.match(header):
                findings.append(f"{relative}:{number}: the rules of {layer}/ without a window "
                                f"include <{header}>")
    return findings


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    findings = check(root)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} layer rule finding(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
