#include "viewer/file_list.h"

#include "platform/text/unicode.h"
#include "services/clsRegistry.h"
#include "services/file_services.h"
#include "services/paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ostrel::viewer {
namespace {

bool hasXmlExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".xml";
}

// Takes the path by non-const reference, so a change DirExists makes to it reaches
// resolveStartFolder, which returns that same string. An exception counts as "does not exist".
bool existingFolder(std::string& path) {
  try {
    return DirExists(path);
  } catch (...) {
    return false;
  }
}

}  // namespace

std::vector<std::string> listXmlFiles(const std::string& folder) {
  std::vector<std::string> names;
  try {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // An error while opening or advancing ends the loop without an exception; names gathered up to
    // then are still sorted and returned.
    for (; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.' || !hasXmlExtension(name)) continue;
      std::error_code typeEc;
      // is_regular_file follows a link: a link to a regular file is listed.
      if (std::filesystem::is_regular_file(it->path(), typeEc)) names.push_back(name);
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is just a cast here: the name is moved from inside emplace_back, after foldCase
    // has returned its key.
    for (std::string& name : names) keyed.emplace_back(text::foldCase(name), std::move(name));
    // Pairs compare by folded key, then by original name: "b.xml", "a.xml", "A.xml" come out as
    // "A.xml", "a.xml", "b.xml".
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& entry : keyed) names.push_back(std::move(entry.second));
  } catch (...) {
    names.clear();
  }
  return names;
}

std::vector<std::string> fileListLines(std::vector<std::string> names) {
  if (names.empty()) names.emplace_back(kEmptyDirLine);
  return names;
}

int lineToSelect(const std::vector<std::string>& lines, const std::string& startFileName,
                 bool& startFileFound) {
  startFileFound = false;
  if (!startFileName.empty()) {
    const std::string wanted = text::foldCase(startFileName);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (text::foldCase(lines[i]) == wanted) {
        startFileFound = true;
        return static_cast<int>(i);
      }
    }
  }
  return 0;
}

std::string displayedFilePath(const std::string& listedFolder, const std::string& selectedLine,
                              const std::string& markerFile) {
  if (selectedLine.empty()) return "";
  if (selectedLine == kEmptyDirLine) return markerFile;
  return AddBackslash(listedFolder) + selectedLine;
}

std::string resolveStartFolder(const std::string& sInitialDir, const std::string& sInitialFile,
                               const StartFolderSources& sources) {
  // The start file decides alone; neither it nor its folder is checked for existence.
  if (!sInitialFile.empty()) return GetParentDir(sInitialFile);
  std::string folder = sInitialDir;
  if (existingFolder(folder)) return folder;
  folder = sources.lastDir ? sources.lastDir() : std::string();
  if (existingFolder(folder)) return folder;
  folder = sources.documentsFolder ? sources.documentsFolder() : std::string();
  if (!folder.empty()) return folder;
  return AddBackslash(sources.ownFolder ? sources.ownFolder() : std::string());
}

StartFolderSources programStartFolderSources(const std::string& settingsKey) {
  StartFolderSources sources;
  sources.lastDir = [settingsKey] {
    return clsRegistry::shared().GetValueAsString(RegistryRoot::CurrentUser, settingsKey, "LastDir",
                                                  "");
  };
  sources.documentsFolder = [] {
    std::string folder;
    return GetFolderPath(5, true, folder, true) == 0 ? folder : std::string();
  };
  sources.ownFolder = [] { return executableFolder(); };
  return sources;
}

std::string executableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return AddBackslash(exe.parent_path().string());
}

std::string emptyDirMarkerPath() {
  try {
    const std::string folder = GetWorkDirName("", "");
    return folder.empty() ? std::string() : folder + "emptydir.xml";
  } catch (...) {
    return "";
  }
}

std::string EmptyDirMarkerFile() {
  try {
    std::string folder;
    if (!CreateWorkDir("", false, folder, "")) return "";
    return folder + "emptydir.xml";
  } catch (...) {
    return "";
  }
}

bool writeEmptyDirMarker(const std::string& markerFile) {
  if (markerFile.empty()) return false;
  try {
    std::error_code ec;
    // Removing first means that a link at this path is itself dropped, not written through to its
    // target.
    std::filesystem::remove(markerFile, ec);
    std::ofstream out(markerFile, std::ios::binary | std::ios::trunc);
    out << kEmptyDirMarkerContent << "\n";
    // Closing before the test flushes the buffer, so a late write error still shows in the stream
    // state.
    out.close();
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace ostrel::viewer
