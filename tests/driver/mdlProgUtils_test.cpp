#include "driver/mdlProgUtils.h"
#include "driver/work_folders.h"
#include "driver/work_folders_p.h"

#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "engine/shared_schemas.h"
#include "platform/ui/prompter.h"
#include "platform/ui/wait_cursor.h"
#include "platform/xml/dom.h"
#include "services/xml_document_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <unistd.h>
#include "tests/driver/check_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using TempDir = ::ostrel::test_support::TempDir;

using ostrel::test_support::codeDoc;
using ostrel::test_support::codeSchema;
using ostrel::test_support::writeFile;
using ostrel::testing::readAll;
using Fixture = ostrel::test_support::CheckFixture;

std::unique_ptr<xml::Document> parse(const std::string& text) {
  auto document = std::make_unique<xml::Document>();
  EXPECT_TRUE(document->loadXML(text));
  return document;
}

std::vector<std::string> docsOfRows(const clsXMLViewer& engine) {
  std::vector<std::string> docs;
  for (const CheckResultRow& row : engine.checkResults()) docs.push_back(row.doc);
  return docs;
}

// A file that does not load: false, bCheckResult stays true, the empty status and the cursor
// reset still come, and the load error is shown.
TEST(CheckXMLFile, FileThatDoesNotLoad) {
  Fixture f;
  std::string path = f.file("broken.xml", "<A><Code>12</A>");
  ui::RecordingWaitCursor cursor;
  ui::setThreadWaitCursor(&cursor);
  std::vector<std::string> statuses;
  bool bCheckResult = false;
  bool ok = CheckXMLFile(f.engine, path, bCheckResult,
                         [&](const std::string& s) { statuses.push_back(s); });
  ui::setThreadWaitCursor(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(bCheckResult);
  EXPECT_THAT(statuses, ElementsAre("Проверка файла " + path + " ...", ""));
  EXPECT_EQ(cursor.sets, 1);
  EXPECT_EQ(cursor.resets, 1);
  EXPECT_FALSE(cursor.shown);
  EXPECT_THAT(f.prompter.texts(), ElementsAre("Ошибка при загрузке файла " + path));
}

// A NUL character after the root element: the file does not load, whichever way it would have
// been read (a plain document, a container), and nothing of it is read.
TEST(CheckXMLFile, NulCharacterAfterTheRoot) {
  const std::pair<const char*, std::string> cases[] = {
      {"plain", codeDoc("A", "12") + std::string("\0<x/>", 5)},
      {"container", "<ED_Container><ContainerDoc><DocBody>" + codeDoc("A", "12") +
                        "</DocBody></ContainerDoc></ED_Container>" + std::string("\0", 1)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Fixture f;
    const std::string path = f.file("nul.xml", text);
    bool bCheckResult = false;
    EXPECT_FALSE(CheckXMLFile(f.engine, path, bCheckResult, {}));
    EXPECT_EQ(f.engine.ctnXMLTree, nullptr);
    EXPECT_TRUE(f.engine.checkResults().empty());
    EXPECT_THAT(f.prompter.texts(), ElementsAre("Ошибка при загрузке файла " + path));
  }
}

// A malformed document whose schema shows a warning: only the load error is shown, and the
// schema is as if it had not been read (the next document of that schema shows the warning);
// with an engine of its own and with one that shares a store, after another schema was read.
TEST(CheckXMLFile, MalformedDocumentReadsNoSchema) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "own");
    Fixture f;
    writeFile(f.schemes.slashed() + "W.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:w=\"urn:test:W\" "
              "xmlns:m=\"urn:test:M\" targetNamespace=\"urn:test:W\">"
              "<xs:import namespace=\"urn:test:M\" schemaLocation=\"Missing.xsd\"/>"
              "<xs:element name=\"W\" type=\"xs:string\"/></xs:schema>");
    if (shared) f.engine.shareSchemas(std::make_shared<SharedSchemas>());
    bool bCheckResult = false;
    ASSERT_TRUE(CheckXMLFile(f.engine, f.file("a.xml", codeDoc("A", "12")), bCheckResult, {}));
    const std::size_t filesBefore = f.engine.arrXSDFiles.size();
    const std::string broken = f.file("broken.xml", "<W xmlns=\"urn:test:W\">x</W><");
    EXPECT_FALSE(CheckXMLFile(f.engine, broken, bCheckResult, {}));
    EXPECT_THAT(f.prompter.texts(), ElementsAre("Ошибка при загрузке файла " + broken));
    EXPECT_FALSE(f.schemaRead("W"));
    EXPECT_TRUE(f.schemaRead("A"));
    EXPECT_EQ(f.engine.arrXSDFiles.size(), filesBefore);
    EXPECT_EQ(f.engine.collPrefixByNamespace.find("urn:test:W"), nullptr);

    f.prompter.clear();
    ASSERT_TRUE(
        CheckXMLFile(f.engine, f.file("w.xml", "<W xmlns=\"urn:test:W\">x</W>"), bCheckResult, {}));
    EXPECT_THAT(f.prompter.texts(),
                ElementsAre("Ошибка! Не найден файл " + f.schemes.slashed() + "Missing.xsd"));
    EXPECT_TRUE(f.schemaRead("W"));
    EXPECT_TRUE(f.schemaRead("A"));
  }
}

// A work folder that cannot be made (the private area is taken by a plain file): false, with
// the folder message, and the empty status and the cursor reset all the same.
TEST(CheckXMLFile, WorkFolderCannotBeCreated) {
  Fixture f;
  std::string path = f.file("doc.xml", codeDoc("A", "12"));
  TempDir temp;
  writeFile(temp.slashed() + "ostrel-" + std::to_string(::geteuid()), "taken");
  const char* previous = std::getenv("TMPDIR");
  std::string saved = previous ? previous : "";
  ::setenv("TMPDIR", temp.slashed().c_str(), 1);
  ui::RecordingWaitCursor cursor;
  ui::setThreadWaitCursor(&cursor);
  std::vector<std::string> statuses;
  bool bCheckResult = false;
  bool ok = CheckXMLFile(f.engine, path, bCheckResult,
                         [&](const std::string& s) { statuses.push_back(s); });
  ui::setThreadWaitCursor(nullptr);
  if (previous)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(bCheckResult);
  EXPECT_THAT(statuses, ElementsAre("Проверка файла " + path + " ...", ""));
  EXPECT_FALSE(cursor.shown);
  EXPECT_THAT(f.prompter.texts(),
              ElementsAre("Ошибка при создании каталога " + temp.slashed() + "ostrel-" +
                          std::to_string(::geteuid()) + "/Ostrel_DRIVER_TESTS/" +
                          f.engine.workDirTag() + "/"));
  EXPECT_EQ(f.engine.ctnXMLTree, nullptr);
}

// The summary of a check: its text, colour and result, and CheckResultSummary says the same
// afterwards; the work folder is gone.
TEST(CheckXMLFile, SummaryAndWorkFolder) {
  struct Case {
    const char* name;
    std::string text;
    bool checkResult;
    std::string summary;
    uint32_t color;
  } cases[] = {
      {"valid", codeDoc("A", "12"), true, "Ошибок не обнаружено.", 0xFF0000},
      {"wrong value", codeDoc("A", "123"), false, "Обнаружены ошибки.", 0x0000FF},
      {"no schema", "<Unknown><Code>12</Code></Unknown>", false, "Не все документы были проверены.",
       0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::string workDir;
    ASSERT_TRUE(PrepareWorkDir(f.engine, workDir));
    bool bCheckResult = false;
    EXPECT_TRUE(CheckXMLFile(f.engine, f.file("doc.xml", c.text), bCheckResult, {}));
    EXPECT_EQ(bCheckResult, c.checkResult);
    std::string summary;
    uint32_t color = 0;
    EXPECT_EQ(CheckResultSummary(f.engine, summary, color), c.checkResult);
    EXPECT_EQ(summary, c.summary);
    EXPECT_EQ(color, c.color);
    EXPECT_FALSE(fs::exists(workDir));
    EXPECT_NE(f.engine.ctnXMLTree, nullptr);
  }
}

// Engines that share a schema store check as an engine of their own does: the warning of a
// schema that imports a missing file is shown to each engine that reads it (once per engine);
// an engine that ends leaves the others' schemas whole.
TEST(SharedSchemas, EnginesCheckWithOneReading) {
  Fixture f;
  writeFile(f.schemes.slashed() + "W.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:w=\"urn:test:W\" "
            "xmlns:m=\"urn:test:M\" targetNamespace=\"urn:test:W\">"
            "<xs:import namespace=\"urn:test:M\" schemaLocation=\"Missing.xsd\"/>"
            "<xs:element name=\"W\" type=\"xs:string\"/></xs:schema>");
  auto store = std::make_shared<SharedSchemas>();
  auto check = [&](clsXMLViewer& engine, const std::string& text) {
    engine.sSchemesDir = f.schemes.slashed();
    engine.shareSchemas(store);
    bool bCheckResult = false;
    EXPECT_TRUE(CheckXMLFile(engine, f.file("doc.xml", text), bCheckResult, {}));
    std::vector<std::string> rows;
    for (const CheckResultRow& row : engine.checkResults()) rows.push_back(row.dsc);
    return rows;
  };
  std::vector<std::string> expected;
  {
    Fixture alone;
    bool bCheckResult = false;
    EXPECT_TRUE(
        CheckXMLFile(alone.engine, alone.file("doc.xml", codeDoc("A", "123")), bCheckResult, {}));
    for (const CheckResultRow& row : alone.engine.checkResults()) expected.push_back(row.dsc);
  }
  auto first = std::make_unique<clsXMLViewer>();
  clsXMLViewer second;
  EXPECT_EQ(check(*first, codeDoc("A", "123")), expected);
  check(*first, "<W xmlns=\"urn:test:W\">x</W>");
  check(*first, "<W xmlns=\"urn:test:W\">x</W>");
  check(second, "<W xmlns=\"urn:test:W\">x</W>");
  first.reset();
  EXPECT_EQ(check(second, codeDoc("A", "123")), expected);
  const std::string warning = "Ошибка! Не найден файл " + f.schemes.slashed() + "Missing.xsd";
  EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{warning, warning}));
}

// A batch's checks keep the work folder for the next one, which empties it before its own work
// but for the work copies of plain documents: those stay and are written over by later checks
// (a container's check removes them); removeWorkDir takes it away.
TEST(CheckXMLFile, BatchKeepsTheWorkFolder) {
  Fixture f;
  std::string workDir;
  ASSERT_TRUE(PrepareWorkDir(f.engine, workDir));
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(workDir))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  bool bCheckResult = false;
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("doc.xml", codeDoc("A", "12")), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  EXPECT_THAT(names(), ElementsAre("A_0"));
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("b.xml", codeDoc("B", "34")), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  EXPECT_THAT(names(), ElementsAre("A_0", "B_0"));
  const std::string shorterA = "<A xmlns=\"urn:test:A\"><Code>1</Code></A>";
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("a2.xml", shorterA), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  EXPECT_FALSE(bCheckResult);
  EXPECT_THAT(names(), ElementsAre("A_0", "B_0"));
  EXPECT_EQ(readAll(workDir + "A_0"), shorterA);
  EXPECT_EQ(readAll(workDir + "B_0"), codeDoc("B", "34"));
  EXPECT_TRUE(
      CheckXMLFile(f.engine,
                   f.file("c.xml", "<ED_Container><ContainerDoc><DocBody>" + codeDoc("B", "1") +
                                       "</DocBody></ContainerDoc></ED_Container>"),
                   bCheckResult, {}, WorkFolderAfterCheck::Kept));
  EXPECT_THAT(names(), ElementsAre("DocBody_1.XML"));
  const std::string plainB = codeDoc("B", "1");
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("b.xml", plainB), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  EXPECT_THAT(names(), ElementsAre("B_0"));
  EXPECT_EQ(readAll(workDir + "B_0"), plainB);
  // A folder taken away between two checks is made again.
  fs::remove_all(workDir);
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("doc.xml", codeDoc("A", "12")), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  EXPECT_THAT(names(), ElementsAre("A_0"));
  removeWorkDir(f.engine);
  EXPECT_FALSE(fs::exists(workDir));
  // A file that no check wrote goes with the folder as well.
  EXPECT_TRUE(CheckXMLFile(f.engine, f.file("doc.xml", codeDoc("A", "12")), bCheckResult, {},
                           WorkFolderAfterCheck::Kept));
  std::ofstream(workDir + "stray.txt") << "x";
  removeWorkDir(f.engine);
  EXPECT_FALSE(fs::exists(workDir));
}

// A list of files is removed whole, a long one (a large container's members) on several threads
// as well as a short one; a file that is not there is passed over.
TEST(KeptFolders, RemoveFiles) {
  for (int count : {3, 300}) {
    SCOPED_TRACE(count);
    TempDir dir;
    FileList files{dir.slashed() + "missing"};
    for (int n = 1; n <= count; ++n)
      files.push_back(dir.write("DocBody_" + std::to_string(n) + ".XML"));
    driver_detail::KeptFolders::removeFiles(files);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// Three DocBody, the second with two child nodes: DocBody_1.XML and DocBody_2.XML (the third
// member), schemas read for the first and third members only.
TEST(UnpackContainerDoc, SkipsBodiesWithSeveralChildren) {
  Fixture f;
  auto document = parse("<ED_Container><ContainerDoc><DocBody>" + codeDoc("A", "11") +
                        "</DocBody></ContainerDoc><ContainerDoc><DocBody>" + codeDoc("B", "22") +
                        "<X/></DocBody></ContainerDoc><ContainerDoc><DocBody>" +
                        codeDoc("C", "33") + "</DocBody></ContainerDoc></ED_Container>");
  std::string workDir;
  ASSERT_TRUE(PrepareWorkDir(f.engine, workDir));
  FileList files;
  EXPECT_EQ(UnpackContainerDoc(*document, workDir, files, &f.engine), 2);
  EXPECT_THAT(files, ElementsAre(workDir + "DocBody_1.XML", workDir + "DocBody_2.XML"));
  xml::Document second;
  ASSERT_TRUE(second.load(files[1]));
  EXPECT_EQ(second.documentElement().nodeName(), "C");
  EXPECT_EQ(second.documentElement().text(), "33");
  EXPECT_TRUE(f.schemaRead("A"));
  EXPECT_FALSE(f.schemaRead("B"));
  EXPECT_TRUE(f.schemaRead("C"));
  fs::remove_all(workDir);
}

// A container without any member is read through the whole check as one document under the
// container's root element name.
TEST(CheckXMLFile, ContainerWithoutMembersIsOneDocument) {
  Fixture f;
  std::string path =
      f.file("c.xml", "<ED_Container><ContainerDoc><DocBody>" + codeDoc("A", "11") +
                          "<X/></DocBody></ContainerDoc><ContainerDoc><DocBody><Y/>" +
                          codeDoc("B", "22") + "</DocBody></ContainerDoc></ED_Container>");
  bool bCheckResult = true;
  EXPECT_TRUE(CheckXMLFile(f.engine, path, bCheckResult, {}));
  EXPECT_FALSE(bCheckResult);
  ASSERT_EQ(f.engine.ctnXMLTree->Children.count(), 1u);
  EXPECT_EQ(f.engine.ctnXMLTree->Children.item(1)->sItem, "ED_Container");
  EXPECT_THAT(docsOfRows(f.engine), ElementsAre("ED_Container"));
  EXPECT_EQ(f.engine.checkResults()[0].dsc, "Не найдена схема для документа ED_Container");
  EXPECT_FALSE(f.schemaRead("A"));
}

// A container's members are read as one document each, in order.
TEST(CheckXMLFile, ContainerMembersAreDocuments) {
  Fixture f;
  std::string path =
      f.file("c.xml", "<ED_Container><ContainerDoc><DocBody>" + codeDoc("A", "11") +
                          "</DocBody></ContainerDoc><ContainerDoc><DocBody>" + codeDoc("C", "3") +
                          "</DocBody></ContainerDoc></ED_Container>");
  bool bCheckResult = true;
  EXPECT_TRUE(CheckXMLFile(f.engine, path, bCheckResult, {}));
  EXPECT_FALSE(bCheckResult);
  ASSERT_EQ(f.engine.ctnXMLTree->Children.count(), 2u);
  EXPECT_THAT(docsOfRows(f.engine), ElementsAre("A\r\nДокумент A", "C\r\nДокумент C"));
  EXPECT_EQ(f.engine.checkResults()[0].dsc, "Ошибок не обнаружено");
  EXPECT_EQ(f.engine.checkResults()[1].order, 1);
}

// A plain document gives the same check whichever way it is read: straight from its file, or
// loaded as a tree (a document type declaration, "ContainerDoc" in a text, UTF-16). The
// document is recorded under its work copy, and a failed reading leaves no tree.
TEST(CheckXMLFile, PlainDocumentReadEitherWay) {
  const std::string body = "<A xmlns=\"urn:test:A\"><Code>123</Code><Note>ContainerDoc</Note></A>";
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"direct", "<A xmlns=\"urn:test:A\"><Code>123</Code><Note>x</Note></A>"},
      {"document type",
       "<!DOCTYPE A [<!ENTITY x \"x\">]><A "
       "xmlns=\"urn:test:A\"><Code>123</Code><Note>&x;</Note></A>"},
      {"container name in a text", body},
      {"UTF-16", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body)},
  };
  std::vector<std::string> first;
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Fixture f;
    bool bCheckResult = true;
    ASSERT_TRUE(CheckXMLFile(f.engine, f.file("doc.xml", text), bCheckResult, {}));
    EXPECT_FALSE(bCheckResult);
    std::vector<std::string> rows;
    for (const CheckResultRow& row : f.engine.checkResults()) rows.push_back(row.dsc);
    if (first.empty()) first = rows;
    EXPECT_EQ(rows, first);
    ASSERT_EQ(f.engine.ctnXMLTree->Children.count(), 1u);
    const Value* file = f.engine.ctnXMLTree->Children.item(1)->param("XMLFile");
    ASSERT_NE(file, nullptr);
    EXPECT_THAT(std::get<std::string>(*file), ::testing::EndsWith("/A_0"));
  }
  EXPECT_EQ(first.size(), 2u);  // the code's value and the unknown element

  // A container in UTF-16 without a byte order mark is still unpacked.
  Fixture f;
  std::string container;
  for (char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?><ED_Container><ContainerDoc><DocBody>" +
                    codeDoc("A", "11") + "</DocBody></ContainerDoc>" + "<ContainerDoc><DocBody>" +
                    codeDoc("B", "22") + "</DocBody></ContainerDoc></ED_Container>")
    container += std::string{c, '\0'};
  bool bCheckResult = false;
  ASSERT_TRUE(CheckXMLFile(f.engine, f.file("c.xml", container), bCheckResult, {}));
  EXPECT_TRUE(bCheckResult);
  EXPECT_EQ(f.engine.ctnXMLTree->Children.count(), 2u);
}

// A plain document with root Foo is copied byte for byte as Foo_0 and its schema Foo is read;
// without an engine nothing is copied.
TEST(CopySingleDoc, CopiesAsRootNameUnderscoreZero) {
  Fixture f;
  std::string text =
      "<?xml version=\"1.0\"?>\n<Foo xmlns=\"urn:test:Foo\">\n  <Code>12</Code>\n</Foo>\n";
  std::string source = f.file("plain.xml", text);
  std::unique_ptr<xml::Document> document = LoadXMLFile(source, true);
  ASSERT_NE(document, nullptr);
  TempDir work;
  FileList files;
  EXPECT_EQ(CopySingleDoc(source, *document, work.slashed(), files, nullptr), 0);
  EXPECT_THAT(files, ElementsAre(""));
  EXPECT_FALSE(fs::exists(work.slashed() + "Foo_0"));
  EXPECT_EQ(CopySingleDoc(source, *document, work.slashed(), files, &f.engine), 1);
  EXPECT_THAT(files, ElementsAre(work.slashed() + "Foo_0"));
  EXPECT_EQ(readAll(work.slashed() + "Foo_0"), text);
  EXPECT_TRUE(f.schemaRead("Foo"));
}

// ReadXMLFiles starts a new document tree each time; a list whose files are all missing leaves
// no tree.
TEST(ReadXMLFiles, ErasesThenReads) {
  Fixture f;
  f.engine.ReadXSD(f.engine.ctnXSDTree, "A", true);
  std::string one = f.file("1.xml", codeDoc("A", "12"));
  std::string two = f.file("2.xml", codeDoc("A", "34"));
  EXPECT_TRUE(ReadXMLFiles(f.engine, {one, two}));
  EXPECT_EQ(f.engine.ctnXMLTree->Children.count(), 2u);
  EXPECT_TRUE(ReadXMLFiles(f.engine, {one}));
  EXPECT_EQ(f.engine.ctnXMLTree->Children.count(), 1u);
  EXPECT_FALSE(ReadXMLFiles(f.engine, {f.files.slashed() + "missing.xml"}));
  EXPECT_EQ(f.engine.ctnXMLTree, nullptr);
  EXPECT_FALSE(ReadXMLFiles(f.engine, {}));
}

// A listed file that cannot be read leaves a document unchecked: the summary says so instead
// of reporting no errors for the files that were read.
TEST(ReadXMLFiles, UnreadFileShowsInTheSummary) {
  Fixture f;
  f.engine.ReadXSD(f.engine.ctnXSDTree, "A", true);
  std::string one = f.file("1.xml", codeDoc("A", "12"));
  const std::string missing = f.files.slashed() + "missing.xml";
  for (const auto& list : {FileList{one, missing}, FileList{missing, one}}) {
    f.prompter.clear();
    EXPECT_TRUE(ReadXMLFiles(f.engine, list));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Файл не найден: " + missing});
    std::string summary;
    uint32_t color = 0;
    EXPECT_FALSE(CheckResultSummary(f.engine, summary, color));
    EXPECT_EQ(summary, "Не все документы были проверены.");
    EXPECT_EQ(color, 0x0000FFu);
  }
  EXPECT_TRUE(ReadXMLFiles(f.engine, {one}));
  std::string summary;
  uint32_t color = 0;
  EXPECT_TRUE(CheckResultSummary(f.engine, summary, color));
}

// Two engines checking at once in two threads keep to their own work folders and results.
TEST(CheckXMLFile, TwoEnginesAtOnce) {
  TempDir schemes;
  writeFile(schemes.slashed() + "A.xsd", codeSchema("A"));
  TempDir files;
  const std::string valid = files.slashed() + "valid.xml";
  const std::string invalid = files.slashed() + "invalid.xml";
  writeFile(valid, codeDoc("A", "12"));
  writeFile(invalid, "<ED_Container><ContainerDoc><DocBody>" + codeDoc("A", "1") +
                         "</DocBody></ContainerDoc><ContainerDoc><DocBody>" + codeDoc("A", "22") +
                         "</DocBody></ContainerDoc></ED_Container>");
  auto worker = [&](const std::string& file, bool expected, std::string& workDir, int& mismatches) {
    ui::RecordingPrompter prompter;
    ui::ScopedPrompter scope(prompter);
    clsXMLViewer engine;
    engine.sSchemesDir = schemes.slashed();
    if (!PrepareWorkDir(engine, workDir)) ++mismatches;
    for (int i = 0; i < 30; ++i) {
      bool bCheckResult = !expected;
      if (!CheckXMLFile(engine, file, bCheckResult, {}) || bCheckResult != expected) ++mismatches;
    }
    if (!prompter.messages().empty()) ++mismatches;
  };
  std::string dirOne, dirTwo;
  int mismatchesOne = 0, mismatchesTwo = 0;
  std::thread one(worker, valid, true, std::ref(dirOne), std::ref(mismatchesOne));
  std::thread two(worker, invalid, false, std::ref(dirTwo), std::ref(mismatchesTwo));
  one.join();
  two.join();
  EXPECT_EQ(mismatchesOne, 0);
  EXPECT_EQ(mismatchesTwo, 0);
  EXPECT_NE(dirOne, dirTwo);
  EXPECT_FALSE(fs::exists(dirOne));
  EXPECT_FALSE(fs::exists(dirTwo));
}

// --- rebuilding a container ------------------------------------------------------------------

// The first child element of that name, or an empty node.
xml::Node child(const xml::Node& node, const std::string& name) {
  std::vector<xml::Node> found = node.selectNodes(name);
  return found.empty() ? xml::Node() : found.front();
}

std::string childNames(const xml::Node& node) {
  std::string names;
  for (const xml::Node& child : node.childNodes()) names += child.nodeName() + " ";
  return names;
}

// The real sample container with Order, AFVersion and AFDate: the edited second member goes back
// into its own DocBody; everything else stays as it was and the folder is emptied.
TEST(PackContainerDoc, PutsEditedMemberBackInPlace) {
  std::string sample =
      std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/samples/ED_Container_sample.xml";
  xml::Document container;
  ASSERT_TRUE(container.load(sample));
  std::vector<xml::Node> docs = container.documentElement().selectNodes("ContainerDoc");
  ASSERT_EQ(docs.size(), 2u);
  for (xml::Node& doc : docs) {
    xml::Node body = doc.firstChild();
    const char* ns = "urn:customs.ru:Information:ExchangeDocuments:ED_Container:5.22.0";
    const std::pair<const char*, const char*> heads[] = {
        {"Order", "1"}, {"AFVersion", "5.23.0"}, {"AFDate", "2024-05-24"}};
    for (const auto& [name, value] : heads) {
      xml::Node e = container.createNode(xml::NodeType::Element, name, ns);
      e.setText(value);
      doc.insertBefore(e, body);
    }
  }
  const std::string firstBefore = child(docs[0], "DocBody").firstChild().xml();
  TempDir work;
  FileList files;
  ASSERT_EQ(UnpackContainerDoc(container, work.slashed(), files, nullptr), 2);

  xml::Document member;
  ASSERT_TRUE(member.load(files[1]));
  xml::Node number = child(member.documentElement(), "NumberOfInvent");
  ASSERT_TRUE(number);
  number.setText("7");
  ASSERT_TRUE(member.save(files[1]));

  EXPECT_TRUE(PackContainerDoc(container, work.slashed()));
  xml::Node root = container.documentElement();
  EXPECT_EQ(childNames(root), "cat_ru:DocumentID ContainerDoc ContainerDoc ");
  docs = root.selectNodes("ContainerDoc");
  ASSERT_EQ(docs.size(), 2u);
  for (const xml::Node& doc : docs) {
    EXPECT_EQ(childNames(doc), "Order AFVersion AFDate DocBody ");
    EXPECT_EQ(child(doc, "AFVersion").text(), "5.23.0");
  }
  EXPECT_EQ(child(docs[0], "DocBody").firstChild().xml(), firstBefore);
  xml::Node inventory = child(docs[1], "DocBody").firstChild();
  EXPECT_EQ(inventory.nodeName(), "Inventory");
  EXPECT_EQ(child(inventory, "NumberOfInvent").text(), "7");
  EXPECT_EQ(inventory.getAttribute("xmlns"),
            "urn:customs.ru:Information:CustomsDocuments:Inventory:5.22.0");
  EXPECT_TRUE(fs::is_empty(work.slashed()));

  // Saved and loaded again, the rebuilt container has the edited member in place.
  TempDir saved;
  ASSERT_TRUE(container.save(saved.slashed() + "c.xml"));
  xml::Document reloaded;
  ASSERT_TRUE(reloaded.load(saved.slashed() + "c.xml"));
  EXPECT_EQ(childNames(child(reloaded.documentElement(), "ContainerDoc")),
            "Order AFVersion AFDate DocBody ");
  std::vector<xml::Node> bodies = reloaded.documentElement().selectNodes("ContainerDoc/DocBody");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(child(bodies[1].firstChild(), "NumberOfInvent").text(), "7");
}

// Twelve members: DocBody_10 and DocBody_2 go back to the tenth and second places whatever
// the listing order; bodies with several children stay untouched.
TEST(PackContainerDoc, MemberNumberDecidesThePlace) {
  std::string text = "<ED_Container xmlns=\"urn:c\">";
  for (int i = 1; i <= 12; ++i) {
    text += "<ContainerDoc><DocBody><M" + std::to_string(i) + " xmlns=\"urn:m\"><V>" +
            std::to_string(i) + "</V></M" + std::to_string(i) + "></DocBody></ContainerDoc>";
    if (i == 5) text += "<ContainerDoc><DocBody><X/><Y/></DocBody></ContainerDoc>";
  }
  text += "</ED_Container>";
  auto container = parse(text);
  TempDir work;
  FileList files;
  ASSERT_EQ(UnpackContainerDoc(*container, work.slashed(), files, nullptr), 12);
  for (int n : {10, 2}) {
    xml::Document member;
    ASSERT_TRUE(member.load(files[n - 1]));
    member.documentElement().firstChild().setText("edited " + std::to_string(n));
    ASSERT_TRUE(member.save(files[n - 1]));
  }
  EXPECT_TRUE(PackContainerDoc(*container, work.slashed()));
  std::vector<xml::Node> bodies = container->documentElement().selectNodes("ContainerDoc/DocBody");
  ASSERT_EQ(bodies.size(), 13u);
  std::vector<std::string> seen;
  for (const xml::Node& body : bodies) seen.push_back(childNames(body) + body.text());
  EXPECT_THAT(seen, ElementsAre("M1 1", "M2 edited 2", "M3 3", "M4 4", "M5 5", "X Y ", "M6 6",
                                "M7 7", "M8 8", "M9 9", "M10 edited 10", "M11 11", "M12 12"));
  EXPECT_TRUE(fs::is_empty(work.slashed()));
}

// Files that cannot be put back change nothing: an empty root, a file that does not load, a
// number beyond the unpacked members, another name. The folder is emptied either way.
TEST(PackContainerDoc, FilesThatCannotBePutBack) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"empty root", "DocBody_1.XML", "<?xml version=\"1.0\"?><M/>"},
      {"does not load", "DocBody_1.XML", "<M><V>"},
      {"beyond the members", "DocBody_2.XML", "<N><V>2</V></N>"},
      {"other name", "Other_1.xml", "<N><V>2</V></N>"},
      {"no extension", "DocBody_1", "<N><V>2</V></N>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto container = parse(
        "<ED_Container><Head>h</Head><ContainerDoc><DocBody><M><V>1</V></M></DocBody></"
        "ContainerDoc></ED_Container>");
    const std::string before = container->documentElement().xml();
    TempDir work;
    writeFile(work.slashed() + c.file, c.text);
    EXPECT_FALSE(PackContainerDoc(*container, work.slashed()));
    EXPECT_EQ(container->documentElement().xml(), before);
    EXPECT_TRUE(fs::is_empty(work.slashed()));
  }
}

// The file name extension is matched in any letter case.
TEST(PackContainerDoc, ExtensionInAnyCase) {
  auto container = parse("<R><ContainerDoc><DocBody><M><V>1</V></M></DocBody></ContainerDoc></R>");
  TempDir work;
  writeFile(work.slashed() + "DocBody_1.xml", "<M><V>new</V></M>");
  EXPECT_TRUE(PackContainerDoc(*container, work.slashed()));
  EXPECT_EQ(container->documentElement().text(), "new");
}

// The rows that the validator alone gives mark the elements they are about, so that the tree's
// error pictures and the error walk find them: an element out of place (reported at its parent's
// check, after its own), a container's envelope (on its first document).
TEST(CheckXMLFile, RowsOfTheValidatorMarkTheirElements) {
  const std::string album = std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/";
  struct Case {
    const char* name;
    const char* sample;
    std::string from;
    std::string to;
  } cases[] = {
      {"neighbours swapped", "Inventory",
       "<InvDocName>CMR</InvDocName><InvDocNumber>1234567</InvDocNumber>",
       "<InvDocNumber>1234567</InvDocNumber><InvDocName>CMR</InvDocName>"},
      {"the envelope's attribute missing", "ED_Container", " DocumentModeID=\"1006058E\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = readAll(album + "samples/" + c.sample + "_sample.xml");
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    TempDir dir;
    const std::string file = dir.path() + "/mutant.xml";
    writeFile(file, text);
    clsXMLViewer engine;
    engine.setExactCheck(true);
    engine.sSchemesDir = album;
    ui::RecordingPrompter prompts;
    ui::ScopedPrompter scope(prompts);
    bool result = true;
    ASSERT_TRUE(CheckXMLFile(engine, file, result, {}));
    EXPECT_FALSE(result);
    std::vector<const clsTreeNode*> nodes;
    std::function<void(const clsTreeNode&)> collect = [&](const clsTreeNode& node) {
      nodes.push_back(&node);
      for (const auto& child : node.Children) collect(*child.value);
    };
    collect(*engine.ctnXMLTree);
    std::size_t errors = 0;
    for (const CheckResultRow& row : engine.checkResults()) {
      if (row.order < 1) continue;
      ++errors;
      const auto node = std::find_if(nodes.begin(), nodes.end(),
                                     [&](const clsTreeNode* n) { return n->lIndex == row.index; });
      ASSERT_NE(node, nodes.end());
      const Value* passed = (*node)->param("CheckNodeResult_Bool");
      ASSERT_NE(passed, nullptr);
      EXPECT_EQ(std::get<bool>(*passed), false) << row.dsc;
      EXPECT_EQ((*node)->textParam(keys::CheckNodeResultStr), row.dsc);
    }
    EXPECT_EQ(errors, 1u);
  }
}

}  // namespace
}  // namespace ostrel
