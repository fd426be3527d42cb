// A large file read and validated beside its handler, and the files of a batch read ahead of
// it, give the handler what a reading on its own thread with a validator fed there gives: the
// same events in the same order, the same findings at each, the same end; and a handler that
// stops or throws ends the reading.

#include "platform/xml/validated_reading.h"
#include "platform/xml/event_validator.h"
#include "platform/xml/read_ahead.h"
#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::xml {
namespace {

using test_support::TempDir;

constexpr const char* kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:t="urn:t" targetNamespace="urn:t" elementFormDefault="qualified">
  <xs:element name="T"><xs:complexType><xs:sequence>
    <xs:element name="I" maxOccurs="unbounded"><xs:complexType><xs:sequence>
      <xs:element name="A"><xs:simpleType><xs:restriction base="xs:string">
        <xs:pattern value="\d{2}|[A-Z]{2}\d{5}"/></xs:restriction></xs:simpleType></xs:element>
      <xs:element name="D" type="xs:date"/>
      <xs:element name="N" type="xs:token" minOccurs="0"/>
    </xs:sequence><xs:attribute name="n" type="xs:int" use="required"/></xs:complexType>
    </xs:element>
  </xs:sequence></xs:complexType>
  <xs:unique name="items"><xs:selector xpath="t:I"/><xs:field xpath="@n"/></xs:unique>
  </xs:element>
</xs:schema>)";

// A document past the size kept in memory (or of the size given), with faults here and there
// (values, order, an attribute, a repeated key at the end), texts of every kind and blanks
// between elements.
std::string largeDocument(bool wellFormed = true, std::size_t size = 2 * kContentKeptWhileRead) {
  std::string text = "<?xml version=\"1.0\"?>\n<T xmlns=\"urn:t\">\n";
  for (int i = 0; text.size() <= size; ++i) {
    const std::string n = i % 997 == 5 ? "x" : std::to_string(i % 20011 == 7 ? 3 : i);
    text += "  <I n=\"" + n + "\">";
    const std::string a = i % 499 == 3 ? "RU0100" : i % 2 ? "RU01001" : "12";
    const std::string d = i % 701 == 9 ? "2024-13-45" : "2024-05-24";
    if (i % 1009 == 11)
      text += "<D>" + d + "</D><A>" + a + "</A>";
    else
      text += "<A>" + a + "</A><D>" + d + "</D>";
    if (i % 3 == 0) text += "<N><![CDATA[a]]> b<!-- c --><?p d?></N>";
    text += "</I>\n";
  }
  text += wellFormed ? "</T>\n" : "</T\n";
  return text;
}

// Every event as a line, with the findings at it.
class Log : public StreamHandler {
public:
  explicit Log(FindingSource& findings) : m_findings(findings) {}
  bool startElement(const StreamElement& element) override {
    std::string line = "<" + element.qualifiedName();
    if (element.attributes)
      for (const StreamAttribute& a : *element.attributes)
        line += " " + std::string(a.localName) + "=" + std::string(a.value);
    note(line, m_findings.startElement(element));
    return ++m_started != stopAt;
  }
  void endElement() override { note(">", m_findings.endElement()); }
  void childNode(NodeType type, std::string_view value) override {
    note("#" + std::to_string(static_cast<int>(type)) + std::string(value),
         m_findings.text(type, value));
  }
  void blankText(std::string_view text) override {
    note("_" + std::string(text), m_findings.text(NodeType::Text, text));
  }
  bool wantsAttributes() const override { return true; }

  std::vector<std::string> lines;
  int stopAt = -1;

protected:
  void note(std::string line, const std::vector<ValidationFinding>& found) {
    for (const ValidationFinding& f : found) line += " | " + f.message;
    lines.push_back(std::move(line));
  }

private:
  FindingSource& m_findings;
  int m_started = 0;
};

class ValidatedReadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir.write("T.xsd", kSchema);
    m_folder = std::make_unique<SchemaFolder>(m_dir.path());
    m_schema = m_folder->schema("T");
    ASSERT_NE(m_schema, nullptr);
    m_choose = [this](const StreamElement& root) {
      return root.localName == "T" ? m_schema : nullptr;
    };
  }
  std::string write(const std::string& content) { return m_dir.write("d.xml", content); }

  // The lines of the log, then the validator's end: its verdict and what it found there.
  static std::vector<std::string> withEnd(Log& log, FindingSource& findings) {
    std::vector<ValidationFinding> last;
    log.lines.push_back(findings.finish(last) ? "valid" : "invalid");
    for (const ValidationFinding& f : last) log.lines.push_back(f.message);
    return log.lines;
  }

  // The events and findings of a reading with a validator fed on the same thread, and the end.
  std::vector<std::string> direct(const std::string& file, StreamResult expected) {
    EventValidator validator(*m_schema);
    Log log(validator);
    EXPECT_EQ(streamFile(file, log), expected);
    return withEnd(log, validator);
  }

  TempDir m_dir;
  std::unique_ptr<SchemaFolder> m_folder;
  const CompiledSchema* m_schema = nullptr;
  SchemaChoice m_choose;
};

TEST_F(ValidatedReadingTest, SameEventsAndFindingsAsAValidatorFedOnTheSameThread) {
  for (bool wellFormed : {true, false}) {
    SCOPED_TRACE(wellFormed ? "well-formed" : "malformed at the end");
    const std::string file = write(largeDocument(wellFormed));
    const StreamResult expected = wellFormed ? StreamResult::Read : StreamResult::NotRead;
    const std::vector<std::string> lines = direct(file, expected);
    ASSERT_GT(lines.size(), 100000u);
    ASSERT_GT(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(" | ") != line.npos; }),
              50);

    PrevalidatedFindings findings;
    Log log(findings);
    EXPECT_EQ(streamFileValidated(file, log, m_choose, findings), expected);
    EXPECT_TRUE(findings.working());
    EXPECT_EQ(withEnd(log, findings), lines);
  }
}

// Findings made ahead from one playing of the events are handed over at the same events of the
// next playing.
TEST_F(ValidatedReadingTest, TapeHandsOverTheFindingsOfAnEarlierPlaying) {
  const std::string file = write(largeDocument());
  const std::vector<std::string> lines = direct(file, StreamResult::Read);
  const FindingsTape::Play play = [&](StreamHandler& handler) {
    return streamFile(file, handler) == StreamResult::Read;
  };
  const FindingsTape tape = FindingsTape::record(*m_schema, play);
  PrevalidatedFindings findings;
  Log log(findings);
  EXPECT_TRUE(tape.replay(play, log, findings));
  EXPECT_TRUE(findings.working());
  EXPECT_EQ(withEnd(log, findings), lines);
}

TEST_F(ValidatedReadingTest, WithoutASchemaOrForASmallFileTheHandlerValidatesItself) {
  const std::string large = write(largeDocument());
  PrevalidatedFindings none;
  Log unvalidated(none);
  const SchemaChoice noSchema = [](const StreamElement&) { return nullptr; };
  EXPECT_EQ(streamFileValidated(large, unvalidated, noSchema, none), StreamResult::Read);
  EXPECT_FALSE(none.working());

  const std::string small = m_dir.write("s.xml", "<T xmlns=\"urn:t\"><I n=\"1\"/></T>");
  PrevalidatedFindings notUsed;
  Log log(notUsed);
  EXPECT_EQ(streamFileValidated(small, log, m_choose, notUsed), StreamResult::Read);
  EXPECT_FALSE(notUsed.working());
  EXPECT_EQ(log.lines.size(), 4u);  // <T, <I, >, >
}

TEST_F(ValidatedReadingTest, AHandlerThatStopsOrThrowsEndsTheReading) {
  const std::string file = write(largeDocument());
  PrevalidatedFindings findings;
  Log stopping(findings);
  stopping.stopAt = 5000;
  EXPECT_EQ(streamFileValidated(file, stopping, m_choose, findings), StreamResult::Stopped);
  ASSERT_FALSE(stopping.lines.empty());
  EXPECT_EQ(stopping.lines.back()[0], '<');  // nothing after the refused start
  EXPECT_EQ(std::count_if(stopping.lines.begin(), stopping.lines.end(),
                          [](const std::string& line) { return line[0] == '<'; }),
            5000);

  class Throwing final : public Log {
  public:
    using Log::Log;
    void endElement() override {
      if (++ended == 20000) throw std::runtime_error("handler");
      Log::endElement();
    }
    int ended = 0;
  };
  PrevalidatedFindings more;
  Throwing throwing(more);
  EXPECT_THROW((void)streamFileValidated(file, throwing, m_choose, more), std::runtime_error);
  EXPECT_EQ(throwing.ended, 20000);
}

// The files of a batch read ahead: each one read through and small enough is played with the
// findings a validator fed on the handler's thread makes; the others, and a file asked for
// out of turn, are left to the usual reading.
TEST_F(ValidatedReadingTest, ReadAheadPlaysEachFileOfTheBatchAsAValidatorFedOnTheSameThread) {
  const std::string faulty = m_dir.write("faulty.xml", largeDocument(true, 30000));
  const std::string plain = m_dir.write("plain.xml", "<T xmlns=\"urn:t\"><I n=\"1\"/></T>");
  const std::string other = m_dir.write("other.xml", "<U><I n=\"1\"/>\n <V/></U>");
  const std::string malformed = m_dir.write("malformed.xml", largeDocument(false, 30000));
  const std::string doctype = m_dir.write("doctype.xml", "<!DOCTYPE T><T xmlns=\"urn:t\"/>");
  const std::string refused = m_dir.write("refused.xml", "<T xmlns=\"urn:t\"><R/></T>");
  const std::string large = m_dir.write("large.xml", largeDocument());
  const std::string missing = m_dir.path() + "/missing.xml";
  struct Case {
    std::string file;
    bool readAhead;
  };
  const std::vector<Case> batch = {
      {faulty, true},   {plain, true},  {other, true},    {malformed, false}, {doctype, false},
      {refused, false}, {large, false}, {missing, false}, {faulty, true},     {plain, true},
  };
  ReadAhead ahead(m_choose, [](std::string_view content) {
    return content.find("<R/>") == std::string_view::npos;
  });
  for (const Case& c : batch) ASSERT_TRUE(ahead.add(c.file));
  for (std::size_t i = 0; i < batch.size(); ahead.pass(), ++i) {
    SCOPED_TRACE(batch[i].file);
    PrevalidatedFindings findings;
    Log log(findings);
    if (i == 1) {
      EXPECT_FALSE(ahead.play(other, log, findings)) << "not the current file";
    }
    const std::optional<StreamResult> played = ahead.play(batch[i].file, log, findings);
    ASSERT_EQ(played.has_value(), batch[i].readAhead);
    if (!played) continue;
    EXPECT_EQ(*played, StreamResult::Read);
    EXPECT_EQ(findings.working(), batch[i].file != other);
    std::vector<std::string> lines = withEnd(log, findings);
    if (batch[i].file == other) {
      // <U, <I, >, the blanks, <V, >, >, and the end of no validation
      EXPECT_EQ(lines.size(), 8u);
      EXPECT_EQ(lines[3], "_\n ");
    } else {
      EXPECT_EQ(lines, direct(batch[i].file, StreamResult::Read));
    }
    EXPECT_FALSE(ahead.play(batch[i].file, log, findings)) << "played once";
  }
}

TEST_F(ValidatedReadingTest, ReadAheadHoldsABoundedNumberOfFilesAndPassesThemInOrder) {
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i)
    files.push_back(m_dir.write("f" + std::to_string(i) + ".xml",
                                "<T xmlns=\"urn:t\"><I n=\"" + std::to_string(i) + "\"/></T>"));
  ReadAhead ahead(m_choose, [](std::string_view) { return true; });
  std::size_t asked = 0;
  while (ahead.add(files[asked])) ++asked;
  EXPECT_EQ(asked, ReadAhead::kFilesAhead);
  for (int i = 0; i < 5; ++i) ahead.pass();  // not played
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ahead.add(files[asked++]));
  EXPECT_FALSE(ahead.add(files[asked]));

  PrevalidatedFindings findings;
  Log log(findings);
  EXPECT_FALSE(ahead.play(files[4], log, findings)) << "passed";
  ASSERT_EQ(ahead.play(files[5], log, findings), StreamResult::Read);
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], "<I n=5");
  ahead.pass();

  // A handler that refuses the content, or throws, takes nothing more of that file.
  class Refusing final : public Log {
  public:
    using Log::Log;
    bool admit(std::string_view) override { return false; }
  };
  PrevalidatedFindings refusedFindings;
  Refusing refusing(refusedFindings);
  EXPECT_EQ(ahead.play(files[6], refusing, refusedFindings), StreamResult::Stopped);
  EXPECT_TRUE(refusing.lines.empty());
  ahead.pass();

  class Throwing final : public Log {
  public:
    using Log::Log;
    void endElement() override { throw std::runtime_error("handler"); }
  };
  PrevalidatedFindings thrownFindings;
  Throwing throwing(thrownFindings);
  EXPECT_THROW((void)ahead.play(files[7], throwing, thrownFindings), std::runtime_error);
  EXPECT_FALSE(ahead.play(files[7], log, findings)) << "played once";
  // Left with files still asked for: its threads end with it.
}

}  // namespace
}  // namespace ostrel::xml
