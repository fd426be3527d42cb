#pragma once
// The steps of streamFile, for readings of this layer that run them otherwise (on a thread of
// their own).

#include "platform/fs/unique_fd.h"
#include "platform/xml/stream_reader.h"

#include <string>
#include <string_view>

namespace ostrel::xml::detail {

// Opens the file and looks its whole content over (the handler's admit, the limits); Read when
// it may be parsed. Content up to kContentKeptWhileRead stays in kept for the parse; larger
// content is freed (kept is empty) and fd stands at the file's start again.
[[nodiscard]] StreamResult openAndAdmit(const std::string& path, StreamHandler& handler,
                                        fs::UniqueFd& fd, std::string& kept);
// Delivers the events of content held in memory, or of an open file from where it stands.
[[nodiscard]] StreamResult parseContent(std::string_view content, const std::string& url,
                                        StreamHandler& handler);
[[nodiscard]] StreamResult parseFile(int fd, const std::string& url, StreamHandler& handler);

}  // namespace ostrel::xml::detail
