#include "platform/xml/dom.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ostrel::xml {
namespace {

using TempDir = ::ostrel::test_support::TempDir;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

using ostrel::testing::readAll;

// White-space-only text between elements is dropped; text content and xml come back.
TEST(Dom, DropsWhiteSpaceAndGivesTextAndXml) {
  Document doc;
  ASSERT_TRUE(
      doc.loadXML("<r>\n  <a> x <b>y</b></a>\n  <c>  </c>\n\t<d xml:space=\"preserve\"> </d></r>"));
  Node root = doc.documentElement();
  EXPECT_EQ(root.nodeName(), "r");
  ASSERT_EQ(root.childCount(), 3u);
  Node a = root.firstChild();
  EXPECT_EQ(a.nodeName(), "a");
  EXPECT_EQ(a.text(), " x y");
  EXPECT_EQ(a.xml(), "<a> x <b>y</b></a>");
  EXPECT_FALSE(a.nextSibling().hasChildNodes());
  EXPECT_EQ(a.nextSibling().nextSibling().text(), " ");
  EXPECT_EQ(root.firstChild().firstChild().nodeType(), NodeType::Text);
  EXPECT_EQ(root.firstChild().firstChild().nodeName(), "#text");
  EXPECT_EQ(root.firstChild().firstChild().nodeValue(), " x ");
}

// A text that begins with blanks and goes on past a carriage return is one text, whole: the
// parser hands it over in pieces, and a blank first piece is no blank text of its own.
TEST(Dom, TextAcrossACarriageReturnKeepsItsLeadingBlanks) {
  for (const char* xml : {"<r>\t\t\t\r\tx;</r>", "<?pi a?><r>  \r\n y</r>"}) {
    SCOPED_TRACE(xml);
    Document doc;
    ASSERT_TRUE(doc.loadXML(xml));
    const std::string expected =
        std::string(xml).find('y') != std::string::npos ? "  \n y" : "\t\t\t\n\tx;";
    EXPECT_EQ(doc.documentElement().text(), expected);
  }
}

// Loaded keeping its blank text, a file is saved back byte for byte: its declaration as
// written, its byte order mark, its line ends and its final line end. The children a load
// without blank text keeps are the same as there.
TEST(Dom, KeepsBlankTextAndTheFileLayout) {
  const std::string files[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <a>1</a>\n  <b> <c/> </b>\n</r>\n",
      "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='no'?>\r\n<r>\r\n\t<a>1</a>"
      "\r\n\t<b> <c/> </b>\r\n</r>",
      "\xEF\xBB\xBF<r>\n  <a>1</a><b> <c/> </b></r>\n",
      "<r xml:space=\"preserve\">\n  <a>1</a>\n  <b> <c/> </b>\n</r>",
  };
  TempDir dir;
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    const std::string path = dir.pathOf("doc.xml");
    writeFile(path, bytes);
    Document kept;
    ASSERT_TRUE(kept.load(path, BlankText::Keep));
    EXPECT_TRUE(kept.keepsBlankText());
    Document dropped;
    ASSERT_TRUE(dropped.load(path));
    EXPECT_FALSE(dropped.keepsBlankText());
    Node keptRoot = kept.documentElement();
    Node droppedRoot = dropped.documentElement();
    ASSERT_EQ(keptRoot.childNodesWithoutBlankText().size(), droppedRoot.childCount());
    for (std::size_t i = 0; i < droppedRoot.childCount(); ++i) {
      Node keptChild = keptRoot.childNodesWithoutBlankText()[i];
      Node droppedChild = droppedRoot.childNodes()[i];
      EXPECT_EQ(keptChild.nodeName(), droppedChild.nodeName());
      EXPECT_EQ(keptChild.childNodesWithoutBlankText().size(), droppedChild.childCount());
    }
    const std::string out = dir.pathOf("out.xml");
    ASSERT_TRUE(kept.save(out));
    EXPECT_EQ(readAll(out), bytes);
  }
}

// Cyrillic text survives xml() and text() as UTF-8; markup characters are escaped.
TEST(Dom, XmlIsUtf8AndEscaped) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r a=\"1 &amp; &quot;2&quot;\" b=\"Ёж\">Привет &lt;мир&gt; &amp;</r>"));
  Node root = doc.documentElement();
  EXPECT_EQ(root.text(), "Привет <мир> &");
  EXPECT_EQ(root.xml(), "<r a=\"1 &amp; &quot;2&quot;\" b=\"Ёж\">Привет &lt;мир&gt; &amp;</r>");
  EXPECT_EQ(root.firstChild().xml(), "Привет &lt;мир&gt; &amp;");
  EXPECT_EQ(root.getAttribute("a"), "1 & \"2\"");
  // A text node writes its characters as the element around it does.
  ASSERT_TRUE(doc.loadXML("<r>a&#13;b</r>"));
  EXPECT_EQ(doc.documentElement().xml(), "<r>a&#13;b</r>");
  EXPECT_EQ(doc.documentElement().firstChild().xml(), "a&#13;b");
}

// A member cut out of a container with xml() carries every namespace it uses and loads again.
TEST(Dom, MemberCutOutKeepsNamespaces) {
  Document doc;
  ASSERT_TRUE(
      doc.loadXML("<c:Box xmlns:c=\"urn:c\" xmlns=\"urn:d\" xmlns:x=\"urn:x\"><Body><c:Item "
                  "x:k=\"1\">t</c:Item></Body></c:Box>"));
  Node body = doc.documentElement().firstChild();
  Node item = body.firstChild();
  EXPECT_EQ(item.nodeName(), "c:Item");
  EXPECT_EQ(item.baseName(), "Item");
  EXPECT_EQ(item.prefix(), "c");
  Document again;
  ASSERT_TRUE(again.loadXML(body.xml())) << body.xml();
  Node root = again.documentElement();
  EXPECT_EQ(root.nodeName(), "Body");
  EXPECT_EQ(root.getAttribute("xmlns"), "urn:d");
  Node copy = root.firstChild();
  EXPECT_EQ(copy.nodeName(), "c:Item");
  EXPECT_EQ(root.getAttribute("xmlns:c"), "urn:c");
  EXPECT_EQ(copy.prefix(), "c");
  EXPECT_EQ(copy.getAttribute("x:k"), "1");
}

// The real container sample: its document body's member reloads with the same namespaces.
TEST(Dom, ContainerSampleMemberReloads) {
  Document doc;
  ASSERT_TRUE(doc.load(std::string(OSTREL_FIXTURES_DIR) +
                       "/fts-album-5.23.0/samples/ED_Container_sample.xml"))
      << doc.parseError().reason;
  std::vector<Node> bodies = doc.documentElement().selectNodes("ContainerDoc/DocBody");
  ASSERT_FALSE(bodies.empty());
  Node member = bodies.front().firstChild();
  ASSERT_EQ(member.nodeName(), "ESADout_CU");
  Document cut;
  ASSERT_TRUE(cut.loadXML(member.xml())) << cut.parseError().reason;
  Node root = cut.documentElement();
  EXPECT_EQ(root.nodeName(), "ESADout_CU");
  EXPECT_EQ(root.getAttribute("xmlns"),
            "urn:customs.ru:Information:CustomsDocuments:ESADout_CU:5.23.0");
  EXPECT_EQ(root.getAttribute("xmlns:cat_ru"), "urn:customs.ru:CommonAggregateTypes:5.22.0");
  EXPECT_EQ(root.firstChild().nodeName(), "cat_ru:DocumentID");
  EXPECT_EQ(root.firstChild().text(), "28DADC84-AA11-4D84-9020-C4DCA92D0120");
  EXPECT_EQ(root.childCount(), member.childCount());
}

// Namespace declarations come first under their written names, then attributes as written.
TEST(Dom, AttributesListDeclarationsFirst) {
  Document doc;
  ASSERT_TRUE(
      doc.loadXML("<r a=\"1\" xmlns=\"urn:d\" xsi:schemaLocation=\"urn:d d.xsd\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>"));
  std::vector<Attribute> attributes = doc.documentElement().attributes();
  ASSERT_EQ(attributes.size(), 4u);
  EXPECT_EQ(attributes[0].name, "xmlns");
  EXPECT_EQ(attributes[0].value, "urn:d");
  EXPECT_EQ(attributes[1].name, "xmlns:xsi");
  EXPECT_EQ(attributes[2].name, "a");
  EXPECT_EQ(attributes[3].name, "xsi:schemaLocation");
  EXPECT_EQ(attributes[3].value, "urn:d d.xsd");
  EXPECT_TRUE(doc.documentElement().hasAttribute("xmlns:xsi"));
  EXPECT_FALSE(doc.documentElement().hasAttribute("xmlns:p"));
}

// selectNodes: child steps of qualified names as written; a default namespace does not hinder.
TEST(Dom, SelectNodesByWrittenNames) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(
      "<Box xmlns=\"urn:d\" xmlns:xs=\"urn:xs\"><ContainerDoc><DocBody>1</DocBody></ContainerDoc>"
      "<ContainerDoc><DocBody>2</DocBody><DocBody>3</DocBody></ContainerDoc><xs:import/></Box>"));
  Node root = doc.documentElement();
  struct Case {
    const char* path;
    std::size_t count;
  } cases[] = {{"ContainerDoc/DocBody", 3},
               {"ContainerDoc", 2},
               {"xs:import", 1},
               {"import", 0},
               {"DocBody", 0},
               {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(root.selectNodes(c.path).size(), c.count);
  }
  std::vector<Node> bodies = root.selectNodes("ContainerDoc/DocBody");
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0].text() + bodies[1].text() + bodies[2].text(), "123");
  EXPECT_EQ(doc.asNode().selectNodes("Box/ContainerDoc").size(), 2u);
}

// A parse error carries libxml2's number and its reason text.
TEST(Dom, ParseErrorNumberAndReason) {
  struct Case {
    const char* text;
    int code;
    const char* reasonPart;
  } cases[] = {
      {"<a><b></a>", 76, "Opening and ending tag mismatch"},
      {"", 4, "Document is empty"},
      {"<a>", 77, "Premature end of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Document doc;
    EXPECT_FALSE(doc.loadXML(c.text));
    EXPECT_EQ(doc.parseError().errorCode, c.code);
    EXPECT_NE(doc.parseError().reason.find(c.reasonPart), std::string::npos)
        << doc.parseError().reason;
    EXPECT_FALSE(doc.parseError().reason.empty());
    EXPECT_NE(doc.parseError().reason.back(), '\n');
  }
}

// A NUL byte inside the text fails to load.
TEST(Dom, NulByteFails) {
  Document doc;
  EXPECT_FALSE(doc.loadXML(std::string_view("<a>x\0y</a>", 10)));
  EXPECT_NE(doc.parseError().errorCode, 0);
}

// A NUL character anywhere fails to load, from a text and from a file, with the parser's code
// and reason and the line it is on: after the root element too, and in UTF-16 as a NUL code
// unit (whose other characters have NUL bytes of their own).
TEST(Dom, NulCharacterAnywhereFails) {
  auto utf16 = [](std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    int32_t line;
  } cases[] = {
      {"in a text", "<a>x\0y</a>"s, 1},
      {"after the root", "<a>x</a>\n\0<b/>"s, 2},
      {"last", "<a/>\0"s, 1},
      {"before the root", "\n\n\0<a/>"s, 3},
      {"UTF-16 after the root", utf16("<a>x</a>\n") + "\0\0"s, 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    const bool isText = c.bytes.compare(0, 2, "\xFF\xFE") != 0;
    if (isText) {
      EXPECT_FALSE(doc.loadXML(c.bytes));
      EXPECT_EQ(doc.parseError().errorCode, 9);
      EXPECT_EQ(doc.parseError().reason, "Char 0x0 out of allowed range");
      EXPECT_EQ(doc.parseError().line, c.line);
    }
    writeFile(dir.pathOf("f.xml"), c.bytes);
    EXPECT_FALSE(doc.load(dir.pathOf("f.xml")));
    EXPECT_FALSE(doc.documentElement());
    EXPECT_EQ(doc.parseError().errorCode, 9);
    EXPECT_EQ(doc.parseError().reason, "Char 0x0 out of allowed range");
    EXPECT_EQ(doc.parseError().line, c.line);
  }
}

// Save writes the declared encoding: UTF-8 by default, windows-1251 bytes when declared.
TEST(Dom, SaveInDeclaredEncoding) {
  TempDir dir;
  struct Case {
    const char* encoding;
    std::string expected;
  } cases[] = {
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>Жук</r>\n"},
      {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\xC6\xF3\xEA</r>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    Document doc;
    ASSERT_TRUE(doc.loadXML("<r>Жук</r>"));
    Node pi = doc.createProcessingInstruction(
        "xml", std::string(" version='1.0' encoding='") + c.encoding + "'");
    doc.asNode().insertBefore(pi, doc.firstChild());
    std::string path = dir.pathOf(std::string(c.encoding) + ".xml");
    ASSERT_TRUE(doc.save(path)) << doc.lastErrorText();
    EXPECT_EQ(readAll(path), c.expected);
    Document back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.documentElement().text(), "Жук");
  }
  Document plain;
  ASSERT_TRUE(plain.loadXML("<r>Жук</r>"));
  ASSERT_TRUE(plain.save(dir.pathOf("plain.xml")));
  EXPECT_EQ(readAll(dir.pathOf("plain.xml")), "<r>Жук</r>\n");
}

// A loaded windows-1251 file keeps its encoding when saved again.
TEST(Dom, LoadedEncodingIsKept) {
  TempDir dir;
  std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\xC6\xF3\xEA</r>\n";
  writeFile(dir.pathOf("in.xml"), bytes);
  Document doc;
  ASSERT_TRUE(doc.load(dir.pathOf("in.xml")));
  EXPECT_EQ(doc.documentElement().text(), "Жук");
  ASSERT_TRUE(doc.save(dir.pathOf("out.xml")));
  EXPECT_EQ(readAll(dir.pathOf("out.xml")), bytes);
}

// A text is UTF-8 whatever its declaration names; saving writes the declared encoding.
TEST(Dom, TextDeclarationNamesSaveEncoding) {
  TempDir dir;
  Document doc;
  ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>Жук</r>"));
  EXPECT_EQ(doc.documentElement().text(), "Жук");
  ASSERT_TRUE(doc.save(dir.pathOf("t.xml")));
  EXPECT_EQ(readAll(dir.pathOf("t.xml")),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\xC6\xF3\xEA</r>\n");
  Document bom;
  ASSERT_TRUE(bom.loadXML("\xEF\xBB\xBF<r>Жук</r>"));
  EXPECT_EQ(bom.documentElement().text(), "Жук");
}

// Save replaces the target through a temporary file; a failed save leaves the old file whole.
TEST(Dom, SaveIsAtomic) {
  TempDir dir;
  std::string path = dir.pathOf("t.xml");
  writeFile(path, "old");
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r/>"));
  ASSERT_TRUE(doc.save(path));
  EXPECT_EQ(readAll(path), "<r/>\n");
  EXPECT_EQ(doc.lastErrno(), 0);

  // A folder that cannot be written: the save fails with the errno and the old file stays.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    Document other;
    ASSERT_TRUE(other.loadXML("<new/>"));
    EXPECT_FALSE(other.save(path));
    EXPECT_EQ(other.lastErrno(), EACCES);
    EXPECT_EQ(readAll(path), "<r/>\n");
    ::chmod(dir.path().c_str(), 0755);
  }
  Document missing;
  ASSERT_TRUE(missing.loadXML("<r/>"));
  EXPECT_FALSE(missing.save(dir.pathOf("no/such/t.xml")));
  EXPECT_EQ(missing.lastErrno(), ENOENT);
  EXPECT_FALSE(missing.lastErrorText().empty());
  EXPECT_FALSE(missing.save(dir.path()));
  EXPECT_EQ(missing.lastErrno(), EISDIR);

  Document unknown;
  ASSERT_TRUE(unknown.loadXML("<x/>"));
  unknown.asNode().insertBefore(
      unknown.createProcessingInstruction("xml", " version='1.0' encoding='no-such'"),
      unknown.firstChild());
  EXPECT_FALSE(unknown.save(path));
  EXPECT_EQ(unknown.lastErrno(), EINVAL);
  EXPECT_EQ(unknown.lastErrorText(), "Unsupported encoding: no-such");
  EXPECT_EQ(readAll(path), "<r/>\n");

  // Nothing but the target is left in the folder.
  std::string listing = "ls -A '" + dir.path() + "' > '" + dir.pathOf("ls.out") + "'";
  ASSERT_EQ(std::system(listing.c_str()), 0);
  EXPECT_EQ(readAll(dir.pathOf("ls.out")), "ls.out\nt.xml\n");
}

// Files with a BOM, UTF-16 and windows-1251 declared encodings load.
TEST(Dom, EncodingsLoad) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bom", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Жук</r>"},
      {"bom-nodecl", "\xEF\xBB\xBF<r>Жук</r>"},
      {"utf16", std::string("\xFF\xFE<\0r\0>\0\x16\x04\x43\x04\x3A\x04<\0/\0r\0>\0", 22)},
      {"cp1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xC6\xF3\xEA</r>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.pathOf(c.name), c.bytes);
    Document doc;
    ASSERT_TRUE(doc.load(dir.pathOf(c.name))) << doc.parseError().reason;
    EXPECT_EQ(doc.documentElement().text(), "Жук");
  }
}

// Files that cannot be read fail with a reason and never crash.
TEST(Dom, UnreadableFilesFail) {
  TempDir dir;
  writeFile(dir.pathOf("empty.xml"), "");
  writeFile(dir.pathOf("truncated.xml"), "<?xml version=\"1.0\"?><r><a>x</a");
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {dir.pathOf("missing.xml"), -ENOENT}, {dir.path(), -EISDIR}, {dir.pathOf("empty.xml"), 4},
      {dir.pathOf("truncated.xml"), 0},     {"", -ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Document doc;
    EXPECT_FALSE(doc.load(c.path));
    if (c.code != 0) {
      EXPECT_EQ(doc.parseError().errorCode, c.code);
    } else {
      EXPECT_GT(doc.parseError().errorCode, 0);
    }
    EXPECT_FALSE(doc.parseError().reason.empty());
    EXPECT_FALSE(doc.documentElement());
  }
}

// Hostile documents: entity bombs, external entities and DTDs, deep nesting.
TEST(Dom, HostileInputs) {
  TempDir dir;
  writeFile(dir.pathOf("secret.txt"), "TOPSECRET");
  writeFile(dir.pathOf("ext.dtd"), "<!ENTITY leak \"DTDLEAK\">");
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"ha\">";
  for (int i = 1; i <= 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) {
      laughs += "&l" + std::to_string(i - 1) + ";";
    }
    laughs += "\">";
  }
  laughs += "]><l>&l10;</l>";
  {
    SCOPED_TRACE("billion laughs");
    Document doc;
    EXPECT_FALSE(doc.loadXML(laughs));
    EXPECT_NE(doc.parseError().errorCode, 0);
  }
  struct Case {
    const char* name;
    std::string text;
  } leaks[] = {
      {"local file entity",
       "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + dir.pathOf("secret.txt") + "\">]><r>&e;</r>"},
      {"relative file entity",
       "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + dir.pathOf("secret.txt") + "\">]><r>&e;</r>"},
      {"passwd entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/passwd\">]><r>&e;</r>"},
      {"external DTD", "<!DOCTYPE r SYSTEM \"" + dir.pathOf("ext.dtd") + "\"><r>&leak;</r>"},
      {"network entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r>&e;</r>"},
      {"parameter entity",
       "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dir.pathOf("ext.dtd") + "\"> %p;]><r>&leak;</r>"},
  };
  for (const Case& c : leaks) {
    SCOPED_TRACE(c.name);
    Document doc;
    bool loaded = doc.loadXML(c.text);
    std::string all = doc.asNode().xml() + doc.documentElement().text();
    EXPECT_EQ(all.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(all.find("DTDLEAK"), std::string::npos);
    EXPECT_EQ(all.find("root:"), std::string::npos);
    if (!loaded) {
      EXPECT_NE(doc.parseError().errorCode, 0);
    }
  }
  {
    SCOPED_TRACE("quadratic blow-up");
    std::string text = "<!DOCTYPE r [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 100000; ++i) {
      text += "&e;";
    }
    text += "</r>";
    Document doc;
    EXPECT_FALSE(doc.loadXML(text));
    EXPECT_EQ(doc.parseError().errorCode, 89);
    EXPECT_EQ(doc.parseError().reason, "Maximum entity amplification factor exceeded");
  }
  {
    SCOPED_TRACE("deep nesting");
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
      deep += "<a>";
    }
    for (int i = 0; i < 100000; ++i) {
      deep += "</a>";
    }
    Document doc;
    EXPECT_FALSE(doc.loadXML(deep));
    EXPECT_NE(doc.parseError().errorCode, 0);
  }
}

// An element with more attributes than any document of this kind has is refused before
// libxml2's check of every attribute against all others runs; "=" in comments, text, values
// and other markup does not count.
TEST(Dom, TooManyAttributesAreRefused) {
  auto withAttributes = [](int count, const std::string& around) {
    std::string tag = "<e";
    for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "='x=y>'";
    return "<r>" + around + tag + "/>" + around + "</r>";
  };
  const std::string noise = "<!-- = = = --><?pi a=b?><![CDATA[ = ]]>x = y";
  Document doc;
  EXPECT_TRUE(doc.loadXML(withAttributes(10000, noise)));
  EXPECT_EQ(doc.documentElement().selectNodes("e").at(0).attributes().size(), 10000u);
  EXPECT_FALSE(doc.loadXML(withAttributes(10001, "")));
  EXPECT_EQ(doc.parseError().reason, "An element has more than 10000 attributes");
  EXPECT_FALSE(doc.documentElement());
}

// Internal entities are resolved into plain text, in content and in attribute values.
TEST(Dom, InternalEntitiesBecomeText) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(
      "<!DOCTYPE r [<!ENTITY e \"Жу&amp;к\"><!ENTITY f \"[&e;]\">]><r a=\"&f;\">x&f;y</r>"));
  Node root = doc.documentElement();
  EXPECT_EQ(root.getAttribute("a"), "[Жу&к]");
  ASSERT_EQ(root.childCount(), 1u);
  EXPECT_EQ(root.firstChild().nodeType(), NodeType::Text);
  EXPECT_EQ(root.text(), "x[Жу&к]y");
  EXPECT_EQ(root.xml(), "<r a=\"[Жу&amp;к]\">x[Жу&amp;к]y</r>");
}

// Qualified names survive xml() and moves even where two prefixes name the same URI.
TEST(Dom, WrittenPrefixesAreKept) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(
      "<R xmlns:a=\"urn:a\" xmlns=\"urn:a\"><C><a:D/></C><q:E xmlns:q=\"urn:a\"/></R>"));
  Node root = doc.documentElement();
  Node c = root.firstChild();
  EXPECT_EQ(c.xml(), "<C xmlns=\"urn:a\" xmlns:a=\"urn:a\"><a:D/></C>");
  Node e = c.nextSibling();
  e.appendChild(c);
  EXPECT_EQ(e.xml(),
            "<q:E xmlns:q=\"urn:a\" xmlns=\"urn:a\" xmlns:a=\"urn:a\"><C><a:D/></C></q:E>");
  // Moved out of the scope of its declarations, a node declares what its names need.
  Document other;
  ASSERT_TRUE(other.loadXML("<x:Top xmlns:x=\"urn:a\"/>"));
  Node copied = other.documentElement().appendChild(c);
  EXPECT_EQ(other.documentElement().xml(),
            "<x:Top xmlns:x=\"urn:a\"><C xmlns=\"urn:a\" xmlns:a=\"urn:a\"><a:D/></C></x:Top>");
  EXPECT_EQ(copied.nodeName(), "C");
  Document moves;
  ASSERT_TRUE(moves.loadXML("<R><A xmlns:p=\"urn:p\"><p:X p:k=\"1\"/></A><B/></R>"));
  Node x = moves.documentElement().firstChild().firstChild();
  moves.documentElement().firstChild().nextSibling().appendChild(x);
  moves.documentElement().removeChild(moves.documentElement().firstChild());
  EXPECT_EQ(moves.documentElement().xml(), "<R><B><p:X xmlns:p=\"urn:p\" p:k=\"1\"/></B></R>");
  EXPECT_EQ(e.selectNodes("C/a:D").size(), 1u);
}

// A failed load leaves an empty document.
TEST(Dom, FailedLoadEmptiesTheDocument) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r/>"));
  EXPECT_FALSE(doc.loadXML("<r>"));
  EXPECT_FALSE(doc.documentElement());
  EXPECT_FALSE(doc.firstChild());
}

// Building a tree: created nodes, moves, removals and attributes; detached nodes stay valid.
TEST(Dom, BuildAndEditTree) {
  Document doc;
  Node root = doc.createNode(NodeType::Element, "p:Root", "urn:p");
  ASSERT_TRUE(root);
  doc.asNode().appendChild(root);
  Node a = doc.createElement("a");
  Node b = doc.createElement("b");
  root.appendChild(b);
  root.insertBefore(a, b);
  a.setText("one");
  b.setAttribute("k", "v");
  Node attr = doc.createAttribute("n");
  attr.setNodeValue("7");
  b.setAttributeNode(attr);
  EXPECT_EQ(doc.documentElement().xml(),
            "<p:Root xmlns:p=\"urn:p\"><a>one</a><b k=\"v\" n=\"7\"/></p:Root>");
  Node removed = root.removeChild(a);
  EXPECT_EQ(removed, a);
  EXPECT_FALSE(a.parentNode());
  EXPECT_EQ(a.text(), "one");
  EXPECT_FALSE(root.removeChild(a));
  b.appendChild(a);
  EXPECT_EQ(root.xml(), "<p:Root xmlns:p=\"urn:p\"><b k=\"v\" n=\"7\"><a>one</a></b></p:Root>");
  EXPECT_FALSE(a.appendChild(root));  // a node never goes below itself
  Node text = a.firstChild();
  a.setText("two");
  EXPECT_EQ(text.nodeValue(), "one");  // the old text node is detached, not freed
  doc.createElement("never-attached");
  // A node of another document is copied in.
  Document other;
  ASSERT_TRUE(other.loadXML("<x:o xmlns:x=\"urn:x\">z</x:o>"));
  Node copy = root.appendChild(other.documentElement());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.xml(), "<x:o xmlns:x=\"urn:x\">z</x:o>");
  EXPECT_TRUE(other.documentElement());
}

// Threads parse their own documents at once; each sees its own errors.
TEST(Dom, ThreadsKeepTheirOwnErrors) {
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 50; ++i) {
        Document bad;
        std::string tag = "t" + std::to_string(t);
        if (bad.loadXML("<" + tag + "></x>") || bad.parseError().errorCode != 76 ||
            bad.parseError().reason.find(tag) == std::string::npos) {
          ++mismatches;
        }
        Document good;
        if (!good.loadXML("<" + tag + "> <a/> </" + tag + ">") ||
            good.documentElement().childCount() != 1) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
}

// Empty handles answer empty results and never crash.
TEST(Dom, EmptyHandles) {
  Node empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.nodeType(), NodeType::None);
  EXPECT_EQ(empty.nodeName(), "");
  EXPECT_EQ(empty.text(), "");
  EXPECT_EQ(empty.xml(), "");
  EXPECT_EQ(empty.getAttribute("a"), "");
  EXPECT_TRUE(empty.childNodes().empty());
  EXPECT_TRUE(empty.selectNodes("a").empty());
  EXPECT_TRUE(empty.attributes().empty());
  EXPECT_FALSE(empty.appendChild(Node()));
  EXPECT_FALSE(empty.parentNode());
  empty.setText("x");
  empty.setAttribute("a", "b");
  Document doc;
  EXPECT_FALSE(doc.documentElement());
  EXPECT_EQ(doc.asNode().nodeName(), "#document");
}

}  // namespace
}  // namespace ostrel::xml
