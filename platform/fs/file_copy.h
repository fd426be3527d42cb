#pragma once
// Writing a file whole, or as a copy of another, in as few system calls as the system allows.

#include <string>
#include <string_view>

namespace ostrel::fs {

// A target that exists is written over from its start and then cut to the new length, not
// emptied first: on some file systems (ext4) emptying a file that holds data costs a flush to
// disk when it is closed, and a file written over again and again (a work copy) costs far less
// than one made and removed each time. A failed step leaves the target as far as it got.

// Writes the bytes to the file (a new file gets 0666 less the umask); 0, or the errno value of
// the step that failed.
[[nodiscard]] int writeWholeFile(const std::string& path, std::string_view bytes);
// Copies the content of a regular file to the target (a new file gets 0666 less the umask):
// the system copies it (copy_file_range), or it is read and written when the system cannot;
// 0, or the errno value of the step that failed.
[[nodiscard]] int copyFileContent(const std::string& from, const std::string& to);

}  // namespace ostrel::fs
