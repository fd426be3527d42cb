#pragma once
// Reading regular files whole, with the errno of the step that failed.

#include "platform/fs/unique_fd.h"

#include <string>

namespace ostrel::fs {

// Opens a regular file for reading; 0, or the errno value of the failure (ENOENT for an empty
// path, EISDIR for a folder, EINVAL for anything else that is not a regular file). fd holds
// the open file on success and nothing otherwise.
[[nodiscard]] int openRegularFile(const std::string& path, UniqueFd& fd);
// Reads an open file from where it stands to its end; 0 or the errno value (bytes is then
// empty).
[[nodiscard]] int readToEnd(int fd, std::string& bytes);
// Reads a regular file whole; 0, or the errno value of the failure (bytes is then empty).
[[nodiscard]] int readFileBytes(const std::string& path, std::string& bytes);

}  // namespace ostrel::fs
