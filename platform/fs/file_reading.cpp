/*
 * Opens a path as a regular file and reads it whole into a string, with failed system calls coming
 * back as errno values. readFileBytes joins the two steps, and its UniqueFd closes the descriptor
 * on every way out.
 */
#include "platform/fs/file_reading.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::fs {

int openRegularFile(const std::string& path, UniqueFd& fd) {
  fd.reset();
  if (path.empty()) return ENOENT;
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging before fstat can turn it
  // away.
  UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!opened) return errno;
  struct stat st {};
  if (::fstat(opened.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  fd = std::move(opened);
  return 0;
}

int readToEnd(int fd, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  // Read straight into the string: room for the size the file has now, then more if it grew.
  std::size_t room =
      ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
  std::size_t used = 0;
  for (;;) {
    // The extra byte in room leaves space for the read that returns 0, so an unchanged 100-byte
    // file needs no second resize.
    if (used == bytes.size())
      bytes.resize(std::max(room, used + std::max<std::size_t>(used, 65536)));
    ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      bytes.clear();
      return err;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return 0;
}

int readFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  UniqueFd fd;
  if (int err = openRegularFile(path, fd); err != 0) return err;
  return readToEnd(fd.get(), bytes);
}

}  // namespace ostrel::fs
