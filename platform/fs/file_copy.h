#pragma once
// Writing a file whole, or as a copy of another, in as few system calls as the system allows.

#include <string>
#include <string_view>

namespace ostrel::fs {

// Writes the bytes to the file, made or emptied first (a new file gets 0666 less the umask);
// 0, or the errno value of the step that failed.
[[nodiscard]] int writeWholeFile(const std::string& path, std::string_view bytes);
// Copies the content of a regular file to the target, made or emptied first (a new file gets
// 0666 less the umask): the system copies it (copy_file_range), or it is read and written
// when the system cannot; 0, or the errno value of the step that failed.
[[nodiscard]] int copyFileContent(const std::string& from, const std::string& to);

}  // namespace ostrel::fs
