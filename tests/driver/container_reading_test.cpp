// A container read in one pass leaves exactly what loading it as a tree and unpacking it leaves:
// the work files byte for byte, the document tree, the rows and the messages.
#include "driver/container_reading_p.h"

#include "driver/mdlProgUtils.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/container_readings.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

using TempDir = ::ostrel::test_support::TempDir;

const std::string kSchemes = std::string(OSTREL_SOURCE_DIR) + "/examples/schemes/";
constexpr const char* kInventory = "urn:ostrel:example:ExampleInventory:1.0";
constexpr const char* kCommon = "urn:ostrel:example:CommonTypes:1.0";

// A container around the given members, each in a "ContainerDoc/DocBody" of its own.
std::string container(const std::string& rootAttributes, std::initializer_list<std::string> bodies,
                      const std::string& head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
  std::string text = head + "<ED_Container" + rootAttributes + ">\n";
  for (const std::string& body : bodies)
    text += "  <ContainerDoc>\n    <DocBody>" + body + "</DocBody>\n  </ContainerDoc>\n";
  return text + "</ED_Container>\n";
}

// A member whose names use namespaces declared on the root and on "ContainerDoc".
const std::string kNamespacesFromAbove =
    "<r:ED_Container xmlns:r=\"urn:r\" xmlns:a=\"urn:a\" xmlns=\"urn:d\" "
    "xmlns:u=\"urn:unused\"><ContainerDoc xmlns:a=\"urn:a2\"><DocBody>\n"
    "<M xmlns:m=\"urn:m\" a:x=\"1\"><m:C r:y=\"&lt;&amp;&quot;\">t&amp;</m:C>"
    "<![CDATA[c]]></M>\n</DocBody></ContainerDoc></r:ED_Container>";

std::string inventory(const std::string& attributes, const std::string& content) {
  return "<ExampleInventory" + attributes + ">" + content + "</ExampleInventory>";
}

// A container file and an engine over the example schemas, messages recorded.
struct ContainerFile {
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope{prompter};
  TempDir dir;
  const std::string path = dir.slashed() + "c.xml";
  clsXMLViewer engine;
  explicit ContainerFile(const std::string& bytes) {
    dir.write("c.xml", bytes);
    engine.sSchemesDir = kSchemes;
  }
};

struct Case {
  const char* name;
  std::string bytes;
  bool streamed;  // whether the one-pass reading takes the file
};

// Both ways agree on every case, and the one-pass reading takes what it should; what it does
// not take leaves no file of the members it wrote ahead.
TEST(ReadContainerStreamed, SameAsUnpacking) {
  const std::string ns = std::string(" xmlns=\"") + kInventory + "\"";
  const std::string exc = std::string(" xmlns:exc=\"") + kCommon + "\"";
  const Case cases[] = {
      {"members with their own namespaces",
       container(exc, {inventory(ns, "<Item>1</Item>"), inventory(ns + exc, "<exc:City/>")}), true},
      {"default namespace declared on the container",
       container(ns, {inventory("", "<Item>1</Item><Other/>")}), true},
      {"prefix declared on an ancestor, used by elements and attributes",
       container(exc, {inventory(ns, "<exc:City exc:kind=\"a\" xml:lang=\"ru\">X</exc:City>")}),
       true},
      {"prefix redeclared within the member",
       container(" xmlns:p=\"urn:outer\"",
                 {"<p:ExampleInventory xmlns:p=\"" + std::string(kInventory) +
                  "\"><p:Item xmlns:p=\"urn:inner\"><p:X/></p:Item></p:ExampleInventory>"}),
       true},
      {"default namespace undeclared within the member",
       container(ns, {inventory("", "<Item xmlns=\"\"><Sub/></Item><Next/>")}), true},
      {"namespace of the member root declared on ContainerDoc",
       "<ED_Container><ContainerDoc xmlns:q=\"" + std::string(kInventory) +
           "\"><DocBody><q:ExampleInventory q:a=\"1\"/></DocBody></ContainerDoc></ED_Container>",
       true},
      {"CDATA, comments and processing instructions",
       container("", {inventory(ns,
                                "<Item><![CDATA[a<b>&]]></Item><!-- note --><?pi?><?pi ?>"
                                "<?pi data?><Item><!----><![CDATA[]]></Item>")}),
       true},
      {"CDATA sections side by side and apart",
       container("", {inventory(ns, "<Item><![CDATA[a]]> <![CDATA[b]]><![CDATA[c]]></Item>")}),
       true},
      {"references in texts and attributes",
       container("", {inventory(ns,
                                "<Item a=\"x&amp;y&#38;z&lt;&gt;&quot;&apos;&#13;&#10;&#9;\t"
                                "\n\">1&amp;2&lt;3&gt;4&#13;5&#10;&#9;&#x41;&quot;'</Item>")}),
       true},
      {"blank text kept by xml:space around the members",
       container(" xml:space=\"preserve\"",
                 {inventory(ns, " <Item> </Item> <Item xml:space=\"default\"> </Item> "),
                  inventory(ns + " xml:space=\"preserve\"", " <Item> </Item> ")}),
       true},
      {"windows-1251 container",
       container(ns, {inventory("", "<Item>\xD2\xEE\xE2\xE0\xF0</Item>")},
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"),
       true},
      {"bodies with two children, a text, nothing",
       container("", {inventory(ns, "") + "<!-- second -->", "text only", "",
                      inventory(ns, "<Item>2</Item>")}),
       false},
      {"bodies with two children and one member",
       container("", {inventory(ns, "") + inventory(ns, ""), "", inventory(ns, "<Item>2</Item>")}),
       true},
      {"member without a schema",
       container("", {"<p:Unknown xmlns:p=\"urn:u\"><p:X/></p:Unknown>"}), true},
      {"no members", container("", {}), false},
      {"empty container", "<ED_Container/>", false},
      {"not well-formed", container("", {inventory(ns, "<Item>")}), false},
      {"not well-formed after members written",
       container("", {inventory(ns, ""), inventory(ns, ""), inventory(ns, "<Item>")}), false},
      {"a text after members written",
       container("", {inventory(ns, ""), inventory(ns, ""), "text only"}), false},
      {"undeclared prefix", container("", {inventory(ns, "<z:Item/>")}), false},
      {"NUL after the root", container("", {inventory(ns, "")}) + std::string("\0<x/>", 5), false},
      {"document type",
       "<!DOCTYPE ED_Container [<!ENTITY e \"v\">]>" +
           container("", {inventory(ns, "<Item>&e;</Item>")}).substr(39),
       false},
      {"namespaces from every level above, one of them unused", kNamespacesFromAbove, true},
      {"namespace name that is not written as it is",
       container("", {inventory(" xmlns=\"urn:a&amp;b\"", "")}), false},
  };
  TempDir dir;
  const std::string work = dir.slashed() + "work/";
  std::filesystem::create_directories(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.slashed() + "container.xml";
    dir.write("container.xml", c.bytes);
    const test_support::ContainerReading streamed =
        test_support::readContainer(path, kSchemes, work, true);
    EXPECT_EQ(streamed.taken, c.streamed);
    if (!streamed.taken) {
      EXPECT_EQ(streamed.outcome.find("\nfile "), std::string::npos) << streamed.outcome;
      continue;
    }
    EXPECT_EQ(streamed.outcome, test_support::readContainer(path, kSchemes, work, false).outcome);
  }
}

// A member whose work file cannot be written (a folder stands in its place) shows the saver's
// messages in their place, before the next member's schema messages, and is reported when it is
// read, either way; the members around it are read. In a small container and in a larger one,
// whose files are written beside the reading.
TEST(ReadContainerStreamed, MemberThatCannotBeWritten) {
  const std::string ns = std::string(" xmlns=\"") + kInventory + "\"";
  const std::string member = inventory(ns, "<Item>1</Item>");
  // A schema whose reading shows a message: it imports a file that is not there.
  TempDir schemes;
  for (const auto& entry : std::filesystem::directory_iterator(kSchemes))
    std::filesystem::copy_file(entry.path(), schemes.slashed() + entry.path().filename().string());
  schemes.write("W.xsd",
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:m=\"urn:test:M\" "
                "targetNamespace=\"urn:test:W\"><xs:import namespace=\"urn:test:M\" "
                "schemaLocation=\"Missing.xsd\"/><xs:element name=\"W\" type=\"xs:string\"/>"
                "</xs:schema>");
  const std::string unknown = "<W xmlns=\"urn:test:W\">x</W>";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {container("", {member, member, unknown}), {"DocBody_2.XML"}},
      {container("", {member, member, unknown, member, member, member, member, member, member,
                      unknown, member}),
       {"DocBody_2.XML", "DocBody_9.XML"}},
  };
  for (const auto& [bytes, blocked] : cases) {
    SCOPED_TRACE(blocked.size());
    TempDir dir;
    const std::string work = dir.slashed() + "work/";
    const std::string path = dir.slashed() + "container.xml";
    dir.write("container.xml", bytes);
    std::string outcomes[2];
    for (bool streamed : {true, false}) {
      for (const std::string& name : blocked) std::filesystem::create_directories(work + name);
      const test_support::ContainerReading reading =
          test_support::readContainer(path, schemes.slashed(), work, streamed);
      EXPECT_TRUE(reading.taken);
      outcomes[streamed ? 0 : 1] = reading.outcome;
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    for (const std::string& name : blocked)
      EXPECT_NE(outcomes[0].find("message 2 Файл не найден: " + work + name), std::string::npos)
          << outcomes[0];
    // The saver's messages of the second member come before the schema's of the third.
    EXPECT_LT(outcomes[0].find("DocBody_2.XML: Is a directory"),
              outcomes[0].find("Не найден файл " + schemes.slashed() + "Missing.xsd"))
        << outcomes[0];
  }
}

// A member's work file declares what its names use from above it, after its own declarations,
// in the order of first use; the rest is as the member was written.
TEST(ReadContainerStreamed, WorkFileDeclaresWhatTheMemberUses) {
  ContainerFile f(kNamespacesFromAbove);
  FileList written;
  bool loaded = false;
  ASSERT_TRUE(
      test_support::readContainerStreamed(f.engine, f.path, f.dir.slashed(), written, loaded));
  EXPECT_TRUE(loaded);
  ASSERT_EQ(written, FileList{f.dir.slashed() + "DocBody_1.XML"});
  EXPECT_EQ(testing::readAll(written[0]),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<M xmlns:m=\"urn:m\" xmlns=\"urn:d\" xmlns:a=\"urn:a2\" xmlns:r=\"urn:r\" a:x=\"1\">"
            "<m:C r:y=\"&lt;&amp;&quot;\">t&amp;</m:C><![CDATA[c]]></M>");
  ASSERT_EQ(f.engine.checkResults().size(), 1u);
  EXPECT_EQ(f.engine.checkResults()[0].dsc, "Не найдена схема для документа M");
}

// What the one-pass reading does not take has the messages of the usual way: a container that
// is not well-formed (a member cut short, a member's undeclared prefix, a NUL after the root)
// shows the load error and reads no schema.
TEST(ReadContainerStreamed, MalformedContainerShowsTheLoadError) {
  const std::string ns = std::string(" xmlns=\"") + kInventory + "\"";
  const std::pair<const char*, std::string> cases[] = {
      {"member cut short", container("", {inventory(ns, "<Item>")})},
      {"undeclared prefix in a member", container("", {inventory(ns, "<z:Item/>")})},
      {"NUL after the root", container("", {inventory(ns, "")}) + std::string("\0<x/>", 5)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ContainerFile f(bytes);
    bool bCheckResult = false;
    EXPECT_FALSE(CheckXMLFile(f.engine, f.path, bCheckResult, {}));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Ошибка при загрузке файла " + f.path});
    EXPECT_TRUE(f.engine.arrXSDFiles.empty());
  }
}

}  // namespace
}  // namespace ostrel
