/*
 * Wraps the installed folder dialog in checks, so that callers get either a folder that passed
 * them or an empty string. BrowseForFolder does the work; SelectFolder forwards to it, and
 * SelectFolderInto overwrites its text on success alone. The dialog pointer is shared by the whole
 * process and has to be set before a choice can succeed.
 */
#include "viewer/folder_chooser.h"

#include "platform/ui/prompter.h"
#include "services/file_services.h"
#include "services/paths.h"

#include <exception>

namespace ostrel::viewer {
namespace {

FolderDialog* g_folderDialog = nullptr;

// The number of a failure of the dialog that carries none of its own (an internal error).
constexpr int kDialogFailureNumber = 51;

void showDialogFailure(const std::string& description) {
  ui::showMessage("Ошибка " + std::to_string(kDialogFailureNumber) +
                      " в функции BrowseForFolder: " + description,
                  ui::Icon::Error);
}

}  // namespace

void setFolderDialog(FolderDialog* dialog) { g_folderDialog = dialog; }
FolderDialog* folderDialog() { return g_folderDialog; }

std::string BrowseForFolder(const std::string& initialFolder, const std::string& title,
                            bool checkWrite) {
  try {
    const std::string shownTitle = title.empty() ? kDefaultFolderTitle : title;
    // A copy, because DirExists takes a string it may change and initialFolder is const.
    std::string preselected = initialFolder;
    if (!DirExists(preselected)) preselected.clear();
    if (!g_folderDialog) return "";
    std::optional<std::string> chosen = g_folderDialog->chooseFolder(preselected, shownTitle);
    if (!chosen) return "";
    std::string path = *chosen;
    // Cuts the path at an embedded zero character, so that the checks below and the caller see the
    // same path as C functions would.
    if (const std::size_t nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
    if (!DirExists(path)) return "";
    if (checkWrite && !CanWriteToDir(path, true)) return "";
    return path;
  } catch (const std::exception& e) {
    showDialogFailure(e.what());
  } catch (...) {
    showDialogFailure("неизвестная ошибка");
  }
  return "";
}

std::string SelectFolder(const std::string& initialFolder, const std::string& title,
                         bool checkWrite) {
  return BrowseForFolder(initialFolder, title, checkWrite);
}

bool SelectFolderInto(std::string& text, bool checkWrite) {
  const std::string chosen = BrowseForFolder(text, "", checkWrite);
  if (chosen.empty()) return false;
  text = chosen;
  return true;
}

}  // namespace ostrel::viewer
