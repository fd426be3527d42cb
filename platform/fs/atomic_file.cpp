#include "platform/fs/atomic_file.h"

#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ostrel::fs {
namespace {

// A file that is removed when this goes, unless path is cleared first.
struct RemovedUnlessKept {
  const char* path = nullptr;
  RemovedUnlessKept() = default;
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (path != nullptr) ::unlink(path);
  }
};

// Whether the path lies in the system's temporary folder, as the work folders do.
bool inTemporaryFolder(const std::string& path) {
  auto below = [&path](std::string folder) {
    if (folder.empty() || folder.front() != '/') return false;
    if (folder.back() != '/') folder += '/';
    return path.compare(0, folder.size(), folder) == 0;
  };
  const char* tmpdir = std::getenv("TMPDIR");
  return (tmpdir && below(tmpdir)) || below("/tmp/");
}

}  // namespace

int writeFileAtomically(const std::string& path, std::string_view bytes) {
  std::string folder = ".";
  std::string name = path;
  if (std::size_t slash = path.rfind('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name.empty()) return EISDIR;
  std::string pattern = (folder == "/" ? std::string("/") : folder + "/") + "." + name + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  // Declared before the file so that it goes after it: the file is closed, then removed.
  RemovedUnlessKept temporary;
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) return errno;
  temporary.path = temp.data();
  struct stat existing {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool flush = !inTemporaryFolder(path);
  if (::fchmod(fd.get(), mode) != 0 || writeAll(fd.get(), bytes) != 0 ||
      (flush && ::fsync(fd.get()) != 0))
    return errno;
  if (int err = fd.close()) return err;
  if (::rename(temp.data(), path.c_str()) != 0) return errno;
  temporary.path = nullptr;
  if (UniqueFd dir(flush ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1); dir) {
    ::fsync(dir.get());
  }
  return 0;
}

}  // namespace ostrel::fs
