"""The command-line checker under hostile documents and schemas: each run ends within its time
and memory bounds with the exit status and message of its case, and leaves the user's files and
the temporary folder as they were."""
import os
import shutil
import stat

import hostile_support as hs

EXAMPLES = os.path.join(hs.SOURCE_DIR, "examples", "schemes")
DECL_NS = 'xmlns="urn:ostrel:example:ExampleDeclaration:1.0" xmlns:exc="urn:ostrel:example:CommonTypes:1.0"'
SECRET = "OSTREL-SECRET-MARKER-5c1e"

root = hs.make_root("ostrel_hostile_")
inputs = os.path.join(root, "inputs")
schemes = os.path.join(root, "schemes")
os.makedirs(inputs)
shutil.copytree(EXAMPLES, schemes)
listener = hs.Listener()
secret_file = os.path.join(root, "secret.txt")
with open(secret_file, "w") as f:
    f.write(SECRET)
with open(os.path.join(root, "secret.dtd"), "w") as f:
    f.write('<!ENTITY leak "%s"><!ATTLIST ExampleDeclaration leaked CDATA "%s">' % (SECRET, SECRET))


def declaration(body, prolog=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n%s<ExampleDeclaration %s>%s</ExampleDeclaration>\n'
            % (prolog, DECL_NS, body)).encode("utf-8")


def write(name, data):
    path = os.path.join(inputs, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# Hostile schemas: each title's root element is the document's root.
HOSTILE_SCHEMES = {
    "SelfImport": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:si="urn:si" xmlns:si2="urn:si2" xmlns:cb="urn:cb" targetNamespace="urn:si" elementFormDefault="qualified">
  <xs:import namespace="urn:si2" schemaLocation="SelfImport.xsd"/>
  <xs:import namespace="urn:cb" schemaLocation="CircleB.xsd"/>
  <xs:element name="SelfImport"><xs:complexType><xs:sequence>
    <xs:element name="A" type="xs:string"/></xs:sequence></xs:complexType></xs:element>
</xs:schema>""",
    "CircleB": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:si="urn:si" xmlns:cb="urn:cb" targetNamespace="urn:cb">
  <xs:import namespace="urn:si" schemaLocation="SelfImport.xsd"/>
  <xs:import namespace="urn:cb" schemaLocation="CircleB.xsd"/>
</xs:schema>""",
    "OwnImport": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:oi="urn:oi" targetNamespace="urn:oi" elementFormDefault="qualified">
  <xs:import namespace="urn:oi" schemaLocation="OwnImport.xsd"/>
  <xs:element name="OwnImport" type="xs:string"/>
</xs:schema>""",
    "Recursive": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:rc="urn:rc" targetNamespace="urn:rc" elementFormDefault="qualified">
  <xs:element name="Recursive" type="rc:NodeType"/>
  <xs:complexType name="NodeType"><xs:sequence>
    <xs:element name="Name" type="xs:string"/>
    <xs:element name="Child" type="rc:NodeType" minOccurs="0" maxOccurs="unbounded"/>
    <xs:element name="Other" type="rc:OtherType" minOccurs="0"/>
  </xs:sequence></xs:complexType>
  <xs:complexType name="OtherType"><xs:complexContent><xs:extension base="rc:NodeType"><xs:sequence>
    <xs:element name="More" type="rc:OtherType" minOccurs="0"/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>
</xs:schema>""",
    "Circular": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:cr="urn:cr" targetNamespace="urn:cr" elementFormDefault="qualified">
  <xs:element name="Circular"><xs:complexType><xs:sequence>
    <xs:element name="A" type="cr:AType"/><xs:element name="C" type="cr:CType"/></xs:sequence></xs:complexType></xs:element>
  <xs:simpleType name="AType"><xs:restriction base="cr:BType"><xs:maxLength value="5"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="BType"><xs:restriction base="cr:AType"><xs:minLength value="1"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="CType"><xs:restriction base="cr:CType"/></xs:simpleType>
</xs:schema>""",
    "Patterns": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:pt="urn:pt" targetNamespace="urn:pt" elementFormDefault="qualified">
  <xs:element name="Patterns"><xs:complexType><xs:sequence>
    <xs:element name="A" type="pt:AType"/><xs:element name="B" type="pt:BType"/>
    <xs:element name="C" type="pt:CType"/><xs:element name="D" type="pt:DType"/><xs:element name="E" type="pt:EType"/>
  </xs:sequence></xs:complexType></xs:element>
  <xs:simpleType name="AType"><xs:restriction base="xs:string"><xs:pattern value="\\d{1,1000000}"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="BType"><xs:restriction base="xs:string"><xs:pattern value="\\d{1000000}"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="CType"><xs:restriction base="xs:string"><xs:pattern value="[A-Z]{1,9999}\\d{1,9999}"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="DType"><xs:restriction base="xs:string"><xs:pattern value="%s"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="EType"><xs:restriction base="xs:string"><xs:pattern value="\\d{2}"/></xs:restriction></xs:simpleType>
</xs:schema>""" % "|".join(["\\d{1,5000}"] * 200),
    "Bomb": """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xs:schema [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;"><!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">]>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:bo="urn:bo" targetNamespace="urn:bo" elementFormDefault="qualified">
  <xs:element name="Bomb"><xs:annotation><xs:documentation>&i;</xs:documentation></xs:annotation><xs:complexType><xs:sequence>
    <xs:element name="A" type="xs:string"/></xs:sequence></xs:complexType></xs:element>
</xs:schema>""",
    # Start tags of imports that never end: the schema does not load, and looking for the
    # locations of its imports must not take a pass over the rest of the text for each of them.
    "EndlessImports": """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:ei="urn:ei" targetNamespace="urn:ei">
""" + '<xs:import ' * 300000,
    "ExternalSchema": """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xs:schema [<!ENTITY leak SYSTEM "file://%s"><!ENTITY net SYSTEM "http://127.0.0.1:%d/e">]>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:ex="urn:ex" targetNamespace="urn:ex" elementFormDefault="qualified">
  <xs:import namespace="urn:net" schemaLocation="http://127.0.0.1:%d/import.xsd"/>
  <xs:import namespace="urn:up" schemaLocation="../secret.txt"/>
  <xs:element name="ExternalSchema"><xs:annotation><xs:documentation>&leak;&net;</xs:documentation></xs:annotation><xs:complexType><xs:sequence>
    <xs:element name="A" type="xs:string"/></xs:sequence></xs:complexType></xs:element>
</xs:schema>""" % (secret_file, listener.port, listener.port),
}
for title, text in HOSTILE_SCHEMES.items():
    with open(os.path.join(schemes, title + ".xsd"), "w", encoding="utf-8") as f:
        f.write(text)


def laughs(levels=10):
    ents = '<!ENTITY l0 "lol">'
    for i in range(1, levels):
        ents += '<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10)
    return declaration("<Note>&l%d;</Note>" % (levels - 1), "<!DOCTYPE ExampleDeclaration [%s]>\n" % ents)


def quadratic():
    big = "x" * 100000
    return declaration("<Note>%s</Note>" % ("&big;" * 50000), '<!DOCTYPE ExampleDeclaration [<!ENTITY big "%s">]>\n' % big)


def container(members):
    member = ('<ContainerDoc><DocBody><ExampleInventory xmlns="urn:ostrel:example:ExampleInventory:1.0">'
              '<Missing/></ExampleInventory></DocBody></ContainerDoc>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ED_Container xmlns="urn:ostrel:example:ED_Container:1.0">%s'
            '</ED_Container>' % (member * members)).encode("utf-8")


LOAD_ERROR = "Ошибка при загрузке файла "


def checked(root_name):
    """The whole text output of a document of this root element checked without errors."""
    return "Результаты проверки файла %%s\n\n%s\n\nОшибок не обнаружено\nОшибок не обнаружено.\n" % root_name

folder_input = os.path.join(inputs, "folder.xml")
os.makedirs(folder_input)

# name, bytes of the input (or None for a prepared path), allowed exit statuses, texts the
# output must hold ("%s" is the input's path), texts it must not hold.
CASES = [
    ("billion laughs", laughs(), {2}, [LOAD_ERROR + "%s"], ["lollollol"]),
    ("quadratic blowup", quadratic(), {2}, [LOAD_ERROR + "%s"], []),
    ("external entity, local file",
     declaration("<Note>&x;</Note>", '<!DOCTYPE ExampleDeclaration [<!ENTITY x SYSTEM "file://%s">]>\n' % secret_file),
     {1}, [], [SECRET]),
    ("external entity, network",
     declaration("<Note>&x;</Note>", '<!DOCTYPE ExampleDeclaration [<!ENTITY x SYSTEM "http://127.0.0.1:%d/x">]>\n' % listener.port),
     {1}, [], []),
    # The entity the DTD would declare stays undeclared: the file does not load.
    ("external DTD, local file", declaration("<Note>&leak;</Note>", '<!DOCTYPE ExampleDeclaration SYSTEM "../secret.dtd">\n'),
     {2}, [LOAD_ERROR + "%s"], [SECRET]),
    ("external DTD, network", declaration("<Note>t</Note>", '<!DOCTYPE ExampleDeclaration SYSTEM "http://127.0.0.1:%d/d.dtd">\n' % listener.port),
     {1}, [], []),
    ("parameter entity, network",
     declaration("<Note>t</Note>", '<!DOCTYPE ExampleDeclaration [<!ENTITY %% p SYSTEM "http://127.0.0.1:%d/p.dtd"> %%p;]>\n' % listener.port),
     {1}, [], []),
    ("XInclude is not processed",
     declaration('<Note><xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="%s" parse="text"/></Note>' % secret_file),
     {1}, [], [SECRET]),
    ("nesting 100000 deep", declaration("<Note>" + "<a>" * 100000 + "</a>" * 100000 + "</Note>"), {2}, [LOAD_ERROR + "%s"], []),
    ("invalid UTF-8", declaration("<Note>\xff</Note>").replace("\xff".encode("utf-8"), b"\xff\xfe\xc0\x80"), {2}, [LOAD_ERROR + "%s"], []),
    ("declared encoding does not match the bytes",
     declaration("<Note>Примечание</Note>").replace(b'encoding="UTF-8"', b'encoding="UTF-16"'), {2}, [LOAD_ERROR + "%s"], []),
    ("declared windows-1251 over UTF-8 bytes",
     declaration("<Note>Примечание</Note>").replace(b'encoding="UTF-8"', b'encoding="windows-1251"'), {1}, [], []),
    ("unknown declared encoding", declaration("<Note>t</Note>").replace(b'encoding="UTF-8"', b'encoding="x-no-such-1"'),
     {2}, [LOAD_ERROR + "%s"], []),
    ("NUL bytes", declaration("<Note>a\x00b</Note>"), {2}, [LOAD_ERROR + "%s"], []),
    ("truncated file", declaration("<Note>t</Note>")[:-30], {2}, [LOAD_ERROR + "%s"], []),
    ("empty file", b"", {2}, [LOAD_ERROR + "%s"], []),
    ("a folder", None, {2}, [LOAD_ERROR + "%s"], []),
    ("schema that imports itself",
     b'<?xml version="1.0"?><SelfImport xmlns="urn:si"><A>t</A></SelfImport>', {0}, ["Ошибок не обнаружено."], []),
    # The own namespace imported: the schema has no own prefix, so the document has no schema.
    ("schema that imports its own namespace", b'<?xml version="1.0"?><OwnImport xmlns="urn:oi">t</OwnImport>', {1},
     ["Не найдена схема для документа OwnImport"], []),
    ("recursive complex types",
     b'<?xml version="1.0"?><Recursive xmlns="urn:rc"><Name>a</Name><Child><Name>b</Name><Child><Name>c</Name></Child></Child></Recursive>',
     {0}, ["Ошибок не обнаружено."], []),
    # A chain that comes round ends as if it had no built-in type: the lengths on it still hold.
    ("circular restriction chain", b'<?xml version="1.0"?><Circular xmlns="urn:cr"><A>abc</A><C>x</C></Circular>', {0},
     [checked("Circular")], []),
    ("circular restriction chain, a value too long",
     b'<?xml version="1.0"?><Circular xmlns="urn:cr"><A>abcdefg</A><C>x</C></Circular>', {1},
     ["1. Для элемента <A> введено неверное значение - abcdefg\nДлина строки не должна превышать 5 символ(ов)\n"
      "Обнаружены ошибки.\n"], []),
    # Counts beyond the translation's bound give no clause; the schema's own patterns decide:
    # A (no length limit of its own) and C, D pass, B is refused with its pattern as written,
    # E with its one clause.
    ("pattern counts in the millions",
     ('<?xml version="1.0"?><Patterns xmlns="urn:pt"><A>%s</A><B>12</B><C>AB12</C><D>1</D><E>123</E></Patterns>'
      % ("1" * 200000)).encode(), {1},
     ["\n\nPatterns\n\n1. Для элемента <B> введено неверное значение - 12\n"
      "Строка не соответствует ни одному из допустимых шаблонов.\nДопустимы строки вида:\n\t\\d{1000000}\n"
      "2. Для элемента <E> введено неверное значение - 123\nСтрока не соответствует ни одному из допустимых шаблонов.\n"
      "Допустимы строки вида:\n\t##\nОбнаружены ошибки.\n"], []),
    # The schema does not load, so the document has no schema.
    ("entity bomb in a schema", b'<?xml version="1.0"?><Bomb xmlns="urn:bo"><A>t</A></Bomb>', {1},
     ["Не найдена схема для документа Bomb"], ["aaaaaaaaaaaaaaaaaaaa"]),
    ("schema of endless import tags", b'<?xml version="1.0"?><EndlessImports xmlns="urn:ei">t</EndlessImports>', {1},
     ["Не найдена схема для документа EndlessImports"], []),
    # The entities stay unexpanded and the imports of namespaces without a prefix are not read.
    ("external entities and imports in a schema",
     b'<?xml version="1.0"?><ExternalSchema xmlns="urn:ex"><A>t</A></ExternalSchema>', {0},
     [checked("ExternalSchema")], [SECRET]),
    ("container with ten thousand members", container(10000), {1}, ["Обнаружены ошибки."], []),
    # Beyond the parser's bound on the length of a name: refused as a file that does not load.
    ("element name of two megabytes", declaration("<N%s>t</N%s>" % ("n" * (2 << 20), "n" * (2 << 20))), {2}, [LOAD_ERROR + "%s"], []),
    ("attribute value of eight megabytes", declaration('<Note a="%s">t</Note>' % ("v" * (8 << 20))), {1}, [], []),
    ("text value of eight megabytes", declaration("<exc:DocumentID>%s</exc:DocumentID>" % ("Я" * (4 << 20))), {1}, ["Обнаружены ошибки."], []),
    # Beyond the parser's bound on one text node: refused as a file that does not load.
    ("text value of sixteen megabytes", declaration("<exc:DocumentID>%s</exc:DocumentID>" % ("Я" * (8 << 20))), {2}, [LOAD_ERROR + "%s"], []),
    # Many attributes on one element would cost the parser time with the square of their number:
    # beyond ten thousand the file is refused as one that does not load, at once.
    ("ten thousand attributes", declaration("<Note %s>t</Note>" % " ".join("a%d='1'" % i for i in range(10000))), {1}, [], []),
    ("two hundred thousand attributes", declaration("<Note %s>t</Note>" % " ".join("a%d='1'" % i for i in range(200000))), {2}, [LOAD_ERROR + "%s"], []),
]

unreadable = write("unreadable.xml", declaration("<Note>t</Note>"))
os.chmod(unreadable, 0)


def one_run(name, path, statuses, must, must_not, args=None):
    tmpdir = os.path.join(root, "tmp-" + str(len(hs.passes) + len(hs.failures)))
    os.makedirs(tmpdir)
    before_inputs = hs.tree_digest(inputs)
    before_schemes = hs.tree_digest(schemes)
    outcome = hs.run_xmlcheck(args or ["--schemes", schemes, path], tmpdir)
    hs.check(not outcome.timed_out, "%s: ends within %d s" % (name, hs.RUN_TIMEOUT))
    print("%-48s status %s in %.1f s" % (name, outcome.status, outcome.seconds))
    hs.check(outcome.status in statuses, "%s: exit status %r in %r (%r)" % (name, outcome.status, statuses, outcome))
    text = outcome.out + outcome.err
    for expected in must:
        if path is not None:
            expected = expected.replace("%s", path)
        hs.check(expected in text, "%s: output holds %r (%r)" % (name, expected[:300], outcome))
    for unexpected in must_not:
        hs.check(unexpected not in text, "%s: output does not hold %r" % (name, unexpected[:40]))
    hs.check(hs.tree_digest(inputs) == before_inputs, "%s: the input folder is unchanged" % name)
    hs.check(hs.tree_digest(schemes) == before_schemes, "%s: the schema folder is unchanged" % name)
    hs.check(hs.private_area_only(tmpdir), "%s: nothing left in TMPDIR but the empty private area: %r"
             % (name, hs.files_under(tmpdir) or os.listdir(tmpdir)))
    hs.check(not listener.connected(), "%s: nothing connected to the loopback listener" % name)
    shutil.rmtree(tmpdir, ignore_errors=True)
    return outcome


for index, (name, data, statuses, must, must_not) in enumerate(CASES):
    path = folder_input if data is None else write("case%02d.xml" % index, data)
    one_run(name, path, statuses, must, must_not)
    if data is not None:
        os.chmod(path, stat.S_IRUSR)  # later runs must not see it changed either

# A valid document of a recursive type, nested three deep, is checked without errors.
outcome = one_run("recursive complex types, three deep", write("recursive.xml",
                  b'<?xml version="1.0"?><Recursive xmlns="urn:rc"><Name>a</Name><Child><Name>b</Name>'
                  b'<Child><Name>c</Name></Child></Child></Recursive>'), {0}, ["Ошибок не обнаружено."], [])

# An unreadable file. Permissions do not bind root: then the run is made as the user nobody.
NOBODY = 65534
if os.geteuid() == 0:
    tmpdir = os.path.join(root, "tmp-nobody")
    os.makedirs(tmpdir)
    os.chown(tmpdir, NOBODY, NOBODY)
    os.chmod(root, 0o755)
    before = hs.tree_digest(inputs)
    checker = hs.copy_of_checker(os.path.join(root, "bin-nobody"))
    outcome = hs.run_xmlcheck(["--schemes", schemes, unreadable], tmpdir, user=NOBODY,
                              checker=checker)
    hs.check(outcome.status == 2 and LOAD_ERROR + unreadable in outcome.err,
             "unreadable file (as nobody): exit status 2 and the load error (%r)" % outcome)
    hs.check(hs.tree_digest(inputs) == before, "unreadable file: the input folder is unchanged")
    hs.check(hs.private_area_only_for(tmpdir, NOBODY), "unreadable file: nothing left in TMPDIR")
    os.chmod(root, 0o700)
else:
    one_run("unreadable file", unreadable, {2}, [LOAD_ERROR + "%s"], [])

# A schema title that is a path: --dump-schema of a name leading out of the schema folder.
# No schema ../secret.xsd exists: the dump is the empty tree and the status "not read".
one_run("dump of a title leading out of the folder", None, {2},
        ['{"name":"","index":-1,"key":"","params":{},"children":[],"messages":[]}\n'], [SECRET],
        args=["--schemes", schemes, "--dump-schema", "../secret"])

listener.close()
for folder, dirs, files in os.walk(root):
    for name in dirs + files:
        os.chmod(os.path.join(folder, name), 0o700)
shutil.rmtree(root, ignore_errors=True)
hs.finish()
