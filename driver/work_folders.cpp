#include "driver/work_folders.h"

#include "driver/work_folders_p.h"
#include "engine/clsXMLViewer.h"
#include "services/file_services.h"

namespace ostrel {

driver_detail::KeptFolders& driver_detail::keptFolders() {
  static KeptFolders* folders = new KeptFolders();  // used until the process ends
  return *folders;
}

bool driver_detail::prepareWorkDir(const clsXMLViewer& engine, std::string& workDir) {
  if (!CreateWorkDir(engine.workDirTag(), false, workDir, "")) return false;
  ClearDirFiles(workDir);
  return true;
}

bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir) noexcept {
  try {
    return driver_detail::prepareWorkDir(engine, sWorkDir);
  } catch (...) {
    return false;
  }
}

void removeWorkDir(const clsXMLViewer& engine) noexcept {
  try {
    if (driver_detail::keptFolders().remove(engine.workDirTag())) return;
    RemoveDirIfSet(GetWorkDirName(engine.workDirTag(), ""));
  } catch (...) {
    // Nothing more can be done about it here.
  }
}

}  // namespace ostrel
