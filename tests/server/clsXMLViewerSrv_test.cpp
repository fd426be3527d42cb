#include "server/clsXMLViewerSrv.h"

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

using TempDir = ::ostrel::test_support::TempDir;

// Writing the same folder text keeps the engine and what it holds; any other spelling
// (letter case, a trailing separator) gives a new engine that keeps the template folder.
TEST(ClsXMLViewerSrv, SchemesDirWriterReplacesEngineUnlessTextIsIdentical) {
  struct Case {
    const char* name;
    std::string newValue;
    bool keepsEngine;
  };
  const std::string initial = "/data/Schemes";
  const std::vector<Case> cases = {
      {"same text", initial, true},
      {"other letter case", "/data/schemes", false},
      {"trailing separator", initial + "/", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clsXMLViewerSrv srv;
    srv.XSDSchemesDir(initial);
    srv.HTMLTemplatesDir("/data/templates");
    srv.engine().sXSDFile = "marker";  // stands for everything read into the engine
    const clsXMLViewer* before = &srv.engine();

    srv.XSDSchemesDir(c.newValue);

    EXPECT_EQ(srv.XSDSchemesDir(), c.newValue);
    EXPECT_EQ(srv.HTMLTemplatesDir(), "/data/templates");
    EXPECT_EQ(srv.engine().sXSDFile, c.keepsEngine ? "marker" : "");
    if (c.keepsEngine) {
      EXPECT_EQ(&srv.engine(), before);
    }
  }
}

// The template folder writer sets the engine's folder and keeps the engine.
TEST(ClsXMLViewerSrv, TemplatesDirWriterKeepsEngine) {
  clsXMLViewerSrv srv;
  srv.engine().sXSDFile = "marker";
  srv.HTMLTemplatesDir("/t");
  EXPECT_EQ(srv.engine().sHTMLTemplatesDir, "/t");
  EXPECT_EQ(srv.engine().sXSDFile, "marker");
}

// CheckSchemesDir: the two error boxes, and success without touching the folder's spelling.
TEST(ClsXMLViewerSrv, CheckSchemesDirMessages) {
  TempDir existing;
  ASSERT_FALSE(existing.path().empty());
  const std::string missing = existing.path() + "/absent";
  struct Case {
    const char* name;
    std::string folder;
    bool result;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"empty", "", false, {"Не задан каталог схем документов"}},
      {"missing",
       missing,
       false,
       {"Каталог схем документов " + missing + " не существует или в данный момент недоступен."}},
      {"existing", existing.path(), true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::RecordingPrompter rec;
    ui::ScopedPrompter scope(rec);
    clsXMLViewerSrv srv;
    srv.XSDSchemesDir(c.folder);
    EXPECT_EQ(srv.CheckSchemesDir(), c.result);
    EXPECT_EQ(rec.texts(), c.messages);
    for (const auto& m : rec.messages()) {
      EXPECT_EQ(m.icon, ui::Icon::Error);
      EXPECT_EQ(m.title, "OstrelXMLViewer");
    }
    EXPECT_EQ(srv.XSDSchemesDir(), c.folder);  // no "/" appended
  }
}

// ReadXSDInfo reads nothing when the schema folder fails its check.
TEST(ClsXMLViewerSrv, ReadXSDInfoStopsAtFolderCheck) {
  ui::RecordingPrompter rec;
  ui::ScopedPrompter scope(rec);
  clsXMLViewerSrv srv;
  srv.ReadXSDInfo("Foo");
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"Не задан каталог схем документов"});
  EXPECT_TRUE(srv.engine().ctnXSDTree->Children.empty());
}

// Status texts reach the handler; without one, after an empty one, or when it throws they
// are dropped without a message.
TEST(ClsXMLViewerSrv, StatusTextsGoToHandlerOrAreDroppedSilently) {
  ui::RecordingPrompter rec;
  ui::ScopedPrompter scope(rec);
  clsXMLViewerSrv srv;
  std::vector<std::string> seen;

  srv.NotifyStatus("no handler yet");
  srv.SetEventsHandler([&](const std::string& s) { seen.push_back(s); });
  srv.NotifyStatus("one");
  srv.SetEventsHandler({});
  srv.NotifyStatus("stopped");
  srv.SetEventsHandler([](const std::string&) { throw std::runtime_error("host gone"); });
  srv.NotifyStatus("failing");

  EXPECT_EQ(seen, std::vector<std::string>{"one"});
  EXPECT_TRUE(rec.messages().empty());
}

// A check without a handler runs to its end and shows only its own load message.
TEST(ClsXMLViewerSrv, CheckWithoutHandlerDropsStatuses) {
  TempDir dir;
  ui::RecordingPrompter rec;
  ui::ScopedPrompter scope(rec);
  clsXMLViewerSrv srv;
  bool bCheckResult = false;
  const std::string file = dir.path() + "/absent.xml";
  EXPECT_FALSE(srv.CheckXMLFile(file, bCheckResult));
  EXPECT_TRUE(bCheckResult);
  ASSERT_EQ(rec.messages().size(), 1u);
  EXPECT_EQ(rec.messages()[0].text.rfind("Ошибка при загрузке файла " + file, 0), 0u);
}

// InstanceCount follows the live objects; the last one gone calls the last-object handler once.
TEST(ClsXMLViewerSrv, InstanceCountAndLastObject) {
  const int16_t base = clsXMLViewerSrv::InstanceCount();
  ASSERT_EQ(base, 0);
  int lastCalls = 0;
  clsXMLViewerSrv::setLastObjectHandler([&] { ++lastCalls; });
  {
    auto first = std::make_unique<clsXMLViewerSrv>();
    auto second = std::make_unique<clsXMLViewerSrv>();
    EXPECT_EQ(clsXMLViewerSrv::InstanceCount(), 2);
    first.reset();
    EXPECT_EQ(clsXMLViewerSrv::InstanceCount(), 1);
    EXPECT_EQ(lastCalls, 0);
    second.reset();
    EXPECT_EQ(clsXMLViewerSrv::InstanceCount(), 0);
    EXPECT_EQ(lastCalls, 1);
  }
  clsXMLViewerSrv::setLastObjectHandler({});
}

}  // namespace
}  // namespace ostrel
