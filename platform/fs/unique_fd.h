#pragma once
// The owner of a file descriptor: it closes the descriptor once, when it goes or takes another.

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace ostrel::fs {

class UniqueFd {
public:
  UniqueFd() = default;
  // Takes the descriptor; a negative one stands for none.
  explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return m_fd; }
  explicit operator bool() const noexcept { return m_fd >= 0; }

  // Gives the descriptor up without closing it; -1 afterwards.
  [[nodiscard]] int release() noexcept { return std::exchange(m_fd, -1); }
  // Closes the descriptor held, if any, and takes fd.
  void reset(int fd = -1) noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // Closes now and tells how it went: 0, or the errno of close (where a failed write may
  // show first). Nothing is held afterwards, whatever the outcome.
  [[nodiscard]] int close() noexcept {
    const int fd = release();
    if (fd < 0 || ::close(fd) == 0) return 0;
    return errno;
  }

private:
  int m_fd = -1;
};

// Writes all the bytes, going on after interrupted and partial writes: 0, or the errno of the
// write that failed.
[[nodiscard]] inline int writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

}  // namespace ostrel::fs
