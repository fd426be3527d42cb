#pragma once
// The engine's work folders as the check and the viewer use them, and the folders a batch of
// checks keeps from one check to the next. For the driver.

#include "driver/mdlProgUtils.h"

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <unistd.h>

namespace ostrel::driver_detail {

// The work folders a batch keeps from one check to the next (WorkFolderAfterCheck::Kept), by
// engine: the folder, the files its last check wrote, and the work copies of plain documents
// that its checks made. Those copies stay in the folder for later checks to write over: a batch
// of documents of a few kinds writes the same few files again and again, which costs much less
// than making and removing a file for each check.
class KeptFolders {
public:
  // Removes the files, whatever fails; a long list (a large container's members) on a few
  // threads side by side, which the file system does faster than one after another.
  static void removeFiles(const FileList& files) noexcept;

  // No more copies than this stay in a folder: beyond it, they all go.
  static constexpr std::size_t kMaxCopies = 16;

  // The engine's kept folder, with the files of the last check removed and the copies kept
  // (given in copies); false when there is none (or it is gone): the folder is then prepared
  // the usual way.
  bool reuse(const std::string& tag, std::string& workDir, FileList& copies) {
    std::optional<Entry> taken = take(tag);
    if (!taken) return false;
    Entry& entry = *taken;
    bool removed = false;  // a file removed shows that the folder is still there
    auto remove = [&removed](const FileList& files) {
      for (const std::string& file : files) {
        if (::unlink(file.c_str()) == 0) {
          removed = true;
        } else if (errno != ENOENT) {
          return false;
        }
      }
      return true;
    };
    if (!remove(entry.files)) return false;
    if (entry.copies.size() > kMaxCopies) {
      if (!remove(entry.copies)) return false;
      entry.copies.clear();
    }
    if (!removed && ::access(entry.workDir.c_str(), W_OK | X_OK) != 0) return false;
    workDir = std::move(entry.workDir);
    copies = std::move(entry.copies);
    return true;
  }
  void keep(const std::string& tag, const std::string& workDir, FileList files, FileList copies) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[tag] = Entry{workDir, std::move(files), std::move(copies)};
  }
  void forget(const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(tag);
  }
  // Removes the engine's kept folder with the files its checks wrote, without listing it; false
  // when there is none, or when something else is left in it.
  bool remove(const std::string& tag) {
    std::optional<Entry> entry = take(tag);
    if (!entry) return false;
    removeFiles(entry->files);
    removeFiles(entry->copies);
    return ::rmdir(entry->workDir.c_str()) == 0;
  }

private:
  struct Entry {
    std::string workDir;
    FileList files;
    FileList copies;
  };
  // The engine's entry, no longer kept; none when there is none.
  std::optional<Entry> take(const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_entries.find(tag);
    if (found == m_entries.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    m_entries.erase(found);
    return entry;
  }
  std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
};

// The process's kept folders.
KeptFolders& keptFolders();
// The engine's own subfolder of the work folder (so that engines never share work files),
// made when missing and emptied of files; false after its message.
bool prepareWorkDir(const clsXMLViewer& engine, std::string& workDir);

}  // namespace ostrel::driver_detail
