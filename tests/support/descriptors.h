#pragma once
// The file descriptors the test process has open, to show that an operation leaves none behind.

#include <fcntl.h>

#include <vector>

namespace ostrel::test_support {

inline std::vector<int> openDescriptors() {
  std::vector<int> open;
  for (int fd = 0; fd < 1024; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  return open;
}

}  // namespace ostrel::test_support
