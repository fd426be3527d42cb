#include "driver/display_reading.h"

#include "driver/mdlProgUtils.h"
#include "driver/save_back.h"
#include "driver/work_folders.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/check_fixture.h"
#include "tests/support/files.h"

namespace ostrel {
namespace {

using test_support::codeDoc;
using ::testing::ElementsAreArray;
using Fixture = test_support::CheckFixture;

// What a reading left in the engine and showed: the documents of its tree, its rows and its
// messages.
std::string outcome(const clsXMLViewer& engine, const ui::RecordingPrompter& prompter) {
  std::ostringstream out;
  if (engine.ctnXMLTree)
    for (const auto& child : engine.ctnXMLTree->Children)
      out << "doc " << child.value->sItem << "\n";
  for (const CheckResultRow& row : engine.checkResults())
    out << "row " << row.index << "|" << row.doc << "|" << row.text << "|" << row.errNode << "\n";
  for (const std::string& text : prompter.texts()) out << "message " << text << "\n";
  out << "result " << engine.CheckResult_Bool() << engine.CheckResultIsValidForAllDocs() << "\n";
  return out.str();
}

std::string containerOf(const std::string& root, const std::vector<std::string>& members) {
  std::string text = "<" + root + ">";
  for (const std::string& member : members)
    text += "<ContainerDoc><DocBody>" + member + "</DocBody></ContainerDoc>";
  return text + "</" + root + ">";
}

// A file opened for display: whether it loaded and is a container, the work files it left (a
// plain document's copy is named after the file, for the save-back), and, where the check
// reads the file the same way, the same documents, rows and messages as its check.
TEST(OpenForDisplay, MainCases) {
  const std::string twoMembers =
      containerOf("ED_Container", {codeDoc("A", "12"), codeDoc("B", "1")});
  // Two members: the second one's file may be written ahead while the file is recorded.
  const std::string otherRoot = containerOf("Foo", {codeDoc("A", "1"), codeDoc("B", "1")});
  const struct {
    const char* name;
    std::string text;
    ContainerRecognition recognition;
    bool loaded;
    bool container;
    std::vector<std::string> workFiles;
    bool asChecked;
  } cases[] = {
      {"plain document",
       codeDoc("A", "1x"),
       ContainerRecognition::ByRootName,
       true,
       false,
       {"doc.xml"},
       true},
      {"container by its root name",
       twoMembers,
       ContainerRecognition::ByRootName,
       true,
       true,
       {"DocBody_1.XML", "DocBody_2.XML"},
       true},
      {"container the stream does not take (a document type)",
       "<!DOCTYPE ED_Container>" + twoMembers,
       ContainerRecognition::ByRootName,
       true,
       true,
       {"DocBody_1.XML", "DocBody_2.XML"},
       true},
      {"container root without members",
       containerOf("ED_Container", {codeDoc("A", "12") + codeDoc("B", "12")}),
       ContainerRecognition::ByRootName,
       true,
       true,
       {"doc.xml"},
       false},
      {"members under another root",
       otherRoot,
       ContainerRecognition::ByRootName,
       true,
       false,
       {"doc.xml"},
       false},
      {"members under another root, by members",
       otherRoot,
       ContainerRecognition::ByMembers,
       true,
       true,
       {"DocBody_1.XML", "DocBody_2.XML"},
       true},
      {"file that does not load",
       "<A><Code>12</A>",
       ContainerRecognition::ByRootName,
       false,
       false,
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const std::string path = f.file("doc.xml", c.text);
    std::string workDir;
    ASSERT_TRUE(PrepareWorkDir(f.engine, workDir));
    const DisplayedFile displayed = openForDisplay(f.engine, path, workDir, c.recognition);
    EXPECT_EQ(displayed.loaded, c.loaded);
    EXPECT_EQ(displayed.container, c.container);
    EXPECT_FALSE(displayed.failure);
    EXPECT_TRUE(displayed.stamp.present);
    EXPECT_EQ(displayed.stamp, fileStamp(path));
    // (What a file that does not load leaves in the work folder is never shown.)
    if (c.loaded) {
      EXPECT_THAT(ostrel::testing::entries(workDir), ElementsAreArray(c.workFiles));
    }
    const std::string shown = outcome(f.engine, f.prompter);
    removeWorkDir(f.engine);
    if (!c.asChecked) continue;
    Fixture checked;
    const std::string same = checked.file("doc.xml", c.text);
    bool bCheckResult = false;
    (void)CheckXMLFile(checked.engine, same, bCheckResult, nullptr);
    std::string expected = outcome(checked.engine, checked.prompter);
    // The load error names the file, which is another one for the check.
    for (std::size_t at; (at = expected.find(same)) != std::string::npos;)
      expected.replace(at, same.size(), path);
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace ostrel
