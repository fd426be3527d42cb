#pragma once
// The files of a batch read ahead of the reading that handles them: while the handler's thread
// works on one file, a thread of their own reads and parses the next ones and another validates
// them, so that the handler takes each file's events and findings ready-made, as
// streamFileValidated would have given them. Each file is still parsed once.
//
// Only files parsed from memory (up to kContentKeptWhileRead) and read through are kept ahead;
// a larger file, one the parse does not read through, and one the caller's test turns away are
// left to the usual reading.

#include "platform/xml/validated_reading.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

class ReadAhead {
public:
  // Whether a file's content (whole, in memory) is to be read ahead.
  using Wanted = std::function<bool(std::string_view content)>;

  // Starts reading files in order, choosing each document's schema by its root (on a thread of
  // the read-ahead). Throws std::system_error when its threads cannot be had.
  ReadAhead(std::vector<std::string> files, SchemaChoice choose, Wanted wanted);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The handler is at files[index] now: what was read of the files before it is dropped, and
  // they are no longer read.
  void moveTo(std::size_t index);

  // Plays the current file's events to the handler when path is that file and it was read
  // ahead: its admit sees the content first, then the events come, each with its findings, as
  // from streamFileValidated. std::nullopt when it was not read ahead; the file is then read
  // the usual way. A file is played once. What the handler throws is thrown on.
  std::optional<StreamResult> play(const std::string& path, StreamHandler& handler,
                                   PrevalidatedFindings& findings);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ostrel::xml
