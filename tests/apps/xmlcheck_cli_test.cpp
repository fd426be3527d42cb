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
#include "services/schemes_setting.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

// The process environment, declared by hand as POSIX asks; runChecker copies it and changes two
// variables for the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using TempDir = ::ostrel::test_support::TempDir;

using ostrel::testing::readAll;

// What one run left behind. The status stays -1 when the checker could not be started or did not
// exit by itself, for instance after a crash, so such a run matches none of the statuses expected
// below.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the checker in `folder` with the given arguments; OSTREL_SCHEMES_DIR is removed from the
// environment unless given. The user's settings are those under configHome, by default an
// empty folder of the run's own.
Outcome runChecker(const std::string& folder, const std::vector<std::string>& args,
                   const char* schemesEnvironment = nullptr, const std::string& configHome = {}) {
  // The captured streams go to a folder apart from the one the checker runs in, so they never mix
  // with the input files. The same folder doubles as the default settings home, where no registry
  // file exists.
  TempDir capture;
  const std::string outPath = capture.path() + "/out";
  const std::string errPath = capture.path() + "/err";
  std::vector<std::string> env;
  // Both variables are dropped before new values are added, so the settings of whoever runs the
  // tests cannot decide a result. The lengths 19 and 16 take in the equals sign, which keeps
  // variables whose names merely begin the same way.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OSTREL_SCHEMES_DIR=", 19) != 0 &&
        std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
      env.emplace_back(*e);
  if (schemesEnvironment) env.push_back(std::string("OSTREL_SCHEMES_DIR=") + schemesEnvironment);
  env.push_back("XDG_CONFIG_HOME=" + (configHome.empty() ? capture.path() : configHome));
  // The pointers refer to the characters inside env, so env must be complete before this loop: a
  // later push_back could move the strings and leave the child with dangling entries. The same
  // holds for argStore and argv below. Both arrays need a closing null.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The first argument is also the path handed to posix_spawn, which does not search PATH. The
  // child changes its folder before the program is started, so OSTREL_XMLCHECK has to be an
  // absolute path.
  std::vector<std::string> argStore{OSTREL_XMLCHECK};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The actions run in the child in the order they are added. Standard output and error go to
  // files rather than pipes, so a long output cannot block the child while the parent is waiting
  // for it. Standard input is /dev/null, so a read ends at once instead of hanging the test.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The change of folder makes relative arguments such as "schemes" or "valid.xml" resolve inside
  // the given folder, while the test process keeps its own working folder. The call is an
  // extension, as its _np suffix says.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  Outcome outcome;
  // posix_spawn returns zero on success and an error number otherwise. The exit status is taken
  // just for a normal exit; WEXITSTATUS has no meaning for a child ended by a signal.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      outcome.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read after waitpid, when the child has finished writing both files.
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
  // Declared before the constructor body runs, so the folder exists when the first file is
  // written. The documents differ in one point each: "12" fits the two-digit pattern, "123" does
  // not, Other is unknown to the schema, B has no schema file, and the Code tag of broken.xml is
  // never closed. The container joins a valid member and a member with the one-digit value "1".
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
  // Each line is compared in full, so the order of the fields and the escapes count too. In raw
  // strings "\r\n" stays as the four characters that JSON writes. A file that cannot be loaded has
  // no rows, and its "checkResult" is still true, so "loaded" and the status 2 tell it from a good
  // one. In the container the bad Code has index 3, which fits one count running over both
  // members: A 0, Code 1, A 2, Code 3.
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
  // Collects the expected lines in the order of the cases, to be compared with one run over the
  // whole list.
  std::string all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file is named relative to the workspace, and the output repeats the name as given, so
    // the expected lines hold wherever the temporary folder lies.
    Outcome o = runChecker(ws.dir.path(), {"--schemes", "schemes", "--format", "json", c.file});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.line + "\n");
    // In JSON the message about an unreadable file is part of the line, so standard error stays
    // empty even for broken.xml and absent.xml.
    EXPECT_EQ(o.err, "");
    all += c.line + "\n";
  }
  // All files at once, with several workers: the same lines in input order, the worst status.
  std::vector<std::string> args{"--format", "json", "--jobs", "3"};
  for (const Case& c : cases) args.push_back(c.file);
  // The schema folder comes from the environment here and from --schemes above, so equal lines
  // also show that both ways lead to the same folder. The statuses of the seven files are 0, 1, 1,
  // 1, 2, 2 and 1, and the run gives the highest.
  Outcome o = runChecker(ws.dir.path(), args, "schemes");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, all);
}

// Text: the results layout, the summary; the message boxes go to standard error.
TEST(XmlcheckText, Layout) {
  Workspace ws;
  // The unreadable file stands in the middle, which shows that it stops neither the run nor the
  // output of the container after it.
  Outcome o = runChecker(ws.dir.path(),
                         {"--schemes", "schemes", "wrong.xml", "broken.xml", "container.xml"});
  EXPECT_EQ(o.status, 2);
  // A blank line separates the files. Both members of the container share the caption "A", printed
  // once, and the numbering counts errors alone: the row without errors has no number, so the bad
  // value of the second member is number 1.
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
  // In most cases the rest of the command line is usable, so the reason named is the one being
  // tested: the unknown option, for example, comes with a good folder and a good file. The bad
  // --jobs value gets its folder from the environment for the same reason.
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
       "ostrel-xmlcheck: no schema folder: give --schemes DIR, set OSTREL_SCHEMES_DIR, or keep "
       "one for the viewer (ostrel-view --schemes DIR), which stores it as XSDSchemesDir under "
       "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR"},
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
    // The match runs on into the usage text, so it also proves that the reason takes exactly one
    // line and that the usage follows directly. The remainder of the usage is left open.
    EXPECT_THAT(o.err, StartsWith(c.firstLine + "\nusage: ostrel-xmlcheck --schemes DIR"));
  }
}

// Without --schemes and OSTREL_SCHEMES_DIR, the folder kept for the viewer in the user's
// settings is the schema folder; the environment still comes first.
TEST(XmlcheckUsage, SchemaFolderKeptForTheViewer) {
  Workspace ws;
  const std::string config = ws.dir.path() + "/config";
  // The registry file is placed where the checker will look for it once XDG_CONFIG_HOME points to
  // config. If this path and the one the checker builds differ, the first run below finds no
  // schema folder.
  ostrel::clsRegistry registry(config + "/Ostrel/registry.json");
  // Asserted rather than expected: without the stored value the runs below would fail for a reason
  // that has nothing to do with the lookup. The stored path is absolute, so it does not depend on
  // the folder the checker starts in.
  ASSERT_TRUE(ostrel::saveSchemesDir(ws.dir.path() + "/schemes", registry));
  Outcome kept = runChecker(ws.dir.path(), {"valid.xml"}, nullptr, config);
  // This run has no stored setting, since it uses the empty default home. Its output is the
  // reference for the run that relies on the setting.
  Outcome given = runChecker(ws.dir.path(), {"--schemes", "schemes", "valid.xml"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.err, "");
  EXPECT_EQ(kept.out, given.out);
  // The stored folder is still good while the environment names one that does not exist. Were the
  // setting read first, the file would pass with status 0; the status 64 and the name "nowhere" in
  // the message prove the order.
  Outcome environment = runChecker(ws.dir.path(), {"valid.xml"}, "nowhere", config);
  EXPECT_EQ(environment.status, 64);
  EXPECT_THAT(environment.err, StartsWith("ostrel-xmlcheck: Каталог схем документов nowhere не "
                                          "существует или в данный момент недоступен.\n"));
}

// The schema tree of the title A as JSON, params in their order and typed, as the check reads
// it: with the facts its exact decisions take (the pattern, the built-in type, its white space)
// and no length limit of the checker's own; an unknown title gives the bare root and status 2.
TEST(XmlcheckDumpSchema, SmallSchema) {
  Workspace ws;
  Outcome o = runChecker(ws.dir.path(), {"--schemes", "schemes", "--dump-schema", "A"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(
      o.out,
      R"({"name":"","index":-1,"key":"","params":{},"children":[)"
      R"({"name":"A","index":0,"key":"A","params":{"MaxOccurs":"","Required":true,"Documentation":"Документ A"},"children":[)"
      R"({"name":"Code","index":1,"key":"Code","params":{"MaxOccurs":"","LikeClauses":["##"],"Patterns":["\\d{2}"],)"
      R"("BuiltInType":"xs:string","WhiteSpace":"preserve","DataType":8,"Required":true,"Documentation":"Код"},"children":[]}]}],)"
      R"("messages":[]})"
      "\n");
  o = runChecker(ws.dir.path(), {"--dump-schema", "Nothing"}, "schemes");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, R"({"name":"","index":-1,"key":"","params":{},"children":[],"messages":[]})"
                   "\n");
}

// --- the examples --------------------------------------------------------------------------

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples";
// Paths are relative to kExamples, the folder the checker is started in, and appear in this form
// in the output. JobsKeepInputOrder walks the list backwards.
const std::vector<std::string> kExampleFiles{"documents/ExampleDeclaration_valid.xml",
                                             "documents/ExampleDeclaration_errors.xml",
                                             "documents/ExampleContainer.xml"};

// The examples give their expected output (kept beside this test) and status 1.
TEST(XmlcheckExamples, ExpectedOutput) {
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args{"--schemes", "schemes", "--format", format};
    args.insert(args.end(), kExampleFiles.begin(), kExampleFiles.end());
    // The three files go into one run, so the expected file also fixes how their results follow
    // each other.
    Outcome o = runChecker(kExamples, args);
    EXPECT_EQ(o.status, 1);
    // The JSON form is kept in examples.jsonl, with one object for each line, and the text form in
    // examples.txt. A deliberate change of the output needs both files updated.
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
  // Four rounds of the three files in reverse give twelve entries. Repeats put the same document
  // and schema in work on several threads at once, and results printed in order of completion
  // could differ from the single-worker run.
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
    // Two empty outputs would compare equal, so the comparison below proves something only when
    // the first run printed results.
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
  }
}

// The example schema's tree: root, then the content of the base type before the extension's.
TEST(XmlcheckExamples, DumpSchema) {
  Outcome o =
      runChecker(kExamples, {"--schemes", "schemes", "--dump-schema", "ExampleDeclaration"});
  EXPECT_EQ(o.status, 0);
  // Only the start and some fragments of this tree are fixed. The start pins the artificial root
  // and ExampleDeclaration at index 0.
  EXPECT_THAT(
      o.out,
      StartsWith(
          R"({"name":"","index":-1,"key":"","params":{},"children":[{"name":"ExampleDeclaration","index":0,"key":"ExampleDeclaration",)"));
  // Index 1 directly after "children" makes exc:DocumentID the first child of the root element,
  // which is the place the base type's content must take. The prefix is part of both name and key.
  EXPECT_THAT(
      o.out,
      HasSubstr(R"("children":[{"name":"exc:DocumentID","index":1,"key":"exc:DocumentID",)"));
  // The text stops before the number, so elements can be added ahead of INN without breaking the
  // test.
  EXPECT_THAT(o.out, HasSubstr(R"({"name":"INN","index":)"));
  EXPECT_THAT(o.out, HasSubstr(R"("Choice":true,)"));
  EXPECT_THAT(o.out, HasSubstr(R"("messages":[]})"
                               "\n"));
}

// --- the XSD validator's verdict (--xsd) -----------------------------------------------------

// The container's envelope: members in DocBody, a required attribute Mode.
const char* kEnvelopeSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:C" elementFormDefault="qualified">
  <xs:element name="ED_Container"><xs:complexType>
    <xs:sequence><xs:element name="ContainerDoc" maxOccurs="unbounded"><xs:complexType><xs:sequence>
      <xs:element name="DocBody"><xs:complexType><xs:sequence><xs:any processContents="skip"/></xs:sequence></xs:complexType></xs:element>
    </xs:sequence></xs:complexType></xs:element></xs:sequence>
    <xs:attribute name="Mode" type="xs:string" use="required"/>
  </xs:complexType></xs:element>
</xs:schema>
)";

// A schema whose root needs an attribute, which the check does not look at.
const char* kAttributeSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:k="urn:test:K" targetNamespace="urn:test:K" elementFormDefault="qualified">
  <xs:element name="K"><xs:complexType><xs:sequence><xs:element name="Code" type="xs:string"/></xs:sequence>
    <xs:attribute name="kind" type="xs:string" use="required"/></xs:complexType></xs:element>
</xs:schema>
)";

// A schema that takes a type from the given location.
std::string importingSchema(const std::string& title, const std::string& how,
                            const std::string& location) {
  // Any word other than "import" gives an include. The location goes into the attribute unescaped,
  // so it must hold no quote or ampersand.
  std::string directive =
      how == "import"
          ? R"(<xs:import namespace="urn:test:Out" schemaLocation=")" + location + R"("/>)"
          : R"(<xs:include schemaLocation=")" + location + R"("/>)";
  // The declared element is a plain xs:string and uses nothing from the referenced file. A failure
  // is therefore caused by the reference itself, not by a type that went missing. There is no
  // target namespace, which is why the matching documents, such as <Up>, have none either.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:o="urn:test:Out">
  )" + directive +
         R"(
  <xs:element name=")" +
         title + R"(" type="xs:string"/>
</xs:schema>
)";
}

// Schemas and documents for the validator's cases; outside.xsd lies beside the schema folder.
struct XsdWorkspace {
  // The layout matters: schema files go under schemes, and outside.xsd one level above it. That
  // file really exists and is well formed, so a refused reference cannot be mistaken for a missing
  // file.
  TempDir dir;
  XsdWorkspace() {
    dir.write("schemes/A.xsd", kSchemaA);
    // The envelope schema skips the content of DocBody, so a bad member is not reported by the
    // envelope; it has to come from the validation of that member against its own schema.
    dir.write("schemes/ED_Container.xsd", kEnvelopeSchema);
    dir.write("schemes/K.xsd", kAttributeSchema);
    dir.write(
        "outside.xsd",
        R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:Out">)"
        R"(<xs:simpleType name="T"><xs:restriction base="xs:string"/></xs:simpleType></xs:schema>)");
    // Four ways out of the folder follow. "../outside.xsd" is the plain one, the second uses the
    // full path, link.xsd is a name inside the folder that leads outside, and "%2E%2E" turns into
    // ".." once the escapes are decoded.
    dir.write("schemes/Up.xsd", importingSchema("Up", "import", "../outside.xsd"));
    dir.write("schemes/Abs.xsd", importingSchema("Abs", "include", dir.pathOf("outside.xsd")));
    dir.write("schemes/Linked.xsd", importingSchema("Linked", "import", "link.xsd"));
    dir.write("schemes/Escaped.xsd", importingSchema("Escaped", "include", "%2E%2E/outside.xsd"));
    // The link lies inside the schema folder and its target outside, so a test of the name alone
    // would let it through. It is created after Linked.xsd, which is harmless because nothing is
    // read before the checker starts.
    fs::create_symlink(dir.pathOf("outside.xsd"), dir.pathOf("schemes/link.xsd"));
    dir.write("valid.xml", R"(<A xmlns="urn:test:A"><Code>12</Code></A>)");
    dir.write("wrong.xml", "<A xmlns=\"urn:test:A\">\n  <Code>123</Code>\n</A>\n");
    // Leaves out the required attribute "kind". The element content is right, so this document
    // passes the check and fails the validator.
    dir.write("no-kind.xml", R"(<K xmlns="urn:test:K"><Code>x</Code></K>)");
    dir.write("up.xml", "<Up>x</Up>");
    dir.write("abs.xml", "<Abs>x</Abs>");
    dir.write("linked.xml", "<Linked>x</Linked>");
    dir.write("escaped.xml", "<Escaped>x</Escaped>");
    dir.write("container.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ED_Container xmlns=\"urn:test:C\">\n"
              "  <ContainerDoc>\n"
              "    <DocBody>\n"
              "      <A xmlns=\"urn:test:A\"><Code>12</Code></A>\n"
              "    </DocBody>\n"
              "  </ContainerDoc>\n"
              "  <ContainerDoc>\n"
              "    <DocBody>\n"
              "      <A xmlns=\"urn:test:A\">\n"
              "        <Code>1</Code>\n"
              "      </A>\n"
              "    </DocBody>\n"
              "  </ContainerDoc>\n"
              "</ED_Container>\n");
  }
};

// Text: each document its own block, its rows then the validator's verdict and messages with
// their lines in the file; a container's envelope first, with the row of what its validation
// found, its members' lines those of the container.
TEST(XmlcheckXsd, TextVerdictAfterEachDocument) {
  XsdWorkspace ws;
  Outcome o =
      runChecker(ws.dir.path(), {"--schemes", "schemes", "--xsd", "wrong.xml", "container.xml"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "Результаты проверки файла wrong.xml\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "1. Для элемента <Код> введено неверное значение - 123\n"
            "Строка не соответствует ни одному из допустимых шаблонов.\n"
            "Допустимы строки вида:\n"
            "\t##\n"
            "Проверка по XSD: обнаружены ошибки\n"
            "Строка 2: Element '{urn:test:A}Code': [facet 'pattern'] The value '123' is not "
            "accepted by the pattern '\\d{2}'.\n"
            "Обнаружены ошибки.\n"
            "\n"
            "Результаты проверки файла container.xml\n"
            "\n"
            "ED_Container\n"
            "\n"
            "1. Конверт контейнера ED_Container не соответствует схеме: в элементе "
            "<ED_Container> отсутствует обязательный атрибут \"Mode\"\n"
            "Проверка по XSD: обнаружены ошибки\n"
            "Строка 2: Element '{urn:test:C}ED_Container': The attribute 'Mode' is required but "
            "missing.\n"
            "\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "Ошибок не обнаружено\n"
            "Проверка по XSD: документ соответствует схеме\n"
            "\n"
            "\n"
            "A\nДокумент A\n"
            "\n"
            "1. Для элемента <Код> введено неверное значение - 1\n"
            "Строка не соответствует ни одному из допустимых шаблонов.\n"
            "Допустимы строки вида:\n"
            "\t##\n"
            "Проверка по XSD: обнаружены ошибки\n"
            "Строка 11: Element '{urn:test:A}Code': [facet 'pattern'] The value '1' is not "
            "accepted by the pattern '\\d{2}'.\n"
            "Обнаружены ошибки.\n");
  EXPECT_EQ(o.err, "");
}

// JSON: the field "xsd" ends each line, the messages under the caption of their document's rows.
TEST(XmlcheckXsd, JsonField) {
  XsdWorkspace ws;
  Outcome o = runChecker(ws.dir.path(), {"--schemes", "schemes", "--xsd", "--format", "json",
                                         "valid.xml", "container.xml"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(
      o.out,
      R"({"file":"valid.xml","loaded":true,"checkResult":true,"summary":"Ошибок не обнаружено.","color":16711680,)"
      R"("rows":[{"index":0,"doc":"A\r\nДокумент A","order":-1,"text":"Ошибок не обнаружено","errNode":"","parentNode":"","dsc":"Ошибок не обнаружено"}],"messages":[],)"
      R"("xsd":{"valid":true,"errors":[]}})"
      "\n"
      R"({"file":"container.xml","loaded":true,"checkResult":false,"summary":"Обнаружены ошибки.","color":255,)"
      R"("rows":[{"index":0,"doc":"A\r\nДокумент A","order":-1,"text":"Ошибок не обнаружено","errNode":"","parentNode":"","dsc":"Ошибок не обнаружено"},)"
      R"({"index":3,"doc":"A\r\nДокумент A","order":1,)"
      R"("text":"Введено неверное значение - 1\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##",)"
      R"("errNode":"Code\r\nКод","parentNode":"",)"
      R"("dsc":"Для элемента <Код> введено неверное значение - 1\r\nСтрока не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t##"},)"
      R"({"index":0,"doc":"ED_Container","order":1,"text":"Конверт контейнера не соответствует схеме",)"
      R"("errNode":"<ED_Container>","parentNode":"",)"
      R"("dsc":"Конверт контейнера ED_Container не соответствует схеме: в элементе <ED_Container> отсутствует обязательный атрибут \"Mode\""}],"messages":[],)"
      R"("xsd":{"valid":false,"errors":[)"
      R"({"doc":"ED_Container","line":2,"message":"Element '{urn:test:C}ED_Container': The attribute 'Mode' is required but missing."},)"
      R"({"doc":"A\r\nДокумент A","line":11,"message":"Element '{urn:test:A}Code': [facet 'pattern'] The value '1' is not accepted by the pattern '\\d{2}'."}]}})"
      "\n");
  EXPECT_EQ(o.err, "");
  // A file that was not checked is not validated either.
  o = runChecker(ws.dir.path(),
                 {"--schemes", "schemes", "--xsd", "--format", "json", "absent.xml"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(
      o.out,
      R"({"file":"absent.xml","loaded":false,"checkResult":true,"summary":"","color":0,"rows":[],)"
      R"("messages":[{"icon":"error","text":"Ошибка при загрузке файла absent.xml"}],"xsd":null})"
      "\n");
}

// A schema that imports or includes a file outside the schema folder (up the tree, by an
// absolute path, through a symbolic link, with escaped dots) is refused and not used: the document
// is invalid.
TEST(XmlcheckXsd, SchemaLeavingTheFolderIsRefused) {
  XsdWorkspace ws;
  // With an import the check finds no schema at all, while with an include it still passes; the
  // validator's verdict is invalid in all four cases. For abs.xml and escaped.xml the status 1
  // therefore comes from the validator alone.
  struct Case {
    const char* file;
    const char* title;
    const char* checkRow;
    const char* summary;
    const char* refused;
  } cases[] = {
      {"up.xml", "Up", "Не найдена схема для документа Up", "Не все документы были проверены.",
       "../outside.xsd"},
      {"abs.xml", "Abs", "Ошибок не обнаружено", "Ошибок не обнаружено.", "../outside.xsd"},
      {"linked.xml", "Linked", "Не найдена схема для документа Linked",
       "Не все документы были проверены.", "link.xsd"},
      {"escaped.xml", "Escaped", "Ошибок не обнаружено", "Ошибок не обнаружено.", "../outside.xsd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o =
        runChecker(ws.dir.path(), {"--schemes", "schemes", "--xsd", "--format", "text", c.file});
    EXPECT_EQ(o.status, 1);
    // The refused reference is shown as a path seen from the schema folder: the absolute path and
    // the escaped form both appear as "../outside.xsd". The link keeps its own name, so its target
    // is not revealed. The refusal comes first, then the schema that could not be loaded because
    // of it.
    EXPECT_EQ(o.out, std::string("Результаты проверки файла ") + c.file + "\n\n" + c.title +
                         "\n\n" + c.checkRow + "\n" +
                         "Проверка по XSD: обнаружены ошибки\n"
                         "Ссылка на схему вне каталога схем отклонена: " +
                         c.refused + "\n" + "Схема " + c.title + ".xsd не загружена\n" + c.summary +
                         "\n");
  }
}

// An external entity of a schema is not loaded, even from inside the folder: the declaration it
// would bring is missing.
TEST(XmlcheckXsd, SchemaEntityIsNotLoaded) {
  TempDir dir;
  // The entity's file lies inside the schema folder, so the rule about leaving the folder is not
  // what keeps it out.
  dir.write(
      "schemes/part.xml",
      R"(<xs:element xmlns:xs="http://www.w3.org/2001/XMLSchema" name="E" type="xs:string"/>)");
  // Were the entity expanded, the schema would declare E as a string and <E>x</E> would be valid.
  // Left unexpanded, the schema is still usable but declares nothing.
  dir.write("schemes/E.xsd",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [<!ENTITY part SYSTEM \"part.xml\">]>\n"
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">&part;</xs:schema>\n");
  dir.write("e.xml", "<E>x</E>");
  Outcome o = runChecker(dir.path(), {"--schemes", "schemes", "--xsd", "e.xml"});
  EXPECT_EQ(o.status, 1);
  // The validator reports a missing declaration for E instead of a schema that failed to load,
  // which shows that E.xsd itself was accepted.
  EXPECT_THAT(o.out, HasSubstr("Проверка по XSD: обнаружены ошибки\n"
                               "Строка 1: Element 'E': No matching global declaration available "
                               "for the validation root.\n"));
}

// The exit status is the one verdict's, with --xsd or without: 1 for a document the validator
// finds invalid (a required attribute missing, which no restriction of an element's value
// covers); 2 stays over 1.
TEST(XmlcheckXsd, ExitStatus) {
  XsdWorkspace ws;
  struct Case {
    std::vector<std::string> files;
    int withoutXsd;
    int withXsd;
  } cases[] = {
      {{"valid.xml"}, 0, 0},
      {{"no-kind.xml"}, 1, 1},
      {{"wrong.xml"}, 1, 1},
      {{"no-kind.xml", "absent.xml"}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front() + " " + std::to_string(c.files.size()));
    std::vector<std::string> args{"--schemes", "schemes"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    EXPECT_EQ(runChecker(ws.dir.path(), args).status, c.withoutXsd);
    args.push_back("--xsd");
    EXPECT_EQ(runChecker(ws.dir.path(), args).status, c.withXsd);
  }
}

// This folder holds the schemas at its top level and the samples below it, hence the runs here use
// "." as the schema folder.
const std::string kAlbum = std::string(OSTREL_SOURCE_DIR) + "/tests/fixtures/fts-album-5.23.0";
const std::vector<std::string> kAlbumSamples{"samples/ED_Container_sample.xml",
                                             "samples/ESADout_CU_sample.xml",
                                             "samples/Inventory_sample.xml"};

// The album's samples are valid by XSD, members and envelope, and the check finds no error in
// them either: the JSON line is the check's with a valid "xsd" and no errors; the text is kept
// beside.
TEST(XmlcheckXsd, AlbumSamplesAreValid) {
  for (const std::string& sample : kAlbumSamples) {
    SCOPED_TRACE(sample);
    Outcome check = runChecker(kAlbum, {"--schemes", ".", "--format", "json", sample});
    Outcome both = runChecker(kAlbum, {"--schemes", ".", "--format", "json", "--xsd", sample});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(both.status, 0);
    EXPECT_THAT(check.out, HasSubstr(R"("summary":"Ошибок не обнаружено.")"));
    ASSERT_GE(check.out.size(), 2u);
    EXPECT_EQ(both.out, check.out.substr(0, check.out.size() - 2) +
                            R"(,"xsd":{"valid":true,"errors":[]}})"
                            "\n");
  }
  std::vector<std::string> args{"--schemes", ".", "--xsd"};
  args.insert(args.end(), kAlbumSamples.begin(), kAlbumSamples.end());
  Outcome o = runChecker(kAlbum, args);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, readAll(std::string(OSTREL_SOURCE_DIR) + "/tests/apps/expected/album-xsd.txt"));
  EXPECT_EQ(o.err, "");
}

// The inventory with one value too long for its maxLength facet is invalid in both answers.
TEST(XmlcheckXsd, AlbumSampleBreakingAFacet) {
  std::string inventory = readAll(kAlbum + "/samples/Inventory_sample.xml");
  const std::string series = "<RUScat_ru:IdentityCardSeries>1234</RUScat_ru:IdentityCardSeries>";
  std::size_t at = inventory.find(series);
  ASSERT_NE(at, std::string::npos);
  inventory.replace(at, series.size(),
                    "<RUScat_ru:IdentityCardSeries>123456789012</RUScat_ru:IdentityCardSeries>");
  TempDir dir;
  dir.write("broken.xml", inventory);
  Outcome o = runChecker(dir.path(), {"--schemes", kAlbum, "--xsd", "broken.xml"});
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(
      o.out,
      HasSubstr(
          "Опись документов\n\n"
          "1. Для элемента <Серия документа, удостоверяющего личность> введено неверное значение - "
          "123456789012\n"
          "Длина строки не должна превышать 11 символ(ов)\n"
          "Проверка по XSD: обнаружены ошибки\n"
          "Строка 2: Element '{urn:customs.ru:RUSCommonAggregateTypes:5.22.0}IdentityCardSeries': "
          "[facet 'maxLength'] "
          "The value has a length of '12'; this exceeds the allowed maximum length of '11'.\n"
          "Обнаружены ошибки.\n"));
}

// Mutants of the album's samples: the check's verdict is the validator's (with --xsd, its own
// answer is printed beside), and its row names the fault in Russian, elements by their captions.
TEST(XmlcheckOneVerdict, AlbumMutants) {
  struct Case {
    const char* name;
    const char* sample;
    std::string from;
    std::string to;
    int status;
    std::string row;  // the one row of the document, or "" for none
  } cases[] = {
      {"neighbours swapped", "Inventory",
       "<InvDocName>CMR</InvDocName><InvDocNumber>1234567</InvDocNumber>",
       "<InvDocNumber>1234567</InvDocNumber><InvDocName>CMR</InvDocName>", 1,
       "1. В узле <Документ из описи> элемент <Номер документа> стоит не на своём месте; ожидается "
       "<Вид документа>\n"},
      {"element duplicated", "Inventory", "<InvDocNumber>1234567</InvDocNumber>",
       "<InvDocNumber>1234567</InvDocNumber><InvDocNumber>1234567</InvDocNumber>", 1,
       "1. В узле <Документ из описи> превышено допустимое число вхождений - 1- для элемента "
       "<Номер документа>\n"},
      {"required attribute removed", "Inventory", " DocumentModeID=\"1006003E\"", "", 1,
       "1. В узле <Опись документов> отсутствует обязательный атрибут \"DocumentModeID\"\n"},
      {"fixed attribute changed", "Inventory", "DocumentModeID=\"1006003E\"",
       "DocumentModeID=\"1006107E\"", 1,
       "1. В узле <Опись документов> атрибут \"DocumentModeID\" имеет неверное значение "
       "\"1006107E\": Значение должно совпадать с фиксированным значением \"1006003E\"\n"},
      {"unknown attribute", "Inventory", "<NumberOfInvent>", "<NumberOfInvent Unknown=\"1\">", 1,
       "1. В узле <Количество описей к ДТ> атрибут \"Unknown\" не допускается\n"},
      {"negative count", "Inventory", "<NumberOfInvent>1</NumberOfInvent>",
       "<NumberOfInvent>-1</NumberOfInvent>", 1,
       "1. Для элемента <Количество описей к ДТ> введено неверное значение - -1\n"
       "Допустимы числа, не меньшие 0\n"},
      {"document code outside its pattern", "ESADout_CU", "<RUScat_ru:EDocCode>R.036<",
       "<RUScat_ru:EDocCode>abc<", 1,
       "введено неверное значение - abc\nСтрока не соответствует ни одному из допустимых "
       "шаблонов.\nДопустимы строки вида:\n\tR(\\.[A-Z]{2}\\.[A-Z]{2}\\.[0-9]{2})?\\.[0-9]{3}\n"},
      {"date-time with a month 13", "ESADout_CU",
       "<RUScat_ru:EDocDateTime>2024-05-24T00:00:00.000+03:00",
       "<RUScat_ru:EDocDateTime>2024-13-45T00:00:00", 1,
       "<Дата и время создания электронного документа (сведений)> введено неверное значение - "
       "2024-13-45T00:00:00\n"},
      {"date-time with fraction and zone", "ESADout_CU",
       "<RUScat_ru:EDocDateTime>2024-05-24T00:00:00.000+03:00",
       "<RUScat_ru:EDocDateTime>2024-05-24T23:59:59.999-01:00", 0, ""},
      {"a value of blanks alone, which a string of at least one character takes", "Inventory",
       "<InvDocName>CMR</InvDocName>", "<InvDocName>   </InvDocName>", 0, ""},
      {"an empty value where one character is the least", "Inventory",
       "<InvDocName>CMR</InvDocName>", "<InvDocName></InvDocName>", 1,
       "1. Для элемента <Вид документа> введено неверное значение - \nПустое значение не "
       "допускается\n"},
      {"root of another album version", "Inventory", "Inventory:5.22.0\"", "Inventory:5.21.0\"", 1,
       "Корневой элемент <Опись документов> не объявлен в схеме документа: пространство имён "
       "документа не совпадает с пространством имён схемы\n"},
      {"a member's document code outside its pattern", "ED_Container", "<RUScat_ru:EDocCode>R.036<",
       "<RUScat_ru:EDocCode>abc<", 1,
       "введено неверное значение - abc\nСтрока не соответствует ни одному из допустимых "
       "шаблонов.\n"},
  };
  // Each mutant as it is, and grown past the size that is read and validated on threads of its
  // own by a comment after the root element, which changes nothing of the document.
  TempDir batch;
  std::vector<std::string> batchFiles;
  for (const Case& c : cases)
    for (bool padded : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (padded ? ", padded" : ""));
      std::string text = readAll(kAlbum + "/samples/" + c.sample + "_sample.xml");
      const std::size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.from.size(), c.to);
      if (padded) text += "\n<!--" + std::string(std::size_t{1} << 20, ' ') + "-->\n";
      TempDir dir;
      dir.write("mutant.xml", text);
      batchFiles.push_back(batch.write("m" + std::to_string(batchFiles.size()) + ".xml", text));
      Outcome o = runChecker(dir.path(), {"--schemes", kAlbum, "mutant.xml"});
      EXPECT_EQ(o.status, c.status);
      Outcome xsd =
          runChecker(dir.path(), {"--schemes", kAlbum, "--xsd", "--format", "json", "mutant.xml"});
      EXPECT_THAT(xsd.out,
                  HasSubstr(c.status == 0 ? R"("xsd":{"valid":true)" : R"("xsd":{"valid":false)"));
      if (c.row.empty())
        EXPECT_THAT(o.out, HasSubstr("\n\nОшибок не обнаружено\nОшибок не обнаружено.\n"));
      else
        EXPECT_THAT(o.out, HasSubstr(c.row));
    }
  // In one batch, where the workers read their next files ahead of their checks, each mutant
  // gives what it gives alone.
  std::string alone;
  for (const std::string& file : batchFiles)
    alone += runChecker(batch.path(), {"--schemes", kAlbum, "--format", "json", file}).out;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    std::vector<std::string> args{"--schemes", kAlbum, "--format", "json", "--jobs", jobs};
    args.insert(args.end(), batchFiles.begin(), batchFiles.end());
    const Outcome together = runChecker(batch.path(), args);
    EXPECT_EQ(together.status, 1);
    EXPECT_EQ(together.out, alone);
  }
}

// Small schemas where the restrictions and the structure alone decide wrongly: the validator's
// verdict stands, in both directions.
TEST(XmlcheckOneVerdict, SchemaDecides) {
  const std::string head =
      R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:t="urn:t" )"
      R"(targetNamespace="urn:t" elementFormDefault="qualified"><xs:element name="T">)"
      R"(<xs:annotation><xs:documentation>Документ</xs:documentation></xs:annotation>)"
      R"(<xs:complexType><xs:sequence>)";
  const std::string tail = "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  struct Case {
    const char* name;
    std::string content;  // of the sequence
    std::string document;
    int status;
    std::string row;
  } cases[] = {
      {"foreign elements where the schema allows any",
       R"(<xs:element name="A" type="xs:string"/><xs:any processContents="skip" minOccurs="0" )"
       R"(maxOccurs="unbounded" namespace="##other"/>)",
       R"(<T xmlns="urn:t"><A>a</A><x:Extra xmlns:x="urn:x"><x:Inner/></x:Extra></T>)", 0, ""},
      {"a group of optional children, all absent",
       R"(<xs:element name="G"><xs:annotation><xs:documentation>Группа</xs:documentation>)"
       R"(</xs:annotation><xs:complexType><xs:sequence><xs:element name="B" type="xs:string" )"
       R"(minOccurs="0"/></xs:sequence></xs:complexType></xs:element>)",
       R"(<T xmlns="urn:t"><G/></T>)", 0, ""},
      {"a string longer than 255 characters, no limit set",
       R"(<xs:element name="A" type="xs:string"/>)",
       "<T xmlns=\"urn:t\"><A>" + std::string(300, 'a') + "</A></T>", 0, ""},
      {"an empty string of no restriction", R"(<xs:element name="A" type="xs:string"/>)",
       R"(<T xmlns="urn:t"><A/></T>)", 0, ""},
      {"a value just past an exclusive bound",
       R"(<xs:element name="N"><xs:simpleType><xs:restriction base="xs:decimal">)"
       R"(<xs:maxExclusive value="10"/></xs:restriction></xs:simpleType></xs:element>)",
       R"(<T xmlns="urn:t"><N>10</N></T>)", 1, "<N> введено неверное значение - 10\n"},
      {"a large xs:long", R"(<xs:element name="L" type="xs:long"/>)",
       R"(<T xmlns="urn:t"><L>-9000000000</L></T>)", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("schemes/T.xsd", head + c.content + tail);
    dir.write("t.xml", c.document);
    Outcome o = runChecker(dir.path(), {"--schemes", "schemes", "t.xml"});
    EXPECT_EQ(o.status, c.status) << o.out;
    if (c.row.empty())
      EXPECT_THAT(o.out, HasSubstr("\n\nОшибок не обнаружено\nОшибок не обнаружено.\n"));
    else
      EXPECT_THAT(o.out, HasSubstr(c.row));
  }
}

// With ExactCheck = 0 under the component's key, the check gives the rows of the restrictions and
// the structure alone, as a host that needs them asks.
TEST(XmlcheckOneVerdict, SwitchedOffInTheHive) {
  TempDir config;
  ostrel::clsRegistry registry(config.path() + "/Ostrel/registry.json");
  ASSERT_TRUE(registry.PutNumber(ostrel::RegistryRoot::CurrentUser,
                                 ostrel::componentSettingKey("MAIN"), "ExactCheck", 0));
  const std::string sample = "samples/Inventory_sample.xml";
  Outcome off = runChecker(kAlbum, {"--schemes", ".", sample}, nullptr, config.path());
  Outcome on = runChecker(kAlbum, {"--schemes", ".", sample});
  EXPECT_EQ(off.status, 1);
  EXPECT_THAT(off.out, HasSubstr("введено неверное значение - RU01001"));
  EXPECT_EQ(on.status, 0);
}

// With --xsd, four workers give exactly the output of one, in input order, over lists with repeats.
TEST(XmlcheckXsd, JobsKeepTheOutput) {
  struct Case {
    std::string folder;
    std::string schemes;
    std::vector<std::string> files;
    int status;
  } cases[] = {{kExamples, "schemes", kExampleFiles, 1}, {kAlbum, ".", kAlbumSamples, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) files.insert(files.end(), c.files.rbegin(), c.files.rend());
    for (const char* format : {"text", "json"}) {
      SCOPED_TRACE(c.folder + " " + format);
      std::vector<std::string> one{"--schemes", c.schemes, "--xsd", "--format", format};
      std::vector<std::string> four{"--schemes", c.schemes, "--xsd", "--format",
                                    format,      "--jobs",  "4"};
      one.insert(one.end(), files.begin(), files.end());
      four.insert(four.end(), files.begin(), files.end());
      Outcome a = runChecker(c.folder, one);
      Outcome b = runChecker(c.folder, four);
      EXPECT_EQ(a.status, c.status);
      EXPECT_EQ(b.status, c.status);
      EXPECT_THAT(a.out, HasSubstr(std::string(format) == "json" ? R"("xsd":{"valid":)"
                                                                 : "Проверка по XSD: "));
      EXPECT_EQ(a.out, b.out);
    }
  }
}

// The usage text names the option.
TEST(XmlcheckUsage, HelpNamesTheXsdOption) {
  // Help needs neither a schema folder nor a file, so the working folder does not matter. Asked
  // for, the usage goes to standard output with status 0, while a wrong command line sends it to
  // standard error with 64.
  Outcome o = runChecker(".", {"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_THAT(o.out, StartsWith("usage: ostrel-xmlcheck --schemes DIR [--format text|json] [--jobs "
                                "[N]] [--xsd] FILE...\n"));
  EXPECT_THAT(
      o.out,
      HasSubstr(
          "  --xsd                validate each document with the XSD validator as well, and\n"
          "                       give its verdict after the document's rows\n"));
}

}  // namespace
