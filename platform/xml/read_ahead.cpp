#include "platform/xml/read_ahead.h"

#include "platform/fs/file_reading.h"
#include "platform/fs/unique_fd.h"
#include "platform/xml/parser_setup.h"
#include "platform/xml/recorded_events_p.h"
#include "platform/xml/stream_reader_p.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace ostrel::xml {

namespace {

using detail::Chunk;

// Content of at most this many bytes is held ahead of the handler (one file always, whatever its
// size).
constexpr std::size_t kBytesAhead = std::size_t{8} << 20;

// A file as the read-ahead read it.
struct Entry {
  std::string content;
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::shared_ptr<const void> names;  // the dictionary the recorded names point into
  bool validated = false;
  bool valid = true;
  std::vector<ValidationFinding> last;
};

// Records a file's events into its entry.
class EntrySink final : public detail::ChunkSink {
public:
  explicit EntrySink(Entry& entry) : m_entry(entry) {}
  std::unique_ptr<Chunk> emptyChunk() override { return std::make_unique<Chunk>(); }
  void handOver(std::unique_ptr<Chunk>& chunk) override {
    m_entry.chunks.push_back(std::move(chunk));
  }

private:
  Entry& m_entry;
};

}  // namespace

struct ReadAhead::Impl {
  enum class State : uint8_t { Empty, Asked, Recorded, Ready };
  // A file asked for, in the ring of those not passed.
  struct Slot {
    std::string path;
    std::unique_ptr<Entry> entry;  // null when the file is not read ahead, or once played
    std::size_t bytes = 0;
    State state = State::Empty;
  };

  Impl(SchemaChoice schemaChoice, Wanted wantedTest)
      : choose(std::move(schemaChoice)), wanted(std::move(wantedTest)), slots(kFilesAhead) {}

  Slot& slot(std::size_t sequence) { return slots[sequence % kFilesAhead]; }

  // ---- the reader's thread --------------------------------------------------------------------

  // A slot's path is not changed from the time it is asked for until it is passed.
  void readFiles() {
    for (std::size_t sequence = 0;; ++sequence) {
      Slot& asked = slot(sequence);
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return stopping ||
                 (asked.state == State::Asked && (sequence == passed || heldBytes < kBytesAhead));
        });
        if (stopping) return;
      }
      std::unique_ptr<Entry> entry = readFile(asked.path);
      std::lock_guard lock(mutex);
      asked.bytes = entry ? entry->content.size() : 0;
      heldBytes += asked.bytes;
      asked.entry = std::move(entry);
      asked.state = State::Recorded;
      changed.notify_all();
    }
  }

  // The file parsed from memory into an entry; null when it is to be read the usual way.
  std::unique_ptr<Entry> readFile(const std::string& path) noexcept {
    try {
      auto entry = std::make_unique<Entry>();
      if (record(*entry, path)) return entry;
    } catch (...) {  // out of memory: left to the usual reading
    }
    return nullptr;
  }

  bool record(Entry& entry, const std::string& path) {
    detail::initLibrary();
    fs::UniqueFd fd;
    std::size_t size = 0;
    if (fs::openRegularFile(path, fd, &size) != 0 || size > kContentKeptWhileRead) return false;
    if (fs::readToEnd(fd.get(), entry.content, size) != 0 ||
        entry.content.size() > kContentKeptWhileRead || !wanted(entry.content))
      return false;
    EntrySink sink(entry);
    detail::ChunkRecorder recorder(sink);
    if (detail::admitContent(entry.content, recorder) != StreamResult::Read ||
        detail::parseContent(entry.content, path, recorder) != StreamResult::Read)
      return false;
    recorder.flush();
    if (entry.chunks.empty() || entry.chunks.front()->events.empty()) return false;
    entry.names = detail::holdThreadNames(entry.chunks.front()->events.front().nameSource);
    return entry.names != nullptr;
  }

  // ---- the validator's thread -----------------------------------------------------------------

  void validateFiles() {
    for (std::size_t sequence = 0;; ++sequence) {
      Slot& recorded = slot(sequence);
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || recorded.state == State::Recorded; });
        if (stopping) return;
      }
      if (recorded.entry && !validate(*recorded.entry)) recorded.entry.reset();
      std::lock_guard lock(mutex);
      recorded.state = State::Ready;
      changed.notify_all();
    }
  }

  // False when the validation failed (out of memory): the file is left to the usual reading.
  bool validate(Entry& entry) noexcept {
    try {
      detail::ChunkValidation validation(choose);
      for (std::unique_ptr<Chunk>& chunk : entry.chunks) validation.add(*chunk);
      validation.finish();
      entry.validated = validation.validated();
      entry.valid = validation.valid();
      entry.last = validation.takeLast();
      return true;
    } catch (...) {
      return false;
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      changed.notify_all();
    }
    if (reader.joinable()) reader.join();
    if (validator.joinable()) validator.join();
  }

  SchemaChoice choose;
  Wanted wanted;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Slot> slots;
  std::size_t asked = 0;   // files asked for
  std::size_t passed = 0;  // of them, passed
  std::size_t heldBytes = 0;
  bool stopping = false;

  std::thread reader;
  std::thread validator;
};

ReadAhead::ReadAhead(SchemaChoice choose, Wanted wanted)
    : m_impl(std::make_unique<Impl>(std::move(choose), std::move(wanted))) {
  Impl& impl = *m_impl;
  try {
    impl.reader = std::thread([&impl] { impl.readFiles(); });
    impl.validator = std::thread([&impl] { impl.validateFiles(); });
  } catch (...) {
    impl.stop();
    throw;
  }
}

ReadAhead::~ReadAhead() { m_impl->stop(); }

bool ReadAhead::add(const std::string& path) noexcept {
  Impl& impl = *m_impl;
  std::lock_guard lock(impl.mutex);
  if (impl.asked - impl.passed >= kFilesAhead) return false;
  Impl::Slot& slot = impl.slot(impl.asked);
  try {
    slot.path = path;
  } catch (...) {
    return false;
  }
  slot.state = Impl::State::Asked;
  ++impl.asked;
  impl.changed.notify_all();
  return true;
}

std::optional<StreamResult> ReadAhead::play(const std::string& path, StreamHandler& handler,
                                            PrevalidatedFindings& findings) {
  Impl& impl = *m_impl;
  std::unique_ptr<Entry> entry;
  {
    std::unique_lock lock(impl.mutex);
    if (impl.passed == impl.asked) return std::nullopt;
    Impl::Slot& first = impl.slot(impl.passed);
    if (first.path != path) return std::nullopt;
    impl.changed.wait(lock, [&] { return first.state == Impl::State::Ready; });
    entry = std::move(first.entry);
  }
  if (!entry) return std::nullopt;
  if (!handler.admit(entry->content)) return StreamResult::Stopped;
  findings.setValidated(entry->validated);
  detail::ChunkPlayer player(handler, findings);
  for (const std::unique_ptr<Chunk>& chunk : entry->chunks)
    if (!player.play(*chunk)) return StreamResult::Stopped;
  findings.setEnd(std::move(entry->last), entry->valid);
  return StreamResult::Read;
}

void ReadAhead::pass() noexcept {
  Impl& impl = *m_impl;
  std::unique_ptr<Entry> gone;
  std::unique_lock lock(impl.mutex);
  if (impl.passed == impl.asked) return;
  Impl::Slot& first = impl.slot(impl.passed);
  impl.changed.wait(lock, [&] { return first.state == Impl::State::Ready; });
  gone = std::move(first.entry);
  impl.heldBytes -= first.bytes;
  first.bytes = 0;
  first.state = Impl::State::Empty;
  ++impl.passed;
  impl.changed.notify_all();
}

}  // namespace ostrel::xml
