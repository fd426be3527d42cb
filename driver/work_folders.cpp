#include "driver/work_folders.h"

#include "driver/work_folders_p.h"
#include "engine/clsXMLViewer.h"
#include "services/file_services.h"

#include <thread>
#include <vector>

#include <unistd.h>

namespace ostrel {

void driver_detail::KeptFolders::removeFiles(const FileList& files) noexcept {
  // Below this, starting threads costs more than it saves.
  constexpr std::size_t kFilesForThreads = 256;
  constexpr std::size_t kThreads = 4;
  auto removeEvery = [&files](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < files.size(); i += step) (void)::unlink(files[i].c_str());
  };
  const std::size_t step = files.size() < kFilesForThreads ? 1 : kThreads;
  std::vector<std::thread> helpers;
  std::size_t first = 1;
  try {
    helpers.reserve(step - 1);
    for (; first < step; ++first) helpers.emplace_back(removeEvery, first, step);
  } catch (...) {  // no thread to be had: what it would have removed is removed here
  }
  removeEvery(0, step);
  for (std::size_t left = first; left < step; ++left) removeEvery(left, step);
  for (std::thread& helper : helpers) helper.join();
}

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
