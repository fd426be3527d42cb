// The built ostrel-xmlcheck as a black box: exact output and exit status of each case, the
// input and the expected output kept together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using TempDir = ::ostrel::test_support::TempDir;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the checker in `folder` with the given arguments; OSTREL_SCHEMES_DIR is removed from the
// environment unless given.
Outcome runChecker(const std::string& folder, const std::vector<std::string>& args,
                   const char* schemesEnvironment = nullptr) {
  TempDir capture;
  const std::string outPath = capture.path() + "/out";
  const std::string errPath = capture.path() + "/err";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OSTREL_SCHEMES_DIR=", 19) != 0) env.emplace_back(*e);
  if (schemesEnvironment) env.push_back(std::string("OSTREL_SCHEMES_DIR=") + schemesEnvironment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore{OSTREL_XMLCHECK};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      outcome.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = readAll(outPath);
  outcome.err = readAll(errPath);
  return outcome;
}

// A schema titled A (own prefix a): the root holds one required element Code of two digits.
const char* kSchemaA = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:a="urn:test:A" targetNamespace="urn:test:A" elementFormDefault="qualified">
  <xs:element name="A">
    <xs:annotation><xs:documentation>Документ A</xs:documentation></xs:annotation>
    <xs:complexType><xs:sequence>
      <xs:element name="Code" type="a:Code2Type">
        <xs:annotation><xs:documentation>Код</xs:documentation></xs:annotation>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
  <xs:simpleType name="Code2Type"><xs:restriction base="xs:string"><xs:pattern value="\d{2}"/></xs:restriction></xs:simpleType>
</xs:schema>
)";

// A folder with the schema A and a few documents.
struct Workspace {
  TempDir dir;
  Workspace() {
    dir.write("schemes/A.xsd", kSchemaA);
    dir.write("valid.xml", R"(<A xmlns="urn:test:A"><Code>12</Code></A>)");
    dir.write("wrong.xml", R"(<A xmlns="urn:test:A"><Code>123</Code></A>)");
    dir.write("missing.xml", R"(<A xmlns="urn:test:A"><Other/></A>)");
    dir.write("noschema.xml", R"(<B><Code>12</Code></B>)");
    dir.write("broken.xml", R"(<A><Code>12</A>)");
    dir.write(
        "container.xml",
        R"(<ED_Container><ContainerDoc><DocBody><A xmlns="urn:test:A"><Code>12</Code></A></DocBody></ContainerDoc>)"
        R"(<ContainerDoc><DocBody><A xmlns="urn:test:A"><Code>1</Code></A></DocBody></ContainerDoc></ED_Container>)");
  }
};

// The JSON line of each kind of file, and the exit status it gives alone.
TEST(XmlcheckJson, OneFileEach) {
  Workspace ws;
  struct Case {
    const char* file;
    int status;
    std::string line;
  } cases[] = {
      {"valid.xml", 0,
       R"({"file":"valid.xml","loaded":true,"checkResult":true,"summary":"Ошибок не обнаружено.","color":16711680,)"
       R"("rows":[{"index":0,"doc":"A\r\nДокумент A","order":-1,"text":"Ошибок не обнаружено","errNode":"","parentNode":"","dsc":"Ошибок не обнаружено"}],"messages":[]})"},
      {"wrong.xml", 1,
       R"({"file":"wrong.xml","loaded":true,"checkResult":false,"summary":"Обнаружены ошибки.","color":255,)"
       R"("rows":[{"index":1,"doc":"A\r\nДокумент A","order":1,)"
       R"("text":"Введено неверное значение - 123\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##",)"
       R"("errNode":"Code\r\nКод","parentNode":"",)"
       R"("dsc":"Для элемента <Код> введено неверное значение - 123\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##"}],"messages":[]})"},
      {"missing.xml", 1,
       R"({"file":"missing.xml","loaded":true,"checkResult":false,"summary":"Обнаружены ошибки.","color":255,)"
       R"("rows":[{"index":1,"doc":"A\r\nДокумент A","order":1,"text":"Элемент не распознан","errNode":"Other","parentNode":"A\r\nДокумент A",)"
       R"("dsc":"В узле <Документ A> обнаружен нераспознанный элемент <Other>"},)"
       R"({"index":0,"doc":"A\r\nДокумент A","order":2,"text":"Отсутствует обязательный элемент","errNode":"Code\r\nКод","parentNode":"A\r\nДокумент A",)"
       R"("dsc":"В узле <Документ A> отсутствует обязательный элемент <Код>"}],"messages":[]})"},
      {"noschema.xml", 1,
       R"({"file":"noschema.xml","loaded":true,"checkResult":false,"summary":"Не все документы были проверены.","color":255,)"
       R"("rows":[{"index":0,"doc":"B","order":-1,"text":"Не найдена схема для документа B","errNode":"","parentNode":"","dsc":"Не найдена схема для документа B"}],"messages":[]})"},
      {"broken.xml", 2,
       R"({"file":"broken.xml","loaded":false,"checkResult":true,"summary":"","color":0,"rows":[],)"
       R"("messages":[{"icon":"error","text":"Ошибка при загрузке файла broken.xml"}]})"},
      {"absent.xml", 2,
       R"({"file":"absent.xml","loaded":false,"checkResult":true,"summary":"","color":0,"rows":[],)"
       R"("messages":[{"icon":"error","text":"Ошибка при загрузке файла absent.xml"}]})"},
      {"container.xml", 1,
       R"({"file":"container.xml","loaded":true,"checkResult":false,"summary":"Обнаружены ошибки.","color":255,)"
       R"("rows":[{"index":0,"doc":"A\r\nДокумент A","order":-1,"text":"Ошибок не обнаружено","errNode":"","parentNode":"","dsc":"Ошибок не обнаружено"},)"
       R"({"index":3,"doc":"A\r\nДокумент A","order":1,)"
       R"("text":"Введено неверное значение - 1\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##",)"
       R"("errNode":"Code\r\nКод","parentNode":"",)"
       R"("dsc":"Для элемента <Код> введено неверное значение - 1\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##"}],"messages":[]})"},
  };
  std::string all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = runChecker(ws.dir.path(), {"--schemes", "schemes", "--format", "json", c.file});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.line + "\n");
    EXPECT_EQ(o.err, "");
    all += c.line + "\n";
  }
  // All files at once, with several workers: the same lines in input order, the worst status.
  std::vector<std::string> args{"--format", "json", "--jobs", "3"};
  for (const Case& c : cases) args.push_back(c.file);
  Outcome o = runChecker(ws.dir.path(), args, "schemes");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, all);
}

// Text: the results layout, the summary; the message boxes go to standard error.
TEST(XmlcheckText, Layout) {
  Workspace ws;
  Outcome o = runChecker(ws.dir.path(),
                         {"--schemes", "schemes", "wrong.xml", "broken.xml", "container.xml"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out,
            "Результаты проверки файла wrong.xml\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "1. Для элемента <Код> введено неверное значение - 123\n"
            "Строка не соответствует ни одному из допустимых шаблонов.\n"
            "Допустимы строки вида:\n"
            "\t##\n"
            "Обнаружены ошибки.\n"
            "\n"
            "Результаты проверки файла broken.xml\n"
            "\n"
            "Файл не проверен.\n"
            "\n"
            "Результаты проверки файла container.xml\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "Ошибок не обнаружено\n"
            "1. Для элемента <Код> введено неверное значение - 1\n"
            "Строка не соответствует ни одному из допустимых шаблонов.\n"
            "Допустимы строки вида:\n"
            "\t##\n"
            "Обнаружены ошибки.\n");
  EXPECT_EQ(o.err, "OstrelXMLViewer: error: Ошибка при загрузке файла broken.xml\n");
}

// Wrong command lines: status 64, nothing on standard output, the reason and the usage.
TEST(XmlcheckUsage, WrongCommandLines) {
  Workspace ws;
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    std::string firstLine;
  } cases[] = {
      {{"--schemes", "schemes", "--bogus", "valid.xml"},
       nullptr,
       "ostrel-xmlcheck: unknown option: --bogus"},
      {{"valid.xml", "--schemes"}, nullptr, "ostrel-xmlcheck: option --schemes needs a value"},
      {{"--schemes", "schemes"}, nullptr, "ostrel-xmlcheck: no files to check"},
      {{"valid.xml"},
       nullptr,
       "ostrel-xmlcheck: no schema folder: give --schemes DIR or set OSTREL_SCHEMES_DIR"},
      {{"--jobs", "0", "valid.xml"},
       "schemes",
       "ostrel-xmlcheck: bad value of --jobs: \"0\" (a whole number from 1 to 1024)"},
      {{"--schemes", "nowhere", "valid.xml"},
       nullptr,
       "ostrel-xmlcheck: Каталог схем документов nowhere не существует или в данный момент "
       "недоступен."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    Outcome o = runChecker(ws.dir.path(), c.args, c.environment);
    EXPECT_EQ(o.status, 64);
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, StartsWith(c.firstLine + "\nusage: ostrel-xmlcheck --schemes DIR"));
  }
}

// The schema tree of the title A as JSON, params in their order and typed; an unknown title
// gives the bare root and status 2.
TEST(XmlcheckDumpSchema, SmallSchema) {
  Workspace ws;
  Outcome o = runChecker(ws.dir.path(), {"--schemes", "schemes", "--dump-schema", "A"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(
      o.out,
      R"({"name":"","index":-1,"key":"","params":{},"children":[)"
      R"({"name":"A","index":0,"key":"A","params":{"MaxOccurs":"","Required":true,"Documentation":"Документ A"},"children":[)"
      R"({"name":"Code","index":1,"key":"Code","params":{"MaxOccurs":"","LikeClauses":["##"],"MaxLen":255,"DataType":8,"Required":true,"Documentation":"Код"},"children":[]}]}],)"
      R"("messages":[]})"
      "\n");
  o = runChecker(ws.dir.path(), {"--dump-schema", "Nothing"}, "schemes");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, R"({"name":"","index":-1,"key":"","params":{},"children":[],"messages":[]})"
                   "\n");
}

// --- the examples --------------------------------------------------------------------------

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples";
const std::vector<std::string> kExampleFiles{"documents/ExampleDeclaration_valid.xml",
                                             "documents/ExampleDeclaration_errors.xml",
                                             "documents/ExampleContainer.xml"};

// The examples give their expected output (kept beside this test) and status 1.
TEST(XmlcheckExamples, ExpectedOutput) {
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args{"--schemes", "schemes", "--format", format};
    args.insert(args.end(), kExampleFiles.begin(), kExampleFiles.end());
    Outcome o = runChecker(kExamples, args);
    EXPECT_EQ(o.status, 1);
    std::string expected =
        readAll(std::string(OSTREL_SOURCE_DIR) + "/tests/apps/expected/examples." +
                (std::string(format) == "json" ? "jsonl" : "txt"));
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(o.err, "");
  }
}

// Four workers give exactly the output of one, in input order, over a list with repeats.
TEST(XmlcheckExamples, JobsKeepInputOrder) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i)
    files.insert(files.end(), kExampleFiles.rbegin(), kExampleFiles.rend());
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> one{"--schemes", "schemes", "--format", format, "--jobs", "1"};
    std::vector<std::string> four{"--schemes", "schemes", "--format", format, "--jobs", "4"};
    one.insert(one.end(), files.begin(), files.end());
    four.insert(four.end(), files.begin(), files.end());
    Outcome a = runChecker(kExamples, one);
    Outcome b = runChecker(kExamples, four);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(b.status, 1);
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
  }
}

// The example schema's tree: root, then the content of the base type before the extension's.
TEST(XmlcheckExamples, DumpSchema) {
  Outcome o =
      runChecker(kExamples, {"--schemes", "schemes", "--dump-schema", "ExampleDeclaration"});
  EXPECT_EQ(o.status, 0);
  EXPECT_THAT(
      o.out,
      StartsWith(
          R"({"name":"","index":-1,"key":"","params":{},"children":[{"name":"ExampleDeclaration","index":0,"key":"ExampleDeclaration",)"));
  EXPECT_THAT(
      o.out,
      HasSubstr(R"("children":[{"name":"exc:DocumentID","index":1,"key":"exc:DocumentID",)"));
  EXPECT_THAT(o.out, HasSubstr(R"({"name":"INN","index":)"));
  EXPECT_THAT(o.out, HasSubstr(R"("Choice":true,)"));
  EXPECT_THAT(o.out, HasSubstr(R"("messages":[]})"
                               "\n"));
}

}  // namespace
