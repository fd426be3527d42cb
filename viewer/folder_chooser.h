#pragma once
// The folder chooser: the steps around the toolkit's folder dialog, which is reached through a
// seam so that tests script the choice. None of them throws.

#include <optional>
#include <string>

namespace ostrel::viewer {

// The toolkit's folder dialog.
class FolderDialog {
public:
  virtual ~FolderDialog() = default;
  // Shows the dialog with the title, the folder preselected when not empty. The chosen folder,
  // or nothing when the dialog was cancelled. May throw; the caller reports it.
  virtual std::optional<std::string> chooseFolder(const std::string& preselected,
                                                  const std::string& title) = 0;
};

// Installs the process-wide dialog (nullptr: none, and every choice counts as cancelled).
// Not owned.
void setFolderDialog(FolderDialog* dialog);
FolderDialog* folderDialog();

// The default title of the chooser.
inline constexpr const char* kDefaultFolderTitle = "Выбор папки";

// Shows the chooser (title "Выбор папки" when empty; initialFolder preselected when it
// exists) and gives the chosen folder, in its own letter case, with "/"; "" when cancelled,
// when the chosen folder does not exist, or when checkWrite is set and CanWriteToDir (with its
// message) refuses it. A failing dialog shows "Ошибка " + number + " в функции
// BrowseForFolder: " + description (error icon) and gives "".
std::string BrowseForFolder(const std::string& initialFolder, const std::string& title,
                            bool checkWrite);
// The same as BrowseForFolder.
std::string SelectFolder(const std::string& initialFolder, const std::string& title,
                         bool checkWrite);
// BrowseForFolder from the text with the default title; a chosen folder replaces the text and
// gives true; otherwise the text is left and the result is false.
bool SelectFolderInto(std::string& text, bool checkWrite);

}  // namespace ostrel::viewer
