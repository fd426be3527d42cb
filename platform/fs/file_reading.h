#pragma once
// Reading regular files whole, with the errno of the step that failed.

#include "platform/fs/unique_fd.h"

#include <cstddef>
#include <string>

namespace ostrel::fs {

inline constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

// Opens a regular file for reading; 0, or the errno value of the failure (ENOENT for an empty
// path, EISDIR for a folder, EINVAL for anything else that is not a regular file). fd holds
// the open file on success and nothing otherwise.
// With size, the file's size when it was opened.
[[nodiscard]] int openRegularFile(const std::string& path, UniqueFd& fd,
                                  std::size_t* size = nullptr);
// Reads an open file from where it stands to its end; 0 or the errno value (bytes is then
// empty). sizeHint, when known (openRegularFile's size), saves asking the system for it.
[[nodiscard]] int readToEnd(int fd, std::string& bytes, std::size_t sizeHint = kUnknownSize);
// Reads a regular file whole; 0, or the errno value of the failure (bytes is then empty).
[[nodiscard]] int readFileBytes(const std::string& path, std::string& bytes);

}  // namespace ostrel::fs
