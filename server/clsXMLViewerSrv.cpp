#include "server/clsXMLViewerSrv.h"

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
  }
}

}  // namespace

clsXMLViewerSrv::clsXMLViewerSrv() : m_engine(std::make_unique<clsXMLViewer>()) {
  ++g_instanceCount;
}

clsXMLViewerSrv::~clsXMLViewerSrv() {
  if (--g_instanceCount > 0) return;  // the engine goes with the object
  m_engine.reset();
  callLastObjectHandler();
}

int16_t clsXMLViewerSrv::InstanceCount() { return g_instanceCount.load(); }

void clsXMLViewerSrv::setLastObjectHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(g_lastObjectMutex);
  g_lastObjectHandler = std::move(handler);
}

std::string clsXMLViewerSrv::XSDSchemesDir() const { return m_engine->sSchemesDir; }

void clsXMLViewerSrv::XSDSchemesDir(const std::string& sNewValue) {
  if (sNewValue == m_engine->sSchemesDir) return;
  try {
    std::string templatesDir = m_engine->sHTMLTemplatesDir;
    auto engine = std::make_unique<clsXMLViewer>();
    m_engine = std::move(engine);  // the old engine, with all it read, is released here
    m_engine->sSchemesDir = sNewValue;
    m_engine->sHTMLTemplatesDir = std::move(templatesDir);
  } catch (...) {
  }
}

std::string clsXMLViewerSrv::HTMLTemplatesDir() const { return m_engine->sHTMLTemplatesDir; }

void clsXMLViewerSrv::HTMLTemplatesDir(const std::string& sNewValue) {
  m_engine->sHTMLTemplatesDir = sNewValue;
}

void clsXMLViewerSrv::SetEventsHandler(StatusSink objEventsHandler) {
  m_eventsHandler = std::move(objEventsHandler);
}

void clsXMLViewerSrv::NotifyStatus(const std::string& sStatus) const {
  if (!m_eventsHandler) return;
  try {
    m_eventsHandler(sStatus);
  } catch (...) {
    // A failing handler is the host's business; the component goes on.
  }
}

bool clsXMLViewerSrv::CheckSchemesDir() const {
  const std::string& folder = m_engine->sSchemesDir;
  if (folder.empty()) {
    ui::showMessage("Не задан каталог схем документов", ui::Icon::Error);
    return false;
  }
  std::string copy = folder;  // DirExists normalises its argument; the engine keeps its spelling
  if (DirExists(copy)) return true;
  ui::showMessage("Каталог схем документов " + folder +
                      " не существует или в данный момент недоступен.",
                  ui::Icon::Error);
  return false;
}

void clsXMLViewerSrv::ReadXSDInfo(const std::string& sXSDTitle) {
  try {
    if (!CheckSchemesDir()) return;
    (void)m_engine->ReadXSD(m_engine->ctnXSDTree, sXSDTitle, true);
  } catch (...) {
  }
}

bool clsXMLViewerSrv::ReadXMLFiles(const FileList& vXMLFiles) {
  try {
    return ostrel::ReadXMLFiles(*m_engine, vXMLFiles);
  } catch (...) {
    return false;
  }
}

bool clsXMLViewerSrv::CheckXMLFile(const std::string& sXMLFile, bool& bCheckResult) {
  try {
    return ostrel::CheckXMLFile(*m_engine, sXMLFile, bCheckResult,
                                [this](const std::string& s) { NotifyStatus(s); });
  } catch (...) {
    return false;
  }
}

bool clsXMLViewerSrv::CheckResultSummary(std::string& sSummary, uint32_t& SummaryColor) const {
  try {
    return ostrel::CheckResultSummary(*m_engine, sSummary, SummaryColor);
  } catch (...) {
    return false;
  }
}

}  // namespace ostrel
