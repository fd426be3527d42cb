#!/usr/bin/env python3
"""Generates the benchmark corpus from the real samples of the schema album.

Every document is a copy of a real sample, grown by cloning its repeating parts, and each copy
gets its own document identifier (a fresh UUID in the shape of the sample's). Output (all under
OUT, by default bench/out/corpus):

  container/ED_Container_<N>.xml   containers of N members, ESADout_CU and Inventory in turn
  declaration/ESADout_CU_goods_<N>.xml
                                   one declaration with N goods items
  files/<nnnn>_<title>.xml         separate members, ESADout_CU and Inventory in turn

The goods ordinal (GoodsNumeric, a Count3Type: at most three digits) runs 1..999 and starts
again, and TotalGoodsNumber says min(N, 999), so that the big declarations stay valid.

--verify runs `xmllint --noout --schema` on every generated document: containers against
ED_Container.xsd and, because the container's DocBody is xs:any with processContents="skip",
every member of every container against its own schema as well.

Python 3 standard library only. The corpus is reproducible: the UUIDs come from a seeded RNG.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ALBUM = os.path.normpath(os.path.join(HERE, "..", "tests", "fixtures", "fts-album-5.23.0"))

CONTAINER_SIZES = (10, 100, 1000, 5000)
GOODS_SIZES = (10, 100, 1000, 5000)
SEPARATE_FILES = 1000
GOODS_NUMERIC_MAX = 999  # Count3Type: totalDigits 3

XML_DECL = '<?xml version="1.0" encoding="UTF-8"?>\n'
# The document identifier: the first DocumentID child of a document's root, any prefix.
DOCUMENT_ID = re.compile(r"(<(?:[\w.-]+:)?DocumentID>)([^<]*)(</(?:[\w.-]+:)?DocumentID>)")
GOODS = re.compile(r"<ESADout_CUGoods>.*?</ESADout_CUGoods>", re.S)
GOODS_NUMERIC = re.compile(r"(<(?:[\w.-]+:)?GoodsNumeric>)\d+(</(?:[\w.-]+:)?GoodsNumeric>)")
TOTAL_GOODS = re.compile(r"(<(?:[\w.-]+:)?TotalGoodsNumber>)\d+(</(?:[\w.-]+:)?TotalGoodsNumber>)")
DOC_BODY = re.compile(r"<DocBody>(.*?)</DocBody>", re.S)
ROOT_NAME = re.compile(r"<([\w.-]+)[\s>]")


class Ids:
    """Fresh document identifiers in the sample's shape (upper-case 8-4-4-4-12 hex)."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def next(self, shape):
        u = str(uuid.UUID(int=self.rng.getrandbits(128), version=4))
        return u.upper() if shape == shape.upper() else u


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, path)


def strip_prolog(text):
    """The document element onward: drops the XML declaration and leading comments."""
    m = re.search(r"<[A-Za-z_]", text)
    return text[m.start():]


def fresh_id(doc, ids):
    """doc with its first DocumentID replaced by a fresh one."""
    m = DOCUMENT_ID.search(doc)
    if not m:
        raise SystemExit("no DocumentID in a sample document")
    return doc[:m.start()] + m.group(1) + ids.next(m.group(2)) + m.group(3) + doc[m.end():]


def root_name(doc):
    return ROOT_NAME.match(strip_prolog(doc)).group(1)


def split_container(text):
    """(head up to the first ContainerDoc, [member documents], tail) of the container sample."""
    first = text.index("<ContainerDoc>")
    last = text.rindex("</ContainerDoc>") + len("</ContainerDoc>")
    members = DOC_BODY.findall(text[first:last])
    return text[:first], members, text[last:]


def make_container(head, members, tail, n, ids):
    parts = [fresh_id(head, ids)]
    for i in range(n):
        member = fresh_id(members[i % len(members)], ids)
        parts.append("<ContainerDoc><DocBody>" + member + "</DocBody></ContainerDoc>")
    parts.append(tail)
    return "".join(parts)


def make_declaration(sample, n, ids):
    m = GOODS.search(sample)
    if not m:
        raise SystemExit("no ESADout_CUGoods in the declaration sample")
    item = m.group(0)
    items = []
    for i in range(n):
        ordinal = i % GOODS_NUMERIC_MAX + 1
        items.append(GOODS_NUMERIC.sub(lambda g: g.group(1) + str(ordinal) + g.group(2), item, count=1))
    doc = sample[:m.start()] + "".join(items) + sample[m.end():]
    doc = TOTAL_GOODS.sub(lambda g: g.group(1) + str(min(n, GOODS_NUMERIC_MAX)) + g.group(2), doc, count=1)
    return fresh_id(doc, ids)


def generate(album, out):
    samples = os.path.join(album, "samples")
    container = read(os.path.join(samples, "ED_Container_sample.xml"))
    declaration = read(os.path.join(samples, "ESADout_CU_sample.xml"))
    inventory = read(os.path.join(samples, "Inventory_sample.xml"))
    ids = Ids(20240524)
    written = []

    head, members, tail = split_container(container)
    for n in CONTAINER_SIZES:
        path = os.path.join(out, "container", "ED_Container_%d.xml" % n)
        write(path, make_container(head, members, tail, n, ids))
        written.append(path)

    for n in GOODS_SIZES:
        path = os.path.join(out, "declaration", "ESADout_CU_goods_%d.xml" % n)
        write(path, make_declaration(declaration, n, ids))
        written.append(path)

    singles = (declaration, inventory)
    for i in range(SEPARATE_FILES):
        doc = fresh_id(singles[i % 2], ids)
        path = os.path.join(out, "files", "%04d_%s.xml" % (i + 1, root_name(doc)))
        write(path, doc)
        written.append(path)
    return written


def xmllint(schema, files):
    """Runs xmllint --noout --schema over files in batches; returns the list of failures."""
    failures = []
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema] + batch,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        validated = set(re.findall(r"^(.*) validates$", r.stderr, re.M))
        failures += [(f, r.stderr) for f in batch if f not in validated]
    return failures


def verify(album, out):
    """Validates the whole corpus with xmllint; returns True when everything validates."""
    by_schema = {}
    def add(title, path):
        by_schema.setdefault(title, []).append(path)

    with tempfile.TemporaryDirectory(prefix="ostrel-bench-verify-") as tmp:
        for name in sorted(os.listdir(os.path.join(out, "container"))):
            path = os.path.join(out, "container", name)
            add("ED_Container", path)
            for k, member in enumerate(DOC_BODY.findall(read(path))):
                mpath = os.path.join(tmp, "%s_%05d.xml" % (name[:-4], k + 1))
                write(mpath, XML_DECL + member)
                add(root_name(member), mpath)
        for sub in ("declaration", "files"):
            for name in sorted(os.listdir(os.path.join(out, sub))):
                path = os.path.join(out, sub, name)
                add(root_name(read(path)), path)

        ok = True
        for title, files in sorted(by_schema.items()):
            failures = xmllint(os.path.join(album, title + ".xsd"), files)
            print("verify: %-12s %5d documents, %d invalid" % (title, len(files), len(failures)))
            for f, err in failures[:3]:
                ok = False
                print("  %s\n%s" % (f, err[-2000:]), file=sys.stderr)
            ok = ok and not failures
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--album", default=os.environ.get("OSTREL_ALBUM_DIR", DEFAULT_ALBUM),
                    help="schema album folder with samples/ (default: %(default)s)")
    ap.add_argument("--out", default=os.path.join(HERE, "out", "corpus"), help="output folder (default: %(default)s)")
    ap.add_argument("--verify", action="store_true", help="validate the corpus with xmllint --schema")
    ap.add_argument("--no-generate", action="store_true", help="only verify an existing corpus")
    args = ap.parse_args()

    if not args.no_generate:
        written = generate(args.album, args.out)
        print("generated %d documents in %s" % (len(written), args.out))
    if args.verify:
        if not verify(args.album, args.out):
            print("verify: some documents are not valid", file=sys.stderr)
            return 1
        print("verify: every document is valid")
    return 0


if __name__ == "__main__":
    sys.exit(main())
