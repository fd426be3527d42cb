#include "check_fixture.h"

#include "platform/ui/prompter.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace ostrel {
namespace {

using namespace ostrel::testing;

// The document node of the n-th document read (1-based).
clsTreeNode* documentNode(clsXMLViewer& engine, std::size_t n = 1) {
  return engine.ctnXMLTree->Children.item(n).get();
}

// A node below the document node by a "/" path of names (first match per part).
clsTreeNode* nodeAt(clsXMLViewer& engine, const std::string& path, std::size_t document = 1) {
  clsTreeNode* node = documentNode(engine, document)->SelectSingleNode(path);
  EXPECT_NE(node, nullptr) << path;
  return node;
}

void setValue(clsTreeNode* node, const std::string& value) {
  if (Value* v = node->collParams->find("TextValue")) {
    *v = value;
  } else {
    node->addParam("TextValue", value);
  }
}

void markDeleted(clsTreeNode* node) { node->addParam("Deleted", true); }

std::string refusal(const std::string& root, const std::string& file) {
  return "Ошибка сохранения: ветка " + root + " не соответствует файлу " + file;
}

// Cyrillic and ASCII text from UTF-8 into windows-1251.
std::string toCp1251(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (code == 0x401)
      out.push_back(static_cast<char>(0xA8));
    else if (code == 0x451)
      out.push_back(static_cast<char>(0xB8));
    else
      out.push_back(static_cast<char>(code - 0x410 + 0xC0));
  }
  return out;
}

// An edited value goes into its element; everything else of the file stays byte for byte:
// the declaration as written, the indentation, the line ends, comments, the final line end.
TEST(SaveChanges, EditedValueKeepsTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"indented",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<R xmlns=\"urn:r\">\n"
       "  <A><![CDATA[a<b]]></A>\n  <B>\n    <C>old</C>\n  </B>\n  <E>  </E>\n"
       "  <F><!-- c -->x</F>\n</R>\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<R xmlns=\"urn:r\">\n"
       "  <A><![CDATA[a<b]]></A>\n  <B>\n    <C>новое &amp; &lt;x&gt;</C>\n  </B>\n"
       "  <E>  </E>\n  <F><!-- c -->x</F>\n</R>\n"},
      {"line ends CR LF, declaration in single quotes",
       "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<R>\r\n\t<A>1</A>\r\n"
       "\t<B>\r\n\t\t<C>old</C>\r\n\t</B>\r\n</R>\r\n",
       "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<R>\r\n\t<A>1</A>\r\n"
       "\t<B>\r\n\t\t<C>новое &amp; &lt;x&gt;</C>\r\n\t</B>\r\n</R>\r\n"},
      {"one line, no declaration, no final line end", "<R><A>1</A><B><C>old</C></B></R>",
       "<R><A>1</A><B><C>новое &amp; &lt;x&gt;</C></B></R>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    clsXMLViewer engine;
    const std::string file = dir.write("doc.xml", c.before);
    ASSERT_TRUE(engine.ReadXML(file));
    setValue(nodeAt(engine, "B/C"), "новое & <x>");
    EXPECT_TRUE(engine.SaveChanges());
    EXPECT_EQ(readAll(file), c.after);
    EXPECT_TRUE(recorder.texts().empty());
    // The tree keeps its values.
    EXPECT_EQ(textParam(*nodeAt(engine, "B/C"), "TextValue"), "новое & <x>");
  }
}

// An album sample with one value edited differs from the original only in that value.
TEST(SaveChanges, AlbumSampleChangesOnlyTheEditedValue) {
  const std::string samples = std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/samples/";
  for (const char* name :
       {"ED_Container_sample.xml", "ESADout_CU_sample.xml", "Inventory_sample.xml"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    clsXMLViewer engine;
    const std::string original = readAll(samples + name);
    const std::string file = dir.write(name, original);
    ASSERT_TRUE(engine.ReadXML(file));
    clsTreeNode* id = nodeAt(engine, "cat_ru:DocumentID");
    const std::string before = textParam(*id, "TextValue");
    setValue(id, "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(engine.SaveChanges());
    std::string expected = original;
    expected.replace(expected.find(before), before.size(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(readAll(file), expected);
    EXPECT_TRUE(recorder.texts().empty());
  }
}

// An element written as an empty-element tag gets its value between a start and an end tag.
TEST(SaveChanges, EmptyElementTagGetsItsValue) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  const std::string file =
      dir.write("doc.xml", "<R>\n  <A/>\n  <p:B xmlns:p=\"urn:p\" x='1' />\n</R>");
  ASSERT_TRUE(engine.ReadXML(file));
  setValue(nodeAt(engine, "A"), "1");
  setValue(nodeAt(engine, "p:B"), "2");
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_EQ(readAll(file), "<R>\n  <A>1</A>\n  <p:B xmlns:p=\"urn:p\" x='1'>2</p:B>\n</R>");
  EXPECT_TRUE(recorder.texts().empty());
}

// Deleted elements go with everything in them and with the blank before each; adjacent ones
// both go, and the temporary mark never reaches the file.
TEST(SaveChanges, DeletedElementsAreRemoved) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> deleted;
    std::string after;
  };
  const Case cases[] = {
      {"two adjacent, indented",
       "<R xmlns=\"urn:r\">\n  <A>1</A>\n  <B><X>2</X></B>\n  <C>3</C>\n  <D>4</D>\n</R>\n",
       {"B", "C"},
       "<R xmlns=\"urn:r\">\n  <A>1</A>\n  <D>4</D>\n</R>\n"},
      {"two adjacent, first and last",
       "<R>\n  <A>1</A>\n  <B>2</B>\n  <C>3</C>\n</R>\n",
       {"A", "C"},
       "<R>\n  <B>2</B>\n</R>\n"},
      {"all children, one line", "<R><A>1</A><B>2</B></R>", {"A", "B"}, "<R></R>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    clsXMLViewer engine;
    const std::string file = dir.write("doc.xml", c.before);
    ASSERT_TRUE(engine.ReadXML(file));
    for (const std::string& name : c.deleted) markDeleted(nodeAt(engine, name));
    EXPECT_TRUE(engine.SaveChanges());
    EXPECT_EQ(readAll(file), c.after);
    EXPECT_TRUE(recorder.texts().empty());
    EXPECT_TRUE(engine.ParameterIsDeleted(*nodeAt(engine, c.deleted.front())));
  }
}

// A file that no longer matches its branch is not written, with one error message naming the
// root element and the file. Blank text between elements does not count; other text does.
TEST(SaveChanges, MismatchIsRefused) {
  struct Case {
    const char* name;
    std::string read;
    std::string onDisk;  // the file when it is saved
  };
  const Case cases[] = {
      {"an element inserted on disk", "<R>\n  <A>1</A>\n  <B>2</B>\n</R>\n",
       "<R>\n  <A>1</A>\n  <N/>\n  <B>2</B>\n</R>\n"},
      {"an element renamed on disk", "<R><A>1</A><B>2</B></R>", "<R><A>1</A><b>2</b></R>"},
      {"a root renamed on disk", "<R><A>1</A></R>", "<S><A>1</A></S>"},
      {"text between the elements", "<R><A>1</A>text<B>2</B></R>", "<R><A>1</A>text<B>2</B></R>"},
      {"a comment between the elements", "<R><A>1</A><!-- c --><B>2</B></R>",
       "<R><A>1</A><!-- c --><B>2</B></R>"},
      {"blank text kept by xml:space", "<R xml:space=\"preserve\">\n  <A>1</A>\n</R>",
       "<R xml:space=\"preserve\">\n  <A>1</A>\n</R>"},
      {"a file that no longer loads", "<R><A>1</A></R>", "<R><A>1</A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    clsXMLViewer engine;
    const std::string file = dir.write("doc.xml", c.read);
    ASSERT_TRUE(engine.ReadXML(file));
    markDeleted(nodeAt(engine, "A"));
    dir.write("doc.xml", c.onDisk);
    EXPECT_FALSE(engine.SaveChanges());
    EXPECT_EQ(readAll(file), c.onDisk);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, refusal("R", file));
    EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
  }
}

// The outcome is that of the last document; a refused one does not stop the others.
TEST(SaveChanges, OutcomeOfTheLastDocument) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  const std::string first = dir.write("first.xml", "<R><A>1</A></R>");
  const std::string second = dir.write("second.xml", "<S>\n  <B>1</B>\n</S>\n");
  ASSERT_TRUE(engine.ReadXML(first));
  ASSERT_TRUE(engine.ReadXML(second));
  setValue(nodeAt(engine, "A", 1), "2");
  setValue(nodeAt(engine, "B", 2), "2");
  dir.write("first.xml", "<R><A>1</A><A>1</A></R>");
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{refusal("R", first)});
  EXPECT_EQ(readAll(first), "<R><A>1</A><A>1</A></R>");
  EXPECT_EQ(readAll(second), "<S>\n  <B>2</B>\n</S>\n");

  // The other way round: the last one is refused.
  recorder.clear();
  dir.write("first.xml", "<R><A>1</A></R>");
  dir.write("second.xml", "<S><B>1</B><B>1</B></S>");
  EXPECT_FALSE(engine.SaveChanges());
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{refusal("S", second)});
  EXPECT_EQ(readAll(first), "<R><A>2</A></R>");
}

// A document node without a file gives false for that document, silently.
TEST(SaveChanges, DocumentWithoutFile) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  EXPECT_FALSE(engine.SaveChanges());
  ASSERT_TRUE(engine.ReadXML(dir.write("doc.xml", "<R><A>1</A></R>")));
  *documentNode(engine)->collParams->find("XMLFile") = std::string();
  EXPECT_FALSE(engine.SaveChanges());
  EXPECT_TRUE(recorder.texts().empty());
}

// A windows-1251 file is written back in windows-1251 with its own declaration.
TEST(SaveChanges, Windows1251StaysWindows1251) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
  const std::string file = dir.write(
      "doc.xml", head + toCp1251("<Декларация>\r\n  <Имя>Старое</Имя>\r\n  <Код>Ёж</Код>\r\n"
                                 "</Декларация>\r\n"));
  ASSERT_TRUE(engine.ReadXML(file));
  // A character that windows-1251 lacks goes as a character reference.
  setValue(nodeAt(engine, "Имя"), "Новое значение \u2713");
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_EQ(readAll(file),
            head + toCp1251("<Декларация>\r\n  <Имя>Новое значение &#10003;</Имя>\r\n"
                            "  <Код>Ёж</Код>\r\n</Декларация>\r\n"));
  EXPECT_TRUE(recorder.texts().empty());
}

// The copy carries the location of the schema (blanks of the folder as "%20") and the
// declaration of the xsi prefix, under <root local name>_<file name>; the source stays.
TEST(AddSchemesInfoToXMLFiles, StampedCopy) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  engine.sSchemesDir = "/opt/my schemes/";
  const std::string plain =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p:Doc xmlns=\"urn:u\" "
      "xmlns:p=\"urn:p\">\n  <A>1</A>\n</p:Doc>\n";
  const std::string stamped =
      "<Other xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"old\"><A>1</A></Other>";
  const std::string first = dir.write("src/F.xml", plain);
  const std::string second = dir.write("src/G.XML", stamped);
  const std::string third = dir.write(
      "src/H.xml", "<E xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" x=\"&quot;\" />");
  ASSERT_TRUE(engine.ReadXML(first));
  ASSERT_TRUE(engine.ReadXML(second));
  ASSERT_TRUE(engine.ReadXML(third));
  const std::string out = dir.folder("out") + "/";
  EXPECT_TRUE(engine.AddSchemesInfoToXMLFiles(out));
  EXPECT_TRUE(recorder.texts().empty());
  EXPECT_EQ(readAll(out + "Doc_F.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p:Doc xmlns=\"urn:u\" xmlns:p=\"urn:p\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"urn:u /opt/my%20schemes/Doc.xsd\">\n  <A>1</A>\n</p:Doc>\n");
  EXPECT_EQ(readAll(out + "Other_G.XML"),
            "<Other xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\" /opt/my%20schemes/Other.xsd\"><A>1</A></Other>");
  EXPECT_EQ(readAll(out + "E_H.xml"),
            "<E xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" x=\"&quot;\" "
            "xsi:schemaLocation=\" /opt/my%20schemes/E.xsd\" />");
  EXPECT_EQ(readAll(first), plain);
  EXPECT_EQ(readAll(second), stamped);
}

// The first failure stops the whole operation with the standard error message; the copies
// written before it stay.
TEST(AddSchemesInfoToXMLFiles, FailureStops) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  engine.sSchemesDir = "/s/";
  ASSERT_TRUE(engine.ReadXML(dir.write("a.xml", "<A/>")));
  ASSERT_TRUE(engine.ReadXML(dir.write("b.xml", "<B/>")));
  ASSERT_TRUE(engine.ReadXML(dir.write("c.xml", "<C/>")));
  std::filesystem::remove(dir.pathOf("b.xml"));
  const std::string out = dir.folder("out") + "/";
  EXPECT_FALSE(engine.AddSchemesInfoToXMLFiles(out));
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text,
            "Ошибка 53 при генерации файлов:\r\n\r\nФайл не найден.\r\n");
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
  EXPECT_TRUE(std::filesystem::exists(out + "A_a.xml"));
  EXPECT_FALSE(std::filesystem::exists(out + "C_c.xml"));

  // A folder that cannot be written to.
  recorder.clear();
  dir.write("b.xml", "<B/>");
  EXPECT_FALSE(engine.AddSchemesInfoToXMLFiles(dir.pathOf("absent") + "/"));
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text,
            "Ошибка 76 при генерации файлов:\r\n\r\nПуть не найден.\r\n");
}

// A stamped copy of each album sample is namespace-well-formed and still validates against
// its schema.
TEST(AddSchemesInfoToXMLFiles, AlbumSamplesValidate) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::string album = std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/";
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  engine.sSchemesDir = album;
  const char* samples[][3] = {{"ED_Container", "ED_Container_sample.xml",
                               "urn:customs.ru:Information:ExchangeDocuments:ED_Container:5.22.0"},
                              {"ESADout_CU", "ESADout_CU_sample.xml",
                               "urn:customs.ru:Information:CustomsDocuments:ESADout_CU:5.23.0"},
                              {"Inventory", "Inventory_sample.xml",
                               "urn:customs.ru:Information:CustomsDocuments:Inventory:5.22.0"}};
  for (const auto& sample : samples) ASSERT_TRUE(engine.ReadXML(album + "samples/" + sample[1]));
  const std::string out = dir.slashed();
  ASSERT_TRUE(engine.AddSchemesInfoToXMLFiles(out));
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample[1]);
    const std::string copy = out + sample[0] + "_" + sample[1];
    const std::string log = dir.pathOf("xmllint.log");
    const std::string command = "xmllint --noout --schema '" + album + sample[0] + ".xsd' '" +
                                copy + "' >'" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readAll(log);
    EXPECT_EQ(readAll(log), copy + " validates\n");
    // Parsed on its own, the copy gives no namespace error.
    EXPECT_EQ(std::system(("xmllint --noout '" + copy + "' >'" + log + "' 2>&1").c_str()), 0);
    EXPECT_EQ(readAll(log), "");
    // The copy is the sample with the two attributes at the end of the root's start tag.
    std::string expected = readAll(album + "samples/" + sample[1]);
    const std::size_t tagEnd = expected.find('>', expected.find(std::string("<") + sample[0]));
    expected.insert(tagEnd,
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"" +
                        std::string(sample[2]) + " " + album + sample[0] + ".xsd\"");
    EXPECT_EQ(readAll(copy), expected);
  }
}

}  // namespace
}  // namespace ostrel
