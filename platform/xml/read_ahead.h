#pragma once
// The files of a batch read ahead of the reading that handles them: while the handler's thread
// works on one file, a thread of their own reads and parses the files asked for after it, and
// another validates them, so that the handler takes each file's events and findings
// ready-made, as streamFileValidated would have given them. Each file is still parsed once.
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

namespace ostrel::xml {

class ReadAhead {
public:
  // At most this many files are asked for and not yet passed.
  static constexpr std::size_t kFilesAhead = 16;

  // Whether a file's content (whole, in memory) is to be read ahead.
  using Wanted = std::function<bool(std::string_view content)>;

  // Chooses each document's schema by its root, on a thread of the read-ahead. Throws
  // std::system_error when its threads cannot be had.
  ReadAhead(SchemaChoice choose, Wanted wanted);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Asks for the file to be read after those asked for before; false when kFilesAhead files
  // are asked for and not passed, or the request cannot be kept (nothing was asked then).
  bool add(const std::string& path) noexcept;

  // Plays the first file asked for and not passed to the handler, when path is that file and
  // it was read ahead: its admit sees the content first, then the events come, each with its
  // findings, as from streamFileValidated. std::nullopt when it was not read ahead or was
  // played already; the file is then read the usual way. What the handler throws is thrown on.
  std::optional<StreamResult> play(const std::string& path, StreamHandler& handler,
                                   PrevalidatedFindings& findings);

  // The handler is done with the first file asked for and not passed: its reading goes,
  // played or not.
  void pass() noexcept;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ostrel::xml
