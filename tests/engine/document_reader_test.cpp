#include "check_fixture.h"

#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace ostrel::testing;

clsTreeNode* child(clsTreeNode* node, std::size_t position) {
  return node->Children.item(position).get();
}

// Node captions: bracketed or name CR LF documentation; a final point and blanks go.
TEST(DocumentReader, GetNodeCaption) {
  struct Case {
    const char* name;
    const char* documentation;  // nullptr: no "Documentation"
    std::string bracketed;
    std::string full;
  };
  const Case cases[] = {
      {"Code", "Код страны.", "<Код страны>", "Code\r\nКод страны"},
      {"Code", " Код страны . ", "< Код страны . >", "Code\r\n Код страны ."},
      {"Code", "  Код страны .", "<Код страны>", "Code\r\nКод страны"},
      {"Code", "Код", "<Код>", "Code\r\nКод"},
      {"Code", "  .", "<Code>", "Code"},
      {"Code", "", "<Code>", "Code"},
      {"Code", nullptr, "<Code>", "Code"},
      {"Code", "..", "<.>", "Code\r\n."},
  };
  clsXMLViewer engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.documentation ? c.documentation : "(none)");
    Params params;
    if (c.documentation) params.emplace_back("Documentation", std::string(c.documentation));
    clsTreeNode* node = addSchemaNode(engine, engine.ctnXSDTree.get(), c.name, params);
    EXPECT_EQ(engine.GetNodeCaption(*node, true), c.bracketed);
    EXPECT_EQ(engine.GetNodeCaption(*node, false), c.full);
    engine.ctnXSDTree->Children.clear();
  }
}

// A missing file: one warning, false, and no tree is made.
TEST(DocumentReader, MissingFile) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  const std::string path = dir.path() + "/absent.xml";
  EXPECT_FALSE(engine.ReadXML(path));
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Файл не найден: " + path);
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Warning);
  EXPECT_EQ(engine.ctnXMLTree, nullptr);
  EXPECT_TRUE(engine.checkResults().empty());
}

// A file that does not load as XML makes no document node, however far it reads before its
// fault: the tree and the results stay those of the files before it.
TEST(DocumentReader, BrokenFile) {
  TempDir dir;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", required("Документ"));
  addSchemaNode(engine, root, "A", required("Поле"));
  const std::string broken = dir.write("broken.xml", "<R><B>1</B><C>2</C><A>x</A>");
  EXPECT_FALSE(engine.ReadXML(broken));
  EXPECT_EQ(engine.ctnXMLTree, nullptr);
  EXPECT_TRUE(engine.checkResults().empty());

  ASSERT_TRUE(engine.ReadXML(dir.write("good.xml", "<R><A>1</A><X/></R>")));
  const std::vector<CheckResultRow> before = engine.checkResults();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_FALSE(engine.ReadXML(broken));
  EXPECT_EQ(engine.ctnXMLTree->Children.count(), 1u);
  EXPECT_EQ(engine.checkResults().size(), before.size());
  EXPECT_EQ(engine.checkResults()[0].dsc, before[0].dsc);
  EXPECT_FALSE(engine.CheckResult_Bool());
  EXPECT_TRUE(recorder.messages().empty());

  // After an erased tree the earlier results stay readable through a failed reading.
  engine.EraseXMLTree();
  EXPECT_FALSE(engine.ReadXML(broken));
  EXPECT_EQ(engine.ctnXMLTree, nullptr);
  EXPECT_EQ(engine.checkResults().size(), before.size());
}

// A document with a document type declaration is read through the tree parser: its entities
// are expanded as the tree holds them.
TEST(DocumentReader, DocumentTypeDeclaration) {
  TempDir dir;
  clsXMLViewer engine;
  ASSERT_TRUE(engine.ReadXML(dir.write(
      "dtd.xml", "<!DOCTYPE R [<!ENTITY e \"x&#38;#38;y\">]><R><A>&e;&e;</A><B>  &e;</B></R>")));
  clsTreeNode* doc = child(engine.ctnXMLTree.get(), 1);
  ASSERT_EQ(doc->Children.count(), 2u);
  EXPECT_EQ(textParam(*child(doc, 1), "TextValue"), "x&yx&y");
  EXPECT_EQ(textParam(*child(doc, 2), "TextValue"), "  x&y");
}

// Without a schema: the tree is read all the same, one document-level row, no element checks.
TEST(DocumentReader, DocumentWithoutSchema) {
  TempDir dir;
  clsXMLViewer engine;
  const std::string file =
      dir.write("foo.xml", "<p:Foo xmlns:p=\"urn:x\"><p:Bar>1</p:Bar></p:Foo>");
  ASSERT_TRUE(engine.ReadXML(file));
  ASSERT_EQ(engine.checkResults().size(), 1u);
  const CheckResultRow& row = engine.checkResults()[0];
  clsTreeNode* doc = child(engine.ctnXMLTree.get(), 1);
  EXPECT_EQ(row.index, doc->lIndex);
  EXPECT_EQ(row.doc, "p:Foo");
  EXPECT_EQ(row.order, -1);
  EXPECT_EQ(row.text, "Не найдена схема для документа p:Foo");
  EXPECT_EQ(row.dsc, "Не найдена схема для документа p:Foo");
  EXPECT_EQ(row.errNode, "");
  EXPECT_EQ(row.parentNode, "");
  EXPECT_TRUE(engine.CheckResult_Bool());
  EXPECT_FALSE(engine.CheckResultIsValidForAllDocs());
  EXPECT_EQ(doc->sItem, "p:Foo");
  EXPECT_EQ(std::get<bool>(*doc->param("CheckDocResult_Bool")), true);
  EXPECT_EQ(textParam(*doc, "XMLFile"), file);
  EXPECT_EQ(doc->param("CheckNodeResult_Bool"), nullptr);
  EXPECT_EQ(child(doc, 1)->param("CheckNodeResult_Str"), nullptr);
  EXPECT_EQ(child(doc, 1)->param("Documentation"), nullptr);
}

// "TextValue": "" without children, the first child's value when it is text, CDATA or a
// comment, none when the first child is an element.
TEST(DocumentReader, TextValueRule) {
  TempDir dir;
  clsXMLViewer engine;
  ASSERT_TRUE(engine.ReadXML(dir.write("t.xml",
                                       "<R><Empty/><Text>abc</Text><Comment><!--note--></Comment>"
                                       "<Child><X/></Child><Mixed>lead<X/>tail</Mixed>"
                                       "<CData><![CDATA[a<b]]></CData><Blank>   </Blank></R>")));
  clsTreeNode* doc = child(engine.ctnXMLTree.get(), 1);
  EXPECT_EQ(textParam(*doc, "TextValue"), "<none>");
  const std::pair<const char*, const char*> expected[] = {
      {"Empty", ""},     {"Text", "abc"},  {"Comment", "note"}, {"Child", "<none>"},
      {"Mixed", "lead"}, {"CData", "a<b"}, {"Blank", ""}};
  ASSERT_EQ(doc->Children.count(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].first);
    clsTreeNode* node = child(doc, i + 1);
    EXPECT_EQ(node->sItem, expected[i].first);
    EXPECT_EQ(node->sKeyInParent, "");
    EXPECT_EQ(textParam(*node, "TextValue"), expected[i].second);
  }
  // Only elements become nodes.
  EXPECT_EQ(child(doc, 5)->Children.count(), 1u);
}

// Two files in a row: two document nodes, numbers continue, results accumulate.
TEST(DocumentReader, TwoFilesInARow) {
  TempDir dir;
  clsXMLViewer engine;
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", required("Документ"));
  addSchemaNode(engine, root, "A", {{"MaxOccurs", std::string("unbounded")}});
  const std::string first = dir.write("1.xml", "<R><A>1</A><A>2</A></R>");
  const std::string second = dir.write("2.xml", "<R><A>3</A></R>");
  ASSERT_TRUE(engine.ReadXML(first));
  ASSERT_TRUE(engine.ReadXML(second));
  ASSERT_EQ(engine.ctnXMLTree->Children.count(), 2u);
  clsTreeNode* doc1 = child(engine.ctnXMLTree.get(), 1);
  clsTreeNode* doc2 = child(engine.ctnXMLTree.get(), 2);
  EXPECT_EQ(doc1->lIndex, 0);
  EXPECT_EQ(child(doc1, 2)->lIndex, 2);
  EXPECT_EQ(doc2->lIndex, 3);
  EXPECT_EQ(child(doc2, 1)->lIndex, 4);
  EXPECT_EQ(textParam(*doc1, "XMLFile"), first);
  EXPECT_EQ(textParam(*doc2, "XMLFile"), second);
  // Each document without errors gets its own row, for its own document node.
  ASSERT_EQ(engine.checkResults().size(), 2u);
  EXPECT_EQ(engine.checkResults()[0].index, 0);
  EXPECT_EQ(engine.checkResults()[1].index, 3);
  for (const auto& row : engine.checkResults()) {
    EXPECT_EQ(row.text, "Ошибок не обнаружено");
    EXPECT_EQ(row.dsc, "Ошибок не обнаружено");
    EXPECT_EQ(row.doc, "R\r\nДокумент");
    EXPECT_EQ(row.order, -1);
  }
  EXPECT_TRUE(engine.CheckResult_Bool());
  EXPECT_TRUE(engine.CheckResultIsValidForAllDocs());

  // Erasing keeps the results readable; the next reading starts afresh.
  engine.EraseXMLTree();
  EXPECT_EQ(engine.ctnXMLTree, nullptr);
  EXPECT_EQ(engine.checkResults().size(), 2u);
  ASSERT_TRUE(engine.ReadXML(second));
  EXPECT_EQ(engine.checkResults().size(), 1u);
  EXPECT_EQ(child(engine.ctnXMLTree.get(), 1)->lIndex, 0);
}

// Restrictions are copied in list order with their very values; choice-group keys stay behind.
TEST(DocumentReader, CopiesRestrictions) {
  TempDir dir;
  clsXMLViewer engine;
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", required("Документ"));
  const StringList clauses{"##", "[A-Z]"};
  clsTreeNode* a = addSchemaNode(engine, root, "A",
                                 {{"FractDigits", 2.0},
                                  {"LikeClauses", clauses},
                                  {"Choice", true},
                                  {"Choice_Required", false},
                                  {"ChoiceCount", int32_t{1}},
                                  {"SequenceElementInChoice", false},
                                  {"Required", false},
                                  {"MaxOccurs", std::string("")},
                                  {"Documentation", std::string("Элемент А")},
                                  {"DataType", int32_t{8}}});
  ASSERT_TRUE(engine.ReadXML(dir.write("r.xml", "<R><A>12</A></R>")));
  clsTreeNode* node = child(child(engine.ctnXMLTree.get(), 1), 1);
  std::vector<std::string> keys;
  for (const auto& entry : *node->collParams) keys.push_back(entry.key());
  const std::vector<std::string> expected = {"Documentation",
                                             "DataType",
                                             "Required",
                                             "Choice",
                                             "MaxOccurs",
                                             "LikeClauses",
                                             "FractDigits",
                                             "TextValue",
                                             "CheckNodeResult_Bool",
                                             "CheckNodeResult_Str"};
  EXPECT_EQ(keys, expected);
  const auto& copied = std::get<StringList>(*node->param("LikeClauses"));
  EXPECT_EQ(&copied.items(), &std::get<StringList>(*a->param("LikeClauses")).items());
  EXPECT_EQ(std::get<double>(*node->param("FractDigits")), 2.0);
}

// Schema keys: own prefix by local name, other prefixes as written, a default namespace of
// the element itself through the registry; a letter-case difference is still found.
TEST(DocumentReader, SchemaLookup) {
  TempDir dir;
  clsXMLViewer engine;
  engine.collPrefixByNamespace.add(std::string("c"), "urn:c");
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", required("Документ"));
  for (const char* name : {"A", "q:B", "c:C", "D", "E"})
    addSchemaNode(engine, root, name, optional(name));
  ASSERT_TRUE(
      engine.ReadXML(dir.write("r.xml",
                               "<p:R xmlns:p=\"urn:r\"><p:A/><q:B xmlns:q=\"urn:q\"/>"
                               "<C xmlns=\"urn:c\"/><D xmlns=\"urn:unregistered\"/>"
                               "<D xmlns=\"urn:r\"/><p:e/><c:C xmlns:c=\"urn:c\"/></p:R>")));
  clsTreeNode* doc = child(engine.ctnXMLTree.get(), 1);
  const std::pair<const char*, const char*> expected[] = {
      {"p:A", "A"}, {"q:B", "q:B"}, {"C", "c:C"},  {"D", "D"},
      {"D", "D"},   {"p:e", "E"},   {"c:C", "c:C"}};
  ASSERT_EQ(doc->Children.count(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(child(doc, i + 1)->sItem, expected[i].first);
    EXPECT_EQ(textParam(*child(doc, i + 1), "Documentation"), expected[i].second);
  }
}

// Processing instructions are no elements: they become no node and no unrecognised row.
TEST(DocumentReader, ProcessingInstructionIsPassedOver) {
  TempDir dir;
  clsXMLViewer engine;
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", required("Документ"));
  addSchemaNode(engine, root, "A", required("Элемент А"));
  ASSERT_TRUE(engine.ReadXML(dir.write("r.xml", "<R><?note text?><A>1</A></R>")));
  clsTreeNode* doc = child(engine.ctnXMLTree.get(), 1);
  ASSERT_EQ(doc->Children.count(), 1u);
  EXPECT_EQ(child(doc, 1)->sItem, "A");
  EXPECT_EQ(rowTexts(engine), std::vector<std::string>{"Ошибок не обнаружено"});
}

// A deeply nested document is read without recursion trouble, numbered in document order.
TEST(DocumentReader, DeepDocument) {
  TempDir dir;
  clsXMLViewer engine;
  const int depth = 200;
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<E>";
  for (int i = 0; i < depth; ++i) xml += "</E>";
  ASSERT_TRUE(engine.ReadXML(dir.write("deep.xml", xml)));
  clsTreeNode* node = child(engine.ctnXMLTree.get(), 1);
  for (int i = 1; i < depth; ++i) {
    ASSERT_EQ(node->Children.count(), 1u);
    node = child(node, 1);
    EXPECT_EQ(node->lIndex, i);
  }
  EXPECT_EQ(textParam(*node, "TextValue"), "");
}

}  // namespace
}  // namespace ostrel
