#pragma once
// Replacing a file atomically: the bytes go to a temporary file beside the target, are flushed,
// and the temporary file is renamed over the target, so a failed write never leaves a torn file.

#include <string>
#include <string_view>

namespace ostrel::fs {

// 0 on success, else the errno of the step that failed (the target is then unchanged). The
// new file keeps the mode of the file it replaces, or gets 0666 less the umask. The new file
// and its folder are flushed to the disk, except under the system's temporary folder ($TMPDIR,
// /tmp), whose files do not outlive a restart anyway: the work files of checks live there.
[[nodiscard]] int writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace ostrel::fs
