#pragma once
// The component's one public object. Each object owns a schema and document engine; the
// host sets the two folders, hands over an events handler for status texts and asks for
// schema reads, document reads, checks and summaries. Qt-free: in-process hosts and tests use
// it directly, the D-Bus adaptor (dbus_adaptor.h) only translates calls to it.
//
// No member throws: failures are reported by results, out texts and the message-box seam.

#include "driver/mdlProgUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ostrel {

class clsXMLViewer;

class clsXMLViewerSrv {
public:
  // Creates the engine, then counts the object.
  clsXMLViewerSrv();
  // Uncounts the object; the last one also releases its engine and calls the last-object
  // handler, which ends the process a little later.
  ~clsXMLViewerSrv();
  clsXMLViewerSrv(const clsXMLViewerSrv&) = delete;
  clsXMLViewerSrv& operator=(const clsXMLViewerSrv&) = delete;

  // The number of live objects in the process.
  static int16_t InstanceCount() noexcept;
  // Called once the last live object is gone (empty: nothing is called). Process-wide.
  static void setLastObjectHandler(std::function<void()> handler);

  // The engine's schema folder, as it was set (a schema read may normalise it).
  std::string XSDSchemesDir() const noexcept;
  // The same text exactly: nothing happens. Otherwise a new, empty engine takes the folder
  // and keeps the template folder of the old one. The folder is not checked here.
  void XSDSchemesDir(const std::string& sNewValue) noexcept;
  std::string HTMLTemplatesDir() const noexcept;
  void HTMLTemplatesDir(const std::string& sNewValue) noexcept;

  // The status sink; an empty one stops notifications.
  void SetEventsHandler(StatusSink objEventsHandler) noexcept;
  // Hands the text to the events handler; without one, or when it fails, nothing happens.
  void NotifyStatus(const std::string& status) const noexcept;
  // False, after an error box, when the schema folder is empty or cannot be entered.
  bool CheckSchemesDir() const noexcept;

  // Reads the schema of that title into the engine's schema tree (after CheckSchemesDir).
  void ReadXSDInfo(const std::string& sXSDTitle) noexcept;
  // Erases the document tree and reads the files; true when a document tree results.
  [[nodiscard]] bool ReadXMLFiles(const FileList& vXMLFiles) noexcept;
  // The whole check of one file; bCheckResult is meaningful only when the result is true.
  [[nodiscard]] bool CheckXMLFile(const std::string& sXMLFile, bool& bCheckResult) noexcept;
  // The summary of the engine's current check results; true when no error was found.
  bool CheckResultSummary(std::string& sSummary, uint32_t& SummaryColor) const noexcept;

  // The object's engine, for the viewer that works on it.
  clsXMLViewer& engine() { return *m_engine; }
  const clsXMLViewer& engine() const { return *m_engine; }

private:
  std::unique_ptr<clsXMLViewer> m_engine;
  StatusSink m_eventsHandler;
};

}  // namespace ostrel
