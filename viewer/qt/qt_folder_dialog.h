#pragma once
// The folder chooser's dialog on Qt: the folder dialog, owned by the active window.

#include "viewer/folder_chooser.h"

namespace ostrel::viewer {

class QtFolderDialog : public FolderDialog {
public:
  static QtFolderDialog& instance();
  std::optional<std::string> chooseFolder(const std::string& preselected,
                                          const std::string& title) override;
};

}  // namespace ostrel::viewer
