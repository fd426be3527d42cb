#pragma once
// The steps of streamFile, for readings of this layer that run them otherwise (on a thread of
// their own).

#include "platform/fs/unique_fd.h"
#include "platform/xml/stream_reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::xml::detail {

// Opens the file and looks its whole content over (the handler's admit, the limits); Read when
// it may be parsed. Content up to kContentKeptWhileRead stays in kept for the parse; larger
// content is freed (kept is empty) and fd stands at the file's start again.
[[nodiscard]] StreamResult openAndAdmit(const std::string& path, StreamHandler& handler,
                                        fs::UniqueFd& fd, std::string& kept);
// Looks content in memory over whole (the limits, then the handler's admit); Read when it may
// be parsed.
[[nodiscard]] StreamResult admitContent(std::string_view bytes, StreamHandler& handler);
// Keeps the calling thread's name dictionary alive while the handle lives, when the names of
// a reading came from it (nameSource is that reading's); null otherwise.
std::shared_ptr<const void> holdThreadNames(uint64_t nameSource);
// Delivers the events of content held in memory, or of an open file from where it stands.
[[nodiscard]] StreamResult parseContent(std::string_view content, const std::string& url,
                                        StreamHandler& handler);
[[nodiscard]] StreamResult parseFile(int fd, const std::string& url, StreamHandler& handler);

}  // namespace ostrel::xml::detail
