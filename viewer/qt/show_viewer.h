#pragma once
#include <functional>
#include <string>
namespace ostrel {
class clsXMLViewer;
}
namespace ostrel::viewer {
struct ViewerOptions {
  std::string sInitialDir;
  std::string sInitialFile;
  bool bDisplayCheckResultsOnInitialFileLoad = false;
};
// Opens XMLViewForm over the engine and returns at once (the caller's event loop runs the
// window). statusChanged receives the window's StatusChanged texts (may be empty); closed is
// called exactly once, after the window has closed and unloaded, with its final sInitialDir.
// The engine must outlive the window. Needs a QApplication.
void openViewer(clsXMLViewer& engine, const ViewerOptions& options,
                std::function<void(const std::string&)> statusChanged,
                std::function<void(const std::string& sInitialDir)> closed);
}  // namespace ostrel::viewer
