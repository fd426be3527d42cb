#!/usr/bin/env python3
"""Hungarian names (sItem, bCheckResult, ctnXMLTree ...) stand only where the documented
interfaces give them: every one in the code must be on the register, the IgnoredRegexp lists of
.clang-tidy. (The case rules themselves are clang-tidy's; a Hungarian name passes them.)
A member or method of the register is declared only in a class the interfaces name, or in one
of the classes that carry a share of such a class (INTERFACE_CLASSES below): a helper of its own
takes a name of the project's style, so that no operation has two spellings.
Prints each finding and exits 1 when there is one."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HUNGARIAN = re.compile(
    r"\b((?:s|b|l|i|n|d|v|ctn|coll|obj|lng|dt|str|arr|int|dbl|hKey)[A-Z][A-Za-z0-9_]*)\b")


# The classes the documented interfaces name, and the classes of this code that carry a share of
# one of them: the viewer window's tree and list, check strip, editing commands and browser
# controls; ShowXMLViewer's parameters; the interfaces on the bus and the XML saver's object.
INTERFACE_CLASSES = {
    "clsTreeNode", "clsXMLViewer", "XSDFileRec", "clsRegistry", "clsSplitter", "clsUnboundGrid",
    "clsXMLViewerSrv", "XMLViewForm", "XMLSearchForm", "XMLCheckResultsForm", "AskParamsForm",
    "CalendarForm",
    # parts of XMLViewForm
    "TreeListViews", "XMLTreeModel", "CheckStrip", "EditCommands", "BrowserViews",
    # ShowXMLViewer's parameters, gathered
    "ViewerOptions",
    # org.ostrel.OstrelXMLViewer.Factory, org.ostrel.IXMLViewerEvents, OstrelXMLUtils.XMLUtilsSrv
    "Factory", "EventsHandler", "XMLUtilsSrv",
}
MEMBER_LISTS = ("Method", "PrivateMember", "ProtectedMember", "PublicMember")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^{;()]*)?\{")


def member_register():
    names = set()
    for line in (ROOT / ".clang-tidy").read_text(encoding="utf-8").splitlines():
        match = re.search(r"\.(\w+)IgnoredRegexp,\s*value:\s*'([^']*)'", line)
        if match and match.group(1) in MEMBER_LISTS:
            names.update(n for n in match.group(2).split("|") if re.fullmatch(r"\w+", n))
    return names


def without_templates(text):
    while True:
        stripped = re.sub(r"<[^<>;{}()]*>", "", text)
        if stripped == text:
            return text
        text = stripped


def declared_name(statement):
    """The name a declaration in a class body declares; None for anything else."""
    statement = re.sub(r"^\s*(?:(?:public|protected|private)(?:\s+(?:Q_)?SLOTS|\s+slots)?|signals|"
                       r"Q_SIGNALS)\s*:", "", without_templates(statement)).strip()
    if not statement or statement.startswith(("Q_", "using ", "friend ", "typedef ", "#")):
        return None
    paren = statement.find("(")
    assign = statement.find("=")
    if paren >= 0 and (assign < 0 or paren < assign):
        match = re.search(r"(~?\w+)\s*$", statement[:paren])
    else:
        head = statement if assign < 0 else statement[:assign]
        head = re.sub(r"\[[^\]]*\]", "", head)
        match = re.search(r"(\w+)\s*(?::\s*\d+\s*)?$", head)
    return match.group(1) if match else None


def class_members(text):
    """(class, name, line) for each declaration in each class body of the text."""
    for head in CLASS_HEAD.finditer(text):
        start = i = head.end()
        depth = 1
        while depth and i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        flat, depth, line = [], 0, text.count("\n", 0, start) + 1
        for ch in text[start:i - 1]:
            if ch == "\n":
                line += 1
            if ch == "{":
                depth += 1
                if depth == 1:
                    flat.append("\0%d\0;" % line)
                continue
            if ch == "}":
                depth -= 1
                continue
            if depth == 0:
                flat.append("\0%d\0;" % line if ch == ";" else ch)
        body = "".join(flat)
        for part in body.split(";"):
            where = re.search(r"\0(\d+)\0", part)
            statement = re.sub(r"\0\d+\0", "", part)
            name = declared_name(statement)
            if name:
                yield head.group(1), name, int(where.group(1)) if where else None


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
    members = member_register()
    for name in files:
        text = code_only((ROOT / name).read_text(encoding="utf-8", errors="replace"))
        for cls, member, line in class_members(text):
            if member in members and cls not in INTERFACE_CLASSES:
                findings.append(f"{name}:{line}: {cls}::{member} is a name of the register in a "
                                "class the interfaces do not name; name it in the project's style")
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
