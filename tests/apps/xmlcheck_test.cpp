// The checker's library in-process: the command line, the output forms and the exit statuses.
#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <sstream>

namespace ostrel::xmlcheck {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kNoSchemaFolder =
    "no schema folder: give --schemes DIR, set OSTREL_SCHEMES_DIR, or keep one for the viewer "
    "(ostrel-view --schemes DIR), which stores it as XSDSchemesDir under "
    "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR";

// Wrong command lines give the reason; right ones give the options.
TEST(CommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    std::string error;
  } cases[] = {
      {{"--frobnicate", "a.xml"}, "/s", "unknown option: --frobnicate"},
      {{"-x", "a.xml"}, "/s", "unknown option: -x"},
      {{"--schemes"}, nullptr, "option --schemes needs a value"},
      {{"--schemes", "/s"}, nullptr, "no files to check"},
      {{"a.xml"}, nullptr, kNoSchemaFolder},
      {{"--schemes=", "a.xml"}, nullptr, kNoSchemaFolder},
      {{"a.xml"}, "", kNoSchemaFolder},
      {{"--jobs", "0", "a.xml"},
       "/s",
       "bad value of --jobs: \"0\" (a whole number from 1 to 1024)"},
      {{"--jobs=x", "a.xml"}, "/s", "bad value of --jobs: \"x\" (a whole number from 1 to 1024)"},
      {{"--jobs=", "a.xml"}, "/s", "bad value of --jobs: \"\" (a whole number from 1 to 1024)"},
      {{"--jobs", "+3", "a.xml"},
       "/s",
       "bad value of --jobs: \"+3\" (a whole number from 1 to 1024)"},
      {{"--jobs=-2", "a.xml"}, "/s", "bad value of --jobs: \"-2\" (a whole number from 1 to 1024)"},
      {{"--jobs", "4x", "a.xml"},
       "/s",
       "bad value of --jobs: \"4x\" (a whole number from 1 to 1024)"},
      {{"--jobs", "2000", "a.xml"},
       "/s",
       "bad value of --jobs: \"2000\" (a whole number from 1 to 1024)"},
      {{"--format", "xml", "a.xml"}, "/s", "bad value of --format: \"xml\" (text or json)"},
      {{"--dump-schema", "T", "a.xml"}, "/s", "--dump-schema takes no files"},
      {{"--dump-schema="}, "/s", "option --dump-schema needs a schema title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ParseOutcome outcome = parseCommandLine(c.args, c.environment);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// Options in any order, both spellings of values, the environment's folder as default.
TEST(CommandLine, Options) {
  ParseOutcome o = parseCommandLine(
      {"b.xml", "--format=json", "--jobs", "4", "--schemes", "/x", "--", "-c.xml"}, "/env");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.options.schemesDir, "/x");
  EXPECT_EQ(o.options.format, Format::Json);
  EXPECT_EQ(o.options.jobs, 4);
  EXPECT_THAT(o.options.files, ElementsAre("b.xml", "-c.xml"));

  o = parseCommandLine({"a.xml", "-"}, "/env");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.options.schemesDir, "/env");
  EXPECT_EQ(o.options.format, Format::Text);
  EXPECT_EQ(o.options.jobs, kJobsOfCores);
  EXPECT_THAT(o.options.files, ElementsAre("a.xml", "-"));

  // --jobs without a number: one worker per core; the word after it is a file unless it looks
  // like a number.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--jobs", "2", "--jobs", "a.xml"},
        std::vector<std::string>{"--jobs", "--format=json", "a.xml"},
        std::vector<std::string>{"a.xml", "--jobs"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    o = parseCommandLine(args, "/env");
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.options.jobs, kJobsOfCores);
    EXPECT_THAT(o.options.files, ElementsAre("a.xml"));
  }

  o = parseCommandLine({"--dump-schema", "ESADout_CU", "--schemes=/s"}, nullptr);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.options.dumpSchemaTitle, "ESADout_CU");
  EXPECT_TRUE(o.options.files.empty());
}

// The schema folder: --schemes, then the environment, then the folder kept for the viewer,
// which is asked for only when neither gives one.
TEST(CommandLine, SchemaFolderFallback) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    const char* saved;  // nullptr: no setting reader
    std::string folder;
    bool asked;
  } cases[] = {
      {{"--schemes", "/opt", "a.xml"}, "/env", "/kept", "/opt", false},
      {{"a.xml", "--schemes=/opt"}, nullptr, "/kept", "/opt", false},
      {{"a.xml"}, "/env", "/kept", "/env", false},
      {{"a.xml"}, nullptr, "/kept", "/kept", true},
      {{"a.xml"}, "", "/kept", "/kept", true},
      {{"--schemes=", "a.xml"}, nullptr, "/kept", "/kept", true},
      {{"--dump-schema", "T"}, nullptr, "/kept", "/kept", true},
      {{"a.xml"}, "/env", nullptr, "/env", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + (c.environment ? std::string(" env ") + c.environment : ""));
    bool asked = false;
    SavedSchemesDir saved;
    if (c.saved)
      saved = [&] {
        asked = true;
        return std::string(c.saved);
      };
    ParseOutcome o = parseCommandLine(c.args, c.environment, saved);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.options.schemesDir, c.folder);
    EXPECT_EQ(asked, c.asked);
  }
  // An empty setting counts as none.
  ParseOutcome o = parseCommandLine({"a.xml"}, nullptr, [] { return std::string(); });
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, kNoSchemaFolder);
  // --help and --version need no folder and do not look for one.
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    bool asked = false;
    o = parseCommandLine({arg}, nullptr, [&] {
      asked = true;
      return std::string();
    });
    EXPECT_TRUE(o.ok);
    EXPECT_FALSE(asked);
  }
}

// A wrong command line: status 64, the reason and the usage text on standard error only.
TEST(Run, UsageError) {
  std::ostringstream out, err;
  EXPECT_EQ(run({"--jobs", "0", "a.xml"}, "/tmp", out, err, false), 64);
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(err.str(), StartsWith("ostrel-xmlcheck: bad value of --jobs: \"0\""));
  EXPECT_THAT(err.str(), HasSubstr("usage: ostrel-xmlcheck --schemes DIR"));
}

// A schema folder that does not exist is a wrong command line too.
TEST(Run, MissingSchemaFolder) {
  std::ostringstream out, err;
  EXPECT_EQ(run({"--schemes", "/nonexistent/ostrel", "a.xml"}, nullptr, out, err, false), 64);
  EXPECT_THAT(err.str(),
              StartsWith("ostrel-xmlcheck: Каталог схем документов /nonexistent/ostrel не "
                         "существует или в данный момент недоступен.\nusage:"));
}

// --help prints the usage on standard output and succeeds.
TEST(Run, Help) {
  std::ostringstream out, err;
  EXPECT_EQ(run({"--help"}, nullptr, out, err, false), 0);
  EXPECT_THAT(out.str(), StartsWith("usage: ostrel-xmlcheck"));
  EXPECT_EQ(err.str(), "");
}

// --version prints the project's version alone and succeeds, whatever else is given.
TEST(Run, Version) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--version", "a.xml", "--jobs", "2"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(run(args, nullptr, out, err, false), 0);
    EXPECT_EQ(out.str(), std::string("ostrel-xmlcheck ") + OSTREL_VERSION + "\n");
    EXPECT_EQ(err.str(), "");
  }
}

FileResult twoDocuments() {
  FileResult r;
  r.file = "c.xml";
  r.loaded = true;
  r.checkResult = false;
  r.summary = "Обнаружены ошибки.";
  r.color = 0x0000FF;
  r.rows = {
      {3, "A\r\nДокумент A", 1, "t1", "e1", "p1", "Первая\r\nпричина"},
      {5, "A\r\nДокумент A", 2, "t2", "e2", "p2", "Вторая"},
      {9, "B\r\nДокумент B", -1, "Ошибок не обнаружено", "", "", "Ошибок не обнаружено"},
  };
  r.messages = {{"Ошибка при загрузке\r\nфайла", ui::Icon::Warning, ui::Buttons::Ok, ui::Answer::Ok,
                 "OstrelXMLViewer"}};
  return r;
}

// Text: the XMLCheckResults.txt layout with LF line ends, then the summary.
TEST(Output, Text) {
  EXPECT_EQ(formatText(twoDocuments()),
            "Результаты проверки файла c.xml\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "1. Первая\nпричина\n"
            "2. Вторая\n"
            "\n"
            "\n"
            "B\nДокумент B\n"
            "\n"
            "Ошибок не обнаружено\n"
            "Обнаружены ошибки.\n");
  FileResult failed;
  failed.file = "x.xml";
  EXPECT_EQ(formatText(failed), "Результаты проверки файла x.xml\n\nФайл не проверен.\n");
  EXPECT_EQ(formatMessagesForStderr(twoDocuments()),
            "OstrelXMLViewer: warning: Ошибка при загрузке\nфайла\n");
}

// The validator's verdicts beside the rows: rows split where a document's first error or its
// document-level row starts, each paired by its member number; the envelope first, a member
// without rows (not read by the check) last.
TEST(Output, XsdPairedWithRows) {
  std::vector<CheckResultRow> rows = {
      {0, "A", -1, "", "", "", "Ошибок не обнаружено"},
      {2, "A", 1, "", "", "", "Первая"},
      {4, "A", 2, "", "", "", "Вторая"},
      {7, "B", 1, "", "", "", "Третья"},
  };
  xml::XsdFileVerdict verdict;
  verdict.documents = {{"E", true, 0, true, {}},
                       {"A", false, 1, true, {}},
                       {"A", false, 2, false, {{7, "m2"}}},
                       {"C", false, 3, false, {{0, "m3"}}},
                       {"B", false, 4, false, {{12, "m4"}}}};
  XsdResult paired = pairWithRows(rows, {1, 2, 4}, verdict);
  EXPECT_FALSE(paired.valid);
  struct Expected {
    std::string caption;
    std::size_t firstRow, rowCount;
    bool valid;
    std::string firstMessage;
  } expected[] = {{"E", 0, 0, true, ""},
                  {"A", 0, 1, true, ""},
                  {"A", 1, 2, false, "m2"},
                  {"B", 3, 1, false, "m4"},
                  {"C", 4, 0, false, "m3"}};
  ASSERT_EQ(paired.documents.size(), std::size(expected));
  for (std::size_t i = 0; i < paired.documents.size(); ++i) {
    SCOPED_TRACE(i);
    const XsdDocumentResult& d = paired.documents[i];
    EXPECT_EQ(d.caption, expected[i].caption);
    EXPECT_EQ(d.firstRow, expected[i].firstRow);
    EXPECT_EQ(d.rowCount, expected[i].rowCount);
    EXPECT_EQ(d.valid, expected[i].valid);
    EXPECT_EQ(d.messages.empty() ? "" : d.messages.front().text, expected[i].firstMessage);
  }
  EXPECT_EQ(xsdLines(paired.documents[2]),
            "Проверка по XSD: обнаружены ошибки\r\nСтрока 7: m2\r\n");
  EXPECT_EQ(xsdLines(paired.documents[4]), "Проверка по XSD: обнаружены ошибки\r\nm3\r\n");
  EXPECT_EQ(xsdLines(paired.documents[1]), "Проверка по XSD: документ соответствует схеме\r\n");

  // The rows about an envelope come last, under its name: they are its block's.
  rows.push_back({0, "E", 1, clsXMLViewer::kEnvelopeRowText, "", "", "Конверт"});
  paired = pairWithRows(rows, {1, 2, 4}, verdict);
  ASSERT_EQ(paired.documents.size(), std::size(expected));
  EXPECT_EQ(paired.documents[0].firstRow, 4u);
  EXPECT_EQ(paired.documents[0].rowCount, 1u);
  EXPECT_EQ(paired.documents[3].caption, "B");
  EXPECT_EQ(paired.documents[3].rowCount, 1u);
}

// JSON Lines: the fields in their order, texts as they are (CR LF kept).
TEST(Output, Json) {
  EXPECT_EQ(
      formatJsonLine(twoDocuments()),
      R"({"file":"c.xml","loaded":true,"checkResult":false,"summary":"Обнаружены ошибки.","color":255,)"
      R"("rows":[{"index":3,"doc":"A\r\nДокумент A","order":1,"text":"t1","errNode":"e1","parentNode":"p1","dsc":"Первая\r\nпричина"},)"
      R"({"index":5,"doc":"A\r\nДокумент A","order":2,"text":"t2","errNode":"e2","parentNode":"p2","dsc":"Вторая"},)"
      R"({"index":9,"doc":"B\r\nДокумент B","order":-1,"text":"Ошибок не обнаружено","errNode":"","parentNode":"","dsc":"Ошибок не обнаружено"}],)"
      R"("messages":[{"icon":"warning","text":"Ошибка при загрузке\r\nфайла"}]})"
      "\n");
  FileResult odd;
  odd.file = "bad\xff.xml";
  EXPECT_EQ(formatJsonLine(odd),
            "{\"file\":\"bad\xEF\xBF\xBD.xml\",\"loaded\":false,\"checkResult\":false,\"summary\":"
            "\"\",\"color\":0,"
            "\"rows\":[],\"messages\":[]}\n");
}

// The exit status: 2 over 1 over 0.
TEST(Output, ExitStatus) {
  FileResult ok;
  ok.loaded = true;
  ok.checkResult = true;
  FileResult errors = ok;
  errors.checkResult = false;
  FileResult failed;
  EXPECT_EQ(exitStatusOf(ok), 0);
  EXPECT_EQ(exitStatusOf(errors), 1);
  EXPECT_EQ(exitStatusOf(failed), 2);
  EXPECT_EQ(combineExitStatus(combineExitStatus(0, 2), 1), 2);
  EXPECT_EQ(combineExitStatus(combineExitStatus(0, 1), 0), 1);
}

// A worker whose engine cannot be made reports its files as not checked, in input order, and
// the run goes on: with one job and with several.
TEST(CheckFiles, EngineThatCannotBeMade) {
  const std::vector<std::string> files = {"a.xml", "b.xml", "c.xml"};
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::vector<FileResult> results;
    checkFiles(
        "/nonexistent/", files, jobs, [&](const FileResult& r) { results.push_back(r); }, {}, false,
        []() -> std::unique_ptr<clsXMLViewer> { throw std::bad_alloc(); });
    ASSERT_EQ(results.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(results[i].file, files[i]);
      EXPECT_FALSE(results[i].loaded);
      EXPECT_EQ(exitStatusOf(results[i]), 2);
    }
  }
}

// A file's result is the same whatever files come before it, in whatever order, with any
// number of jobs: a prefixed root whose title was read for an earlier file is still not found,
// and a schema's warning is shown with every file that reads it.
TEST(CheckFiles, ResultsDoNotDependOnOtherFiles) {
  test_support::TempDir dir;
  const std::string schemes = dir.folder("s") + "/";
  dir.write("s/Doc.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:d=\"urn:d\" "
            "targetNamespace=\"urn:d\" elementFormDefault=\"qualified\"><xs:element name=\"Doc\">"
            "<xs:complexType><xs:sequence><xs:element name=\"A\" type=\"xs:string\"/>"
            "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  dir.write("s/W.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:w=\"urn:w\" "
            "xmlns:m=\"urn:m\" targetNamespace=\"urn:w\">"
            "<xs:import namespace=\"urn:m\" schemaLocation=\"Missing.xsd\"/>"
            "<xs:element name=\"W\" type=\"xs:string\"/></xs:schema>");
  const std::vector<std::string> files = {
      dir.write("plain.xml", "<Doc xmlns=\"urn:d\"><A>1</A></Doc>"),
      dir.write("prefixed.xml", "<p:Doc xmlns:p=\"urn:d\"><p:A>1</p:A></p:Doc>"),
      dir.write("w1.xml", "<W xmlns=\"urn:w\">x</W>"),
      dir.write("w2.xml", "<W xmlns=\"urn:w\">y</W>"),
      dir.write("container.xml",
                "<ED_Container><ContainerDoc><DocBody><W xmlns=\"urn:w\">z</W></DocBody>"
                "</ContainerDoc><ContainerDoc><DocBody><p:Doc xmlns:p=\"urn:d\"><p:A>2</p:A>"
                "</p:Doc></DocBody></ContainerDoc></ED_Container>"),
  };
  auto outputs = [&](const std::vector<std::string>& batch, int jobs) {
    std::map<std::string, std::string> byFile;
    checkFiles(schemes, batch, jobs,
               [&](const FileResult& r) {
                 byFile[r.file] = formatJsonLine(r) + formatMessagesForStderr(r) +
                                  std::to_string(exitStatusOf(r));
               },
               {});
    return byFile;
  };
  std::map<std::string, std::string> alone;
  for (const std::string& file : files) alone[file] = outputs({file}, 1).at(file);
  const std::string warning =
      "OstrelXMLViewer: warning: Ошибка! Не найден файл " + schemes + "Missing.xsd\n";
  EXPECT_THAT(alone[files[1]], HasSubstr("\"Не найдена схема для документа p:Doc\""));
  EXPECT_THAT(alone[files[1]], ::testing::EndsWith("1"));
  EXPECT_THAT(alone[files[0]], ::testing::EndsWith("0"));
  EXPECT_THAT(alone[files[3]], ::testing::EndsWith(warning + "0"));

  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {0, 0, 1, 2, 2, 4, 1}};
  for (const auto& order : orders) {
    std::vector<std::string> batch;
    for (std::size_t i : order) batch.push_back(files[i]);
    for (int jobs : {1, 2, 4, kJobsOfCores}) {
      SCOPED_TRACE(testing::PrintToString(order) + " jobs " + std::to_string(jobs));
      for (const auto& [file, output] : outputs(batch, jobs))
        EXPECT_EQ(output, alone[file]) << file;
    }
  }
}

// The root's name as the first bytes show it: after a byte order mark, the declaration,
// comments and processing instructions; none for a document type declaration, for a root
// beyond the first 4 KiB, for no root at all or a missing file.
TEST(RootNameHint, NameOfTheFirstElement) {
  test_support::TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"plain", "<ESADout_CU xmlns=\"urn:x\"><A/></ESADout_CU>", "ESADout_CU"},
      {"declared",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a > b -->\n"
       "<?pi data?><p:Doc xmlns:p=\"urn:d\"/>",
       "p:Doc"},
      {"empty root", "<R/>", "R"},
      {"closed at once", "<R>text</R>", "R"},
      {"doctype", "<?xml version=\"1.0\"?><!DOCTYPE R []><R/>", ""},
      {"far", std::string(5000, ' ') + "<R/>", ""},
      {"no root", "<?xml version=\"1.0\"?><!-- nothing", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rootNameHint(dir.write(std::string(c.name) + ".xml", c.content)), c.expected);
  }
  EXPECT_EQ(rootNameHint(dir.pathOf("missing.xml")), "");
}

// Many files of two titles, one schema much larger than the other, with workers that put off
// the files whose schema is being read: every file's result is the one it has alone.
TEST(CheckFiles, PutOffFilesKeepTheirResults) {
  test_support::TempDir dir;
  const std::string schemes = dir.folder("s") + "/";
  std::string elements;
  for (int i = 0; i < 3000; ++i)
    elements +=
        "<xs:element name=\"E" + std::to_string(i) + "\" type=\"xs:string\" minOccurs=\"0\"/>";
  dir.write("s/Big.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:b=\"urn:b\" "
            "targetNamespace=\"urn:b\" elementFormDefault=\"qualified\"><xs:element name=\"Big\">"
            "<xs:complexType><xs:sequence>" +
                elements + "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  dir.write("s/Small.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:m=\"urn:m\" "
            "targetNamespace=\"urn:m\" elementFormDefault=\"qualified\"><xs:element name=\"Small\">"
            "<xs:complexType><xs:sequence><xs:element name=\"N\" type=\"xs:int\"/>"
            "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  std::vector<std::string> files;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    files.push_back(
        i % 3 == 0
            ? dir.write("big" + n + ".xml", "<Big xmlns=\"urn:b\"><E1>" + n + "</E1></Big>")
            : dir.write("small" + n + ".xml", "<Small xmlns=\"urn:m\"><N>" + n +
                                                  (i % 5 == 0 ? "</N><Z/>" : "</N>") + "</Small>"));
  }
  auto outputs = [&](int jobs) {
    std::vector<std::string> lines;
    checkFiles(schemes, files, jobs,
               [&](const FileResult& r) { lines.push_back(r.file + formatJsonLine(r)); }, {});
    return lines;
  };
  const std::vector<std::string> one = outputs(1);
  ASSERT_EQ(one.size(), files.size());
  EXPECT_THAT(one[5], HasSubstr("\"checkResult\":false"));
  EXPECT_THAT(one[1], HasSubstr("\"checkResult\":true"));
  for (int jobs : {2, 4, 8}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(outputs(jobs), one);
  }
}

}  // namespace
}  // namespace ostrel::xmlcheck
