#include "platform/xml/read_ahead.h"

#include "platform/fs/file_reading.h"
#include "platform/fs/unique_fd.h"
#include "platform/xml/parser_setup.h"
#include "platform/xml/recorded_events_p.h"
#include "platform/xml/stream_reader_p.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace ostrel::xml {

namespace {

using detail::Chunk;

// At most this many files, and content of this many bytes, are held ahead of the handler (one
// file always, whatever its size).
constexpr std::size_t kFilesAhead = 16;
constexpr std::size_t kBytesAhead = std::size_t{16} << 20;

// A file as the read-ahead read it.
struct Entry {
  std::size_t index = 0;
  std::string content;
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::shared_ptr<const void> names;  // the dictionary the recorded names point into
  bool complete = false;              // read through, all its events recorded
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
  Impl(std::vector<std::string> paths, SchemaChoice schemaChoice, Wanted wantedTest)
      : files(std::move(paths)), choose(std::move(schemaChoice)), wanted(std::move(wantedTest)) {}

  // ---- the reader's thread --------------------------------------------------------------------

  void readFiles() {
    for (std::size_t i = 0; i < files.size(); ++i) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return stopping || held == 0 || (held < kFilesAhead && heldBytes < kBytesAhead);
        });
        if (stopping) break;
        if (i < position) continue;
        ++held;
      }
      std::unique_ptr<Entry> entry = readFile(i);
      std::lock_guard lock(mutex);
      if (!entry) {  // out of memory: the file is read the usual way
        --held;
        changed.notify_all();
        continue;
      }
      heldBytes += entry->content.size();
      recorded.push_back(std::move(entry));
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    readerDone = true;
    changed.notify_all();
  }

  // The file parsed from memory into its entry; an entry that is not complete when the file is
  // to be read the usual way.
  std::unique_ptr<Entry> readFile(std::size_t index) noexcept {
    std::unique_ptr<Entry> entry;
    try {
      entry = std::make_unique<Entry>();
      entry->index = index;
      record(*entry, files[index]);
    } catch (...) {  // out of memory: left to the usual reading
      if (entry) entry->complete = false;
    }
    if (entry && !entry->complete) {
      std::string().swap(entry->content);
      entry->chunks.clear();
    }
    return entry;
  }

  void record(Entry& entry, const std::string& path) {
    detail::initLibrary();
    fs::UniqueFd fd;
    std::size_t size = 0;
    if (fs::openRegularFile(path, fd, &size) != 0 || size > kContentKeptWhileRead) return;
    if (fs::readToEnd(fd.get(), entry.content, size) != 0 ||
        entry.content.size() > kContentKeptWhileRead || !wanted(entry.content))
      return;
    EntrySink sink(entry);
    detail::ChunkRecorder recorder(sink);
    if (detail::admitContent(entry.content, recorder) != StreamResult::Read ||
        detail::parseContent(entry.content, path, recorder) != StreamResult::Read)
      return;
    recorder.flush();
    if (entry.chunks.empty() || entry.chunks.front()->events.empty()) return;
    entry.names = detail::holdThreadNames(entry.chunks.front()->events.front().nameSource);
    entry.complete = entry.names != nullptr;
  }

  // ---- the validator's thread -----------------------------------------------------------------

  void validateFiles() {
    for (;;) {
      std::unique_ptr<Entry> entry;
      bool current = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || !recorded.empty() || readerDone; });
        if (stopping || recorded.empty()) break;
        entry = std::move(recorded.front());
        recorded.pop_front();
        current = entry->index >= position;
      }
      if (current && entry->complete) validate(*entry);
      std::lock_guard lock(mutex);
      ready.push_back(std::move(entry));
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    validatorDone = true;
    changed.notify_all();
  }

  void validate(Entry& entry) noexcept {
    try {
      detail::ChunkValidation validation(choose);
      for (std::unique_ptr<Chunk>& chunk : entry.chunks) validation.add(*chunk);
      validation.finish();
      entry.validated = validation.validated();
      entry.valid = validation.valid();
      entry.last = validation.takeLast();
    } catch (...) {  // out of memory: left to the usual reading
      entry.complete = false;
    }
  }

  // ---- the handler's thread -------------------------------------------------------------------

  // The entry of the current file once it is ready; null when there is none (not read, or
  // played already).
  std::unique_ptr<Entry> takeCurrent(const std::string& path) {
    std::unique_ptr<Entry> current;
    {
      std::unique_lock lock(mutex);
      for (;;) {
        dropPassed();
        if (!ready.empty()) {
          if (ready.front()->index == position && files[position] == path) current = release(ready);
          break;
        }
        if (validatorDone) break;
        changed.wait(lock);
      }
    }
    return current;
  }

  // The entries of files before the current one go (under the lock).
  void dropPassed() noexcept {
    while (!ready.empty() && ready.front()->index < position) release(ready);
  }

  // The front entry, no longer held (under the lock).
  std::unique_ptr<Entry> release(std::deque<std::unique_ptr<Entry>>& from) noexcept {
    std::unique_ptr<Entry> entry = std::move(from.front());
    from.pop_front();
    --held;
    heldBytes -= entry->content.size();
    changed.notify_all();
    return entry;
  }

  std::vector<std::string> files;
  SchemaChoice choose;
  Wanted wanted;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Entry>> recorded;  // for the validator's thread
  std::deque<std::unique_ptr<Entry>> ready;     // for the handler's
  std::size_t held = 0;                         // entries read and not yet taken or dropped
  std::size_t heldBytes = 0;
  std::size_t position = 0;
  bool readerDone = false;
  bool validatorDone = false;
  bool stopping = false;

  std::thread reader;
  std::thread validator;
};

ReadAhead::ReadAhead(std::vector<std::string> files, SchemaChoice choose, Wanted wanted)
    : m_impl(std::make_unique<Impl>(std::move(files), std::move(choose), std::move(wanted))) {
  Impl& impl = *m_impl;
  impl.reader = std::thread([&impl] { impl.readFiles(); });
  try {
    impl.validator = std::thread([&impl] { impl.validateFiles(); });
  } catch (...) {
    {
      std::lock_guard lock(impl.mutex);
      impl.stopping = true;
      impl.changed.notify_all();
    }
    impl.reader.join();
    throw;
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->stopping = true;
    m_impl->changed.notify_all();
  }
  m_impl->reader.join();
  m_impl->validator.join();
}

void ReadAhead::moveTo(std::size_t index) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->position = index;
  m_impl->dropPassed();
  m_impl->changed.notify_all();
}

std::optional<StreamResult> ReadAhead::play(const std::string& path, StreamHandler& handler,
                                            PrevalidatedFindings& findings) {
  const std::unique_ptr<Entry> entry = m_impl->takeCurrent(path);
  if (!entry || !entry->complete) return std::nullopt;
  if (!handler.admit(entry->content)) return StreamResult::Stopped;
  findings.setValidated(entry->validated);
  detail::ChunkPlayer player(handler, findings);
  for (const std::unique_ptr<Chunk>& chunk : entry->chunks)
    if (!player.play(*chunk)) return StreamResult::Stopped;
  findings.setEnd(std::move(entry->last), entry->valid);
  return StreamResult::Read;
}

}  // namespace ostrel::xml
