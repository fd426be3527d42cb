#pragma once
// Internals of the file services, open to their tests.

#include <sys/types.h>
#include <string_view>

namespace ostrel::detail {

// Starts the opener on the file; the child's id on success, or -1 with errno's value in
// *failure. The caller reaps the child.
pid_t spawnOpener(std::string_view file, std::string_view workDir, bool keepOutput, int* failure);

}  // namespace ostrel::detail
