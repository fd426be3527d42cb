#include "platform/fs/file_copy.h"

#include "platform/fs/unique_fd.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace ostrel::fs {
namespace {

// The target open for writing, with the length it had (0 for a new file).
int openTarget(const std::string& path, UniqueFd& fd, off_t& length) {
  fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
  if (!fd) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  length = st.st_size;
  return 0;
}

// Cuts what an earlier, longer content left beyond the new end (cutting costs a journal entry
// on some file systems, so a target that was no longer is left as it is), and closes.
int endTarget(UniqueFd& fd, off_t length, off_t before) {
  if (before > length && ::ftruncate(fd.get(), length) != 0) return errno;
  return fd.close();
}

// The rest of the source after the system could not copy it; written counts the bytes.
int readAndWrite(int from, int to, off_t& written) {
  constexpr std::size_t kBuffer = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  for (;;) {
    const ssize_t got = ::read(from, buffer.get(), kBuffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int err = writeAll(to, std::string_view(buffer.get(), static_cast<std::size_t>(got))))
      return err;
    written += got;
  }
}

}  // namespace

int writeWholeFile(const std::string& path, std::string_view bytes) {
  UniqueFd fd;
  off_t before = 0;
  if (int err = openTarget(path, fd, before)) return err;
  if (int err = writeAll(fd.get(), bytes)) return err;
  return endTarget(fd, static_cast<off_t>(bytes.size()), before);
}

int copyFileContent(const std::string& from, const std::string& to) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!source) return errno;
  UniqueFd target;
  off_t before = 0;
  if (int err = openTarget(to, target, before)) return err;
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  off_t written = 0;
  for (;;) {
    const ssize_t copied =
        ::copy_file_range(source.get(), nullptr, target.get(), nullptr, kChunk, 0);
    if (copied > 0) {
      written += copied;
      continue;
    }
    if (copied == 0) break;
    if (errno == EINTR) continue;
    // Across file systems on older kernels, on file systems without it, or without the call.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      if (int err = readAndWrite(source.get(), target.get(), written)) return err;
      break;
    }
    return errno;
  }
  return endTarget(target, written, before);
}

}  // namespace ostrel::fs
