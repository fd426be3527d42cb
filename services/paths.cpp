#include "services/paths.h"

#include "platform/text/unicode.h"
#include "services/messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <memory>

namespace ostrel {
namespace {

constexpr char kSeparator = '/';

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The outcome of a failed lookup: the silent numbers give False quietly, any other is shown.
bool lookupFailed(int errnoValue, ErrnoSubject subject) {
  setCurrentErrorFromErrno(errnoValue, subject);
  int32_t number = currentError().number;
  // A folder on the way that may not be searched is a path access error, not a refused write.
  if (errnoValue == EACCES) {
    number = 75;
    setCurrentError(number, errnoDescription(errnoValue));
  }
  switch (number) {
    case 52:
    case 53:
    case 68:
    case 71:
    case 75:
    case 76:
      return false;
    default:
      break;
  }
  ShowError("IsFileExist");
  return false;
}

}  // namespace

bool nameMatchesPattern(std::string_view pattern, std::string_view name, LetterCase letterCase) {
  // "*.*" names every file, as the listings of the component have always read it.
  if (pattern == "*.*") return true;
  if (letterCase == LetterCase::Ignored)
    return fnmatch(text::foldCase(pattern).c_str(), text::foldCase(name).c_str(), 0) == 0;
  return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

std::string AddBackslash(std::string_view path) {
  std::string_view t = trimSpaces(path);
  std::string out(t);
  if (!out.empty() && out.back() != kSeparator) out += kSeparator;
  return out;
}

std::string GetFileDir(std::string_view path) {
  std::size_t pos = path.rfind(kSeparator);
  if (pos == std::string_view::npos) return std::string();
  return std::string(path.substr(0, pos + 1));
}

std::string GetParentDir(std::string_view path) {
  std::string dir = GetFileDir(path);
  // One character is the root "/": it keeps its separator.
  if (dir.size() > 1) dir.pop_back();
  return dir;
}

std::string GetFileName(std::string_view path) {
  std::size_t pos = path.rfind(kSeparator);
  if (pos == std::string_view::npos) return std::string(path);
  return std::string(path.substr(pos + 1));
}

std::string GetFileTitle(std::string_view path) {
  std::string name = GetFileName(path);
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

bool DirExists(std::string& path, std::string* errorText) {
  if (path.empty()) {
    if (errorText) *errorText = errnoDescription(ENOENT);
    return false;
  }
  path = AddBackslash(path);
  if (path.empty()) {
    if (errorText) *errorText = errnoDescription(ENOENT);
    return false;
  }
  // The folder could be made the current folder: it is a folder and may be searched. The
  // process's own current folder is never changed.
  struct stat st {};
  int failure = 0;
  if (stat(path.c_str(), &st) != 0) {
    failure = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    failure = ENOTDIR;
  } else if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
    failure = errno;
  }
  if (errorText) *errorText = failure ? errnoDescription(failure) : std::string();
  return failure == 0;
}

bool IsFileExist(std::string_view pathOrPattern) {
  if (trimSpaces(pathOrPattern).empty()) return false;
  std::string path(pathOrPattern);
  std::string name = GetFileName(path);
  struct stat st {};
  if (!hasWildcards(name)) {
    if (stat(path.c_str(), &st) != 0) return lookupFailed(errno, ErrnoSubject::File);
    return !S_ISDIR(st.st_mode);
  }
  std::string dir = GetFileDir(path);
  if (dir.empty()) dir = ".";
  std::unique_ptr<DIR, DirCloser> listing(opendir(dir.c_str()));
  if (!listing) return lookupFailed(errno, ErrnoSubject::Path);
  const int fd = dirfd(listing.get());
  // Dot files count as well: nothing on this system hides them from a lookup.
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (!nameMatchesPattern(name, entryName)) continue;
    if (fstatat(fd, entry->d_name, &st, 0) == 0 && !S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

bool CheckFileExists(std::string_view path) {
  if (IsFileExist(path)) return true;
  ui::showMessage("Файл не найден: " + std::string(path), ui::Icon::Warning);
  return false;
}

}  // namespace ostrel
