#!/usr/bin/env python3
"""Mutants of the album's samples, checked by ostrel-xmlcheck, its verdict compared with the XSD
validator's on each.

Each mutant changes one thing in a sample: a value replaced, an element deleted, duplicated,
renamed or swapped with its next neighbour, an attribute removed, changed or added. The checker
checks all of them in one batch with --xsd, which gives both answers per file: the check's
verdict ("checkResult") and the full validation's (libxml2's validator, the one xmllint
--schema runs: the envelope and each member of a container). With --xmllint, every plain
mutant is also given to xmllint --schema itself.

    bench/mutation_verdicts.py [--checker build/bin/ostrel-xmlcheck] [--per-kind N] [--seed S]
                               [--keep DIR] [--xmllint]

Prints one line per disagreement and a summary; exits 1 when there is a disagreement.
"""
import argparse
import json
import pathlib
import random
import subprocess
import sys
import tempfile
import xml.dom.minidom as minidom

ROOT = pathlib.Path(__file__).resolve().parent.parent
ALBUM = ROOT / "tests" / "fixtures" / "fts-album-5.23.0"
SAMPLES = ["ESADout_CU_sample.xml", "Inventory_sample.xml", "ED_Container_sample.xml"]
VALUES = ["", "abc", "-1", "0", "1.5", "12345678901234567890", "2024-13-45",
          "2024-05-24T00:00:00", "2024-05-24+03:00", "RU01001", " x ", "x" * 300, "ZZ",
          "true", "99999999999999999999.9999"]


BLANK_RULES = ("В начале строки не должно быть пробелов", "В конце строки не должно быть пробелов",
               "Строка не должна содержать сдвоенных пробелов")


def elements(node):
    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            yield child
            yield from elements(child)


def element_children(node):
    return [c for c in node.childNodes if c.nodeType == c.ELEMENT_NODE]


def leaves(doc):
    return [e for e in elements(doc) if not element_children(e)]


def path_of(element):
    parts = []
    while element is not None and element.nodeType == element.ELEMENT_NODE:
        parent = element.parentNode
        same = [c for c in element_children(parent)] if parent.nodeType == parent.ELEMENT_NODE else [element]
        parts.append("%s[%d]" % (element.tagName, same.index(element) + 1))
        element = parent if parent.nodeType == parent.ELEMENT_NODE else None
    return "/".join(reversed(parts))


def set_text(element, value):
    for child in list(element.childNodes):
        element.removeChild(child)
    if value:
        element.appendChild(element.ownerDocument.createTextNode(value))


def mutate(doc, kind, rng):
    """Applies one mutation of the kind to doc; a description, or None when none applies."""
    all_elements = list(elements(doc))[1:]
    if kind == "value":
        target = rng.choice(leaves(doc))
        value = rng.choice(VALUES)
        set_text(target, value)
        return "value %s = %r" % (path_of(target), value[:20])
    if kind == "delete":
        target = rng.choice(all_elements)
        where = path_of(target)
        target.parentNode.removeChild(target)
        return "delete " + where
    if kind == "duplicate":
        target = rng.choice(all_elements)
        target.parentNode.insertBefore(target.cloneNode(True), target.nextSibling)
        return "duplicate %s" % path_of(target)
    if kind == "rename":
        target = rng.choice(all_elements)
        where = path_of(target)
        renamed = doc.createElement(target.tagName + "X")
        for name, value in target.attributes.items():
            renamed.setAttribute(name, value)
        for child in list(target.childNodes):
            renamed.appendChild(child)
        target.parentNode.replaceChild(renamed, target)
        return "rename %s" % where
    if kind == "swap":
        candidates = [e for e in all_elements
                      if any(s.nodeType == s.ELEMENT_NODE for s in following(e))]
        if not candidates:
            return None
        target = rng.choice(candidates)
        neighbour = next(s for s in following(target) if s.nodeType == s.ELEMENT_NODE)
        if neighbour.tagName == target.tagName:
            return None
        where = path_of(target)
        parent = target.parentNode
        parent.removeChild(neighbour)
        parent.insertBefore(neighbour, target)
        return "swap %s with %s" % (where, neighbour.tagName)
    if kind == "attribute":
        owners = [e for e in [doc.documentElement] + all_elements
                  if any(not a.startswith("xmlns") for a in e.attributes.keys())]
        choice = rng.randrange(3)
        if choice == 0 and owners:
            target = rng.choice(owners)
            name = rng.choice([a for a in target.attributes.keys() if not a.startswith("xmlns")])
            target.removeAttribute(name)
            return "remove attribute %s of %s" % (name, path_of(target))
        if choice == 1 and owners:
            target = rng.choice(owners)
            name = rng.choice([a for a in target.attributes.keys() if not a.startswith("xmlns")])
            target.setAttribute(name, rng.choice(["", "bogus", "1006107E", "-1"]))
            return "change attribute %s of %s" % (name, path_of(target))
        target = rng.choice([doc.documentElement] + all_elements)
        target.setAttribute("Unknown", "1")
        return "add attribute to %s" % path_of(target)
    raise ValueError(kind)


def following(element):
    sibling = element.nextSibling
    while sibling is not None:
        yield sibling
        sibling = sibling.nextSibling


# A comment after the root element: the events stay the same, and the file is large enough to
# be read and validated on threads of their own.
PADDING = b"\n<!--" + b" " * (1 << 20) + b"-->\n"


def make_corpus(folder, per_kind, seed, padded=False):
    rng = random.Random(seed)
    corpus = []
    for sample in SAMPLES:
        text = (ALBUM / "samples" / sample).read_bytes()
        for kind in ["value", "delete", "duplicate", "rename", "swap", "attribute"]:
            made = 0
            tries = 0
            while made < per_kind and tries < per_kind * 5:
                tries += 1
                doc = minidom.parseString(text)
                what = mutate(doc, kind, rng)
                if what is None:
                    continue
                name = "%s_%s_%03d.xml" % (sample[:-11], kind, made)
                (folder / name).write_bytes(doc.toxml(encoding="UTF-8") + (PADDING if padded else b""))
                corpus.append((name, sample, what))
                made += 1
    return corpus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--checker", default=str(ROOT / "build" / "bin" / "ostrel-xmlcheck"))
    parser.add_argument("--per-kind", type=int, default=40)
    parser.add_argument("--seed", type=int, default=523)
    parser.add_argument("--keep", help="write the corpus into this folder and keep it")
    parser.add_argument("--xmllint", action="store_true", help="also ask xmllint --schema")
    parser.add_argument("--padded", action="store_true",
                        help="pad every mutant past 1 MiB, so that the large files' reading is used")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(args.keep or temp)
        folder.mkdir(parents=True, exist_ok=True)
        corpus = make_corpus(folder, args.per_kind, args.seed, args.padded)
        names = [name for name, _, _ in corpus]
        run = subprocess.run([args.checker, "--schemes", str(ALBUM), "--format", "json", "--xsd"] + names,
                             cwd=folder, capture_output=True, text=True)
        answers = {}
        for line in run.stdout.splitlines():
            answer = json.loads(line)
            answers[answer["file"]] = answer
        disagreements = 0
        on_purpose = 0
        counts = {}
        for name, sample, what in corpus:
            answer = answers[name]
            check = answer["loaded"] and answer["checkResult"]
            xsd = answer["xsd"]["valid"]
            if args.xmllint and sample != "ED_Container_sample.xml":
                lint = subprocess.run(["xmllint", "--noout", "--nonet", "--schema",
                                       str(ALBUM / (sample[:-11] + ".xsd")), name],
                                      cwd=folder, capture_output=True).returncode == 0
                if lint != xsd:
                    print("XSD-DIFF %s (%s): --xsd %s, xmllint %s" % (name, what, xsd, lint))
                    disagreements += 1
            kind = name.split("_")[-2]
            ok, total = counts.get(kind, (0, 0))
            counts[kind] = (ok + (check == xsd), total + 1)
            if check != xsd and xsd and answer["rows"] and all(
                    row["dsc"].endswith(BLANK_RULES) or "-й позиции строки находится недопустимый символ" in row["dsc"]
                    for row in answer["rows"] if row["order"] > 0):
                # The rules for blanks in tokens stand whatever the validator makes of them.
                on_purpose += 1
                counts[kind] = (counts[kind][0] + 1, counts[kind][1])
                continue
            if check != xsd:
                disagreements += 1
                print("DIFF %s (%s): check %s, validator %s" % (name, what,
                      "valid" if check else "invalid", "valid" if xsd else "invalid"))
        for kind, (ok, total) in sorted(counts.items()):
            print("%-10s %d/%d agree" % (kind, ok, total))
        print("%d mutants, %d disagreements, %d rows of the rules for blanks in tokens kept on purpose"
              % (len(corpus), disagreements, on_purpose))
        return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
