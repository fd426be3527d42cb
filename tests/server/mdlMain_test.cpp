/*
 * Runs startup() with each combination of the probe's two answers and compares its result and the
 * recorded messages with a table.
 */
#include "server/mdlMain.h"

#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

class FakeProbe : public StartupProbe {
public:
  FakeProbe(bool running, bool forClient) : m_running(running), m_forClient(forClient) {}
  bool anotherCopyRunning() override { return m_running; }
  bool startedForClient() override { return m_forClient; }

private:
  bool m_running;
  bool m_forClient;
};

// The start-up rules: a second copy is refused first, then a start by hand; the texts are exact.
TEST(MdlMain, StartupRules) {
  struct Case {
    const char* name;
    bool running;
    bool forClient;
    bool serves;
    std::vector<std::string> messages;
  };
  // Both refusals apply in the last row, so its single "already running" text is what proves the
  // order of the checks.
  const std::vector<Case> cases = {
      {"served", false, true, true, {}},
      {"by hand",
       false,
       false,
       false,
       {"OstrelXMLViewer не предназначен для запуска в автономном режиме."}},
      {"second copy for a client", true, true, false, {"OstrelXMLViewer уже запущен        ."}},
      {"second copy by hand", true, false, false, {"OstrelXMLViewer уже запущен        ."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder for each row keeps earlier messages out of the comparison; declared before
    // the scope, it also outlives it.
    ui::RecordingPrompter rec;
    ui::ScopedPrompter scope(rec);
    FakeProbe probe(c.running, c.forClient);
    EXPECT_EQ(startup(probe), c.serves);
    EXPECT_EQ(rec.texts(), c.messages);
    // With no messages, as in the served row, this loop checks nothing.
    for (const auto& m : rec.messages()) EXPECT_EQ(m.icon, ui::Icon::Information);
  }
}

}  // namespace
}  // namespace ostrel
