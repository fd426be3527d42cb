#include "platform/fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ostrel::fs {
namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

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
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(temp.data());
    return err;
  };
  struct stat existing {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return abandon(EISDIR);
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool flush = !inTemporaryFolder(path);
  if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes.data(), bytes.size()) || (flush && ::fsync(fd) != 0))
    return abandon(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.data());
    return err;
  }
  if (::rename(temp.data(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.data());
    return err;
  }
  int dirFd = flush ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

}  // namespace ostrel::fs
