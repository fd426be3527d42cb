// The stream reader must describe exactly the tree a Document loads from the same file: every
// case is read both ways and the two event logs compared.

#include "platform/xml/stream_reader.h"
#include "platform/xml/dom.h"
#include "tests/support/descriptors.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::xml {
namespace {

using test_support::TempDir;

// Writes every event as a line.
class EventLog : public StreamHandler {
public:
  // Logs the element before deciding whether to go on, so the element named by stopAt is still the
  // last line of a stopped log. Returning false asks the reader to stop.
  bool startElement(const StreamElement& e) override {
    nameSource = e.nameSource;
    // Keeps the pointer to the name and not a copy of its text, because the address test compares
    // where names are stored, not how they are spelled.
    localNames.push_back(e.localName.data());
    // The empty prefix asks for the default namespace. A root p:r with xmlns:p="urn:p" and
    // xmlns="urn:d" gives "<p:r default=urn:d own=urn:p"; an element without a prefix has no "own"
    // part.
    std::string line = "<" + e.qualifiedName() + " default=" + std::string(e.declaredNamespace({}));
    if (!e.prefix.empty()) line += " own=" + std::string(e.declaredNamespace(e.prefix));
    lines.push_back(line);
    return stopAt.empty() || e.localName != stopAt;
  }
  void endElement() override { lines.push_back(">"); }
  // The node type goes in as a number, so text and CDATA with the same characters give different
  // lines, and the brackets make blank or empty values visible.
  void childNode(NodeType type, std::string_view value) override {
    if (throwOnText && type == NodeType::Text) throw std::runtime_error("handler failure");
    lines.push_back(std::to_string(static_cast<int>(type)) + "[" + std::string(value) + "]");
  }
  bool admit(std::string_view /*content*/) override { return !refuse; }

  std::vector<std::string> lines;
  uint64_t nameSource = 0;
  std::vector<const char*> localNames;
  // While this is empty no element stops the reading.
  std::string stopAt;
  bool refuse = false;
  bool throwOnText = false;
};

// Gives the expected log by loading the whole document and playing its tree into the same kind of
// handler. A failed load returns a line that no event produces, so it cannot pass for a match with
// a streamed log.
std::vector<std::string> fromTree(const std::string& path) {
  Document document;
  EventLog log;
  if (!document.load(path)) return {"not loaded"};
  EXPECT_EQ(playTree(document.documentElement(), log, true), StreamResult::Read);
  return log.lines;
}

// The log holds order, node types, values and namespaces, so a difference in one of these fails
// the case. Attributes are not logged, and their values are therefore not compared here.
TEST(StreamReaderTest, EventsMatchTheLoadedTree) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"texts and children", "<r><a>x</a><b/><c>y<d/>z</c></r>"},
      {"blank texts dropped, others kept whole", "<r>\n  <a> x </a>\n  <b>  </b>\t<c>\r\n</c></r>"},
      {"references merge into one text", "<r><a>A&amp;B&#x41;&lt;&#1071;</a></r>"},
      {"CDATA beside text",
       "<r><a>x<![CDATA[<y>]]>z</a><b><![CDATA[1]]><![CDATA[2]]></b><c><![CDATA[ ]]></c></r>"},
      {"comments and PIs",
       "<r><a><!--note-->x</a><b><?pi data?>y</b><c><?empty?></c><d>x<!--c-->  </d></r>"},
      {"outside the root",
       "<?xml version=\"1.0\"?>\n<!--before--><?pi x?>\n<r><a/></r><!--after-->\n"},
      {"xml:space",
       "<r><a xml:space=\"preserve\"> <b> </b><c xml:space=\"default\"> <d> </d></c></a><e> "
       "</e></r>"},
      {"namespaces",
       "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><a/><q:b xmlns:q=\"urn:q\"/><c "
       "xmlns=\"urn:c\"/><p:d/></p:r>"},
      {"attributes are not events", "<r a=\"1\" b='2'><c d=\"&amp;\">t</c></r>"},
      {"byte order mark", "\xEF\xBB\xBF<r><a>\xD0\xAF</a></r>"},
      {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><a>\xDF\xE1</a></r>"},
      {"mixed content", "<r>lead<a/>mid<b>in</b>tail</r>"},
  };
  TempDir dir;
  int n = 0;
  for (const auto& [name, text] : cases) {
    const std::string path = dir.write("case" + std::to_string(n++) + ".xml", text);
    EventLog streamed;
    EXPECT_EQ(streamFile(path, streamed), StreamResult::Read) << name;
    EXPECT_EQ(streamed.lines, fromTree(path)) << name;
  }
}

TEST(StreamReaderTest, DocumentsItCannotReadAreHandedBack) {
  const std::string longText(10'000'001, 'x');
  std::string manyAttributes = "<r";
  for (int i = 0; i < 10'001; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
  manyAttributes += "/>";
  const std::vector<std::tuple<const char*, std::string, StreamResult>> cases = {
      {"document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", StreamResult::NeedsDocument},
      {"text beyond the parser's limit", "<r><a>" + longText + "</a></r>",
       StreamResult::NeedsDocument},
      {"too many attributes", manyAttributes, StreamResult::NeedsDocument},
      {"truncated", "<r><a>x</a>", StreamResult::NotRead},
      {"undeclared entity", "<r>&e;</r>", StreamResult::NotRead},
      {"empty", "", StreamResult::NotRead},
      {"NUL after the root", std::string("<r/>\0<r/>", 9), StreamResult::NotRead},
      {"NUL last", std::string("<r><a/></r>\0", 12), StreamResult::NotRead},
      {"NUL in UTF-16", std::string("<\0r\0/\0>\0\0\0", 10), StreamResult::NotRead},
  };
  TempDir dir;
  int n = 0;
  for (const auto& [name, text, expected] : cases) {
    EventLog log;
    EXPECT_EQ(streamFile(dir.write("case" + std::to_string(n++) + ".xml", text), log), expected)
        << name;
  }
  EventLog log;
  EXPECT_EQ(streamFile(dir.pathOf("missing.xml"), log), StreamResult::NotRead);
  EXPECT_EQ(streamFile(dir.path(), log), StreamResult::NotRead);
  EXPECT_TRUE(log.lines.empty());
}

// Readings in one thread share the names: the same name has the same address in each.
TEST(StreamReaderTest, NamesKeepTheirAddressAcrossReadings) {
  TempDir dir;
  EventLog first, second;
  ASSERT_EQ(streamFile(dir.write("1.xml", "<r><a/></r>"), first), StreamResult::Read);
  ASSERT_EQ(streamFile(dir.write("2.xml", "<r><b/><a/></r>"), second), StreamResult::Read);
  EXPECT_NE(first.nameSource, 0u);
  EXPECT_EQ(first.nameSource, second.nameSource);
  // Index 0 is r in both documents. The second has b before a, so its a is at index 2, while the
  // first has it at index 1.
  EXPECT_EQ(first.localNames[0], second.localNames[0]);
  EXPECT_EQ(first.localNames[1], second.localNames[2]);
}

// A reading that breaks off leaves nothing in force for the next reading on the thread: a
// prefix declared on an element it left open is not declared in the next document.
TEST(StreamReaderTest, ABrokenOffReadingLeavesNoNamespaceOpen) {
  TempDir dir;
  const std::string open = dir.write("open.xml", "<p:a xmlns:p=\"urn:p\"><p:b>text<p:x/>");
  const std::string undeclared = dir.write("undeclared.xml", "<p:c/>");
  const std::string declared = dir.write("declared.xml", "<p:c xmlns:p=\"urn:p\"/>");
  for (const char* end : {"malformed", "stopped", "thrown"}) {
    SCOPED_TRACE(end);
    EventLog broken;
    if (std::string(end) == "malformed") {
      EXPECT_EQ(streamFile(open, broken), StreamResult::NotRead);
    } else if (std::string(end) == "stopped") {
      broken.stopAt = "b";
      EXPECT_EQ(streamFile(open, broken), StreamResult::Stopped);
    } else {
      broken.throwOnText = true;
      EXPECT_THROW((void)streamFile(open, broken), std::runtime_error);
    }
    EventLog next;
    EXPECT_EQ(streamFile(undeclared, next), StreamResult::NotRead);
    EventLog after;
    EXPECT_EQ(streamFile(declared, after), StreamResult::Read);
  }
}

TEST(StreamReaderTest, HandlerStopsDeclinesOrThrows) {
  TempDir dir;
  const std::string path = dir.write("doc.xml", "<r><a>x</a><b>y</b><c/></r>");

  EventLog stopping;
  stopping.stopAt = "b";
  EXPECT_EQ(streamFile(path, stopping), StreamResult::Stopped);
  // Neither the text of b nor an end line follows its start, so no event arrives after the handler
  // has said stop.
  EXPECT_EQ(stopping.lines.back(), "<b default=");

  EventLog refusing;
  refusing.refuse = true;
  EXPECT_EQ(streamFile(path, refusing), StreamResult::Stopped);
  EXPECT_TRUE(refusing.lines.empty());

  EventLog throwing;
  throwing.throwOnText = true;
  EXPECT_THROW((void)streamFile(path, throwing), std::runtime_error);
}

// A handler that throws leaves no file open, whether the content was parsed from memory or
// read from the file again (beyond a mebibyte).
TEST(StreamReaderTest, ThrowingHandlerLeavesNoFileOpen) {
  TempDir dir;
  // Each piece added is 8 bytes, so the loop ends just past 2 MiB, well over the size at which the
  // file is read again.
  std::string large = "<r>";
  while (large.size() < (2u << 20)) large += "<a>x</a>";
  large += "</r>";
  const std::pair<const char*, std::string> cases[] = {{"small", "<r><a>x</a></r>"},
                                                       {"large", large}};
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir.write(std::string(name) + ".xml", content);
    // Taken after the file is written and before the reading, so a difference afterwards can only
    // come from streamFile. The handler throws at the first text, while the reading is still under
    // way.
    const std::vector<int> before = test_support::openDescriptors();
    EventLog throwing;
    throwing.throwOnText = true;
    EXPECT_THROW((void)streamFile(path, throwing), std::runtime_error);
    EXPECT_EQ(test_support::openDescriptors(), before);
  }
}

}  // namespace
}  // namespace ostrel::xml
