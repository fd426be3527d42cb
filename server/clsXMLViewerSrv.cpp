#include "server/clsXMLViewerSrv.h"

#include "driver/check_settings.h"

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "services/paths.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace ostrel {
namespace {

std::atomic<int16_t> g_instanceCount{0};

std::mutex g_lastObjectMutex;
std::function<void()> g_lastObjectHandler;

// Copies the handler under the lock but calls it outside, so a handler that itself calls
// setLastObjectHandler does not deadlock on the non-recursive mutex.
void callLastObjectHandler() {
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(g_lastObjectMutex);
    handler = g_lastObjectHandler;
  }
  if (!handler) return;
  try {
    handler();
  } catch (...) {
    // Called from a destructor: the end of the process is not worth a terminate.
  }
}

}  // namespace

clsXMLViewerSrv::clsXMLViewerSrv() : m_engine(std::make_unique<clsXMLViewer>()) {
  applyCheckSettings(*m_engine);
  ++g_instanceCount;
}

clsXMLViewerSrv::~clsXMLViewerSrv() {
  // With two objects alive the first destructor sees 1 and returns; the second sees 0 and goes on.
  if (--g_instanceCount > 0) return;  // the engine goes with the object
  m_engine.reset();
  callLastObjectHandler();
}

int16_t clsXMLViewerSrv::InstanceCount() noexcept { return g_instanceCount.load(); }

void clsXMLViewerSrv::setLastObjectHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(g_lastObjectMutex);
  g_lastObjectHandler = std::move(handler);
}

// Copying the string can throw, which noexcept would turn into a terminate; an empty result
// therefore means either an unset folder or a failed copy.
std::string clsXMLViewerSrv::XSDSchemesDir() const noexcept {
  try {
    return m_engine->sSchemesDir;
  } catch (...) {
    return {};
  }
}

void clsXMLViewerSrv::XSDSchemesDir(const std::string& sNewValue) noexcept {
  if (sNewValue == m_engine->sSchemesDir) return;
  try {
    std::string templatesDir = m_engine->sHTMLTemplatesDir;
    auto engine = std::make_unique<clsXMLViewer>();
    applyCheckSettings(*engine);
    m_engine = std::move(engine);  // the old engine, with all it read, is released here
    m_engine->sSchemesDir = sNewValue;
    m_engine->sHTMLTemplatesDir = std::move(templatesDir);
  } catch (...) {
    // The old engine stays.
  }
}

std::string clsXMLViewerSrv::HTMLTemplatesDir() const noexcept {
  try {
    return m_engine->sHTMLTemplatesDir;
  } catch (...) {
    return {};
  }
}

void clsXMLViewerSrv::HTMLTemplatesDir(const std::string& sNewValue) noexcept {
  try {
    m_engine->sHTMLTemplatesDir = sNewValue;
  } catch (...) {
    // The old folder stays.
  }
}

void clsXMLViewerSrv::SetEventsHandler(StatusSink objEventsHandler) noexcept {
  m_eventsHandler = std::move(objEventsHandler);
}

void clsXMLViewerSrv::NotifyStatus(const std::string& status) const noexcept {
  if (!m_eventsHandler) return;
  try {
    m_eventsHandler(status);
  } catch (...) {
    // A failing handler is the host's business; the component goes on.
  }
}

namespace {

bool checkSchemesDir(const std::string& folder) {
  if (folder.empty()) {
    ui::showMessage("Не задан каталог схем документов", ui::Icon::Error);
    return false;
  }
  std::string copy = folder;  // DirExists normalises its argument; the engine keeps its spelling
  if (DirExists(copy)) return true;
  ui::showMessage(
      "Каталог схем документов " + folder + " не существует или в данный момент недоступен.",
      ui::Icon::Error);
  return false;
}

}  // namespace

bool clsXMLViewerSrv::CheckSchemesDir() const noexcept {
  try {
    return checkSchemesDir(m_engine->sSchemesDir);
  } catch (...) {
    return false;
  }
}

void clsXMLViewerSrv::ReadXSDInfo(const std::string& sXSDTitle) noexcept {
  try {
    if (!checkSchemesDir(m_engine->sSchemesDir)) return;
    (void)m_engine->ReadXSD(m_engine->ctnXSDTree, sXSDTitle, true);
  } catch (...) {
    // What was read stays in the schema tree.
  }
}

bool clsXMLViewerSrv::ReadXMLFiles(const FileList& vXMLFiles) noexcept {
  return ostrel::ReadXMLFiles(*m_engine, vXMLFiles);
}

bool clsXMLViewerSrv::CheckXMLFile(const std::string& sXMLFile, bool& bCheckResult) noexcept {
  return ostrel::CheckXMLFile(*m_engine, sXMLFile, bCheckResult,
                              [this](const std::string& s) { NotifyStatus(s); });
}

bool clsXMLViewerSrv::CheckResultSummary(std::string& sSummary,
                                         uint32_t& SummaryColor) const noexcept {
  return ostrel::CheckResultSummary(*m_engine, sSummary, SummaryColor);
}

}  // namespace ostrel
