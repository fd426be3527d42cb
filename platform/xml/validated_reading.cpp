#include "platform/xml/validated_reading.h"

#include "platform/fs/unique_fd.h"
#include "platform/xml/recorded_events_p.h"
#include "platform/xml/stream_reader_p.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace ostrel::xml {

std::vector<ValidationFinding> PrevalidatedFindings::take() {
  std::vector<ValidationFinding> out;
  out.swap(m_current);
  return out;
}

bool PrevalidatedFindings::finish(std::vector<ValidationFinding>& findings) {
  for (ValidationFinding& finding : m_last) findings.push_back(std::move(finding));
  m_last.clear();
  return m_valid;
}

namespace {

using detail::Chunk;

// Thrown on the reading thread to end the parse once the handler no longer reads.
struct ReadingEnded {};

}  // namespace

// The three stages of the reading and their hand-overs: the parser's thread records the
// events, the validator's thread adds its findings to them, the handler's thread plays them.
class ValidatedReading {
public:
  ValidatedReading(StreamHandler& handler, const SchemaChoice& choose,
                   PrevalidatedFindings& findings)
      : m_handler(handler), m_choose(choose), m_findings(findings) {}

  // Runs the parse (of a file or of content in memory, into the handler it is given) beside
  // this thread and delivers its events here.
  StreamResult run(const std::function<StreamResult(StreamHandler&)>& parse) {
    std::thread reader;
    std::thread validator;
    try {
      reader = std::thread([this, &parse] { read(parse); });
    } catch (const std::system_error&) {  // no thread to be had: read here, unvalidated
      return parse(m_handler);
    }
    try {
      validator = std::thread([this] { validate(); });
    } catch (const std::system_error&) {  // the handler takes the events unvalidated
      m_validatorAbsent = true;
    }
    try {
      deliver();
    } catch (...) {  // out of memory between the handler's calls
      m_handlerFailure = std::current_exception();
      end();
    }
    {
      std::lock_guard lock(m_mutex);
      m_handlerDone = true;
      m_changed.notify_all();
    }
    reader.join();
    if (validator.joinable()) validator.join();
    if (m_handlerFailure) std::rethrow_exception(m_handlerFailure);
    if (m_handlerStopped) return StreamResult::Stopped;
    if (m_readerFailure) std::rethrow_exception(m_readerFailure);
    if (m_validatorFailure) std::rethrow_exception(m_validatorFailure);
    m_findings.setEnd(std::move(m_lastFindings), m_valid);
    return m_result;
  }

private:
  struct Queue {
    std::deque<std::unique_ptr<Chunk>> chunks;
    bool closed = false;
  };

  // Where the parser's thread records the events: chunks under the bound, handed to the
  // validator's thread.
  class Recorded final : public detail::ChunkSink {
  public:
    explicit Recorded(ValidatedReading& reading) : m_reading(reading) {}
    std::unique_ptr<Chunk> emptyChunk() override { return m_reading.emptyChunk(); }
    void handOver(std::unique_ptr<Chunk>& chunk) override {
      m_reading.handOver(m_reading.m_recorded, chunk);
    }

  private:
    ValidatedReading& m_reading;
  };

  // The parser's thread: parses and records, then waits until the handler is done with the
  // names of its dictionary, which goes with the thread.
  void read(const std::function<StreamResult(StreamHandler&)>& parse) {
    Recorded sink(*this);
    detail::ChunkRecorder recorder(sink);
    try {
      m_result = parse(recorder);
      recorder.flush();
    } catch (const ReadingEnded&) {
      m_result = StreamResult::Stopped;
    } catch (...) {
      m_readerFailure = std::current_exception();
    }
    std::unique_lock lock(m_mutex);
    m_recorded.closed = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_handlerDone; });
  }

  // The validator's thread: the findings at every event, in order; with nothing to validate
  // against, the chunks go on as they are.
  void validate() {
    try {
      validateChunks();
    } catch (...) {  // out of memory: the reading ends, and the failure is thrown on
      std::lock_guard lock(m_mutex);
      m_validatorFailure = std::current_exception();
      m_ending = true;
      m_validated.closed = true;
      m_changed.notify_all();
    }
  }

  void validateChunks() {
    detail::ChunkValidation validation(m_choose);
    bool first = true;  // the first chunk starts with the root element
    while (std::unique_ptr<Chunk> chunk = take(m_recorded)) {
      if (!ending()) validation.add(*chunk);
      if (first) m_documentValidated = validation.validated();
      first = false;
      handOver(m_validated, chunk, false);
    }
    validation.finish();
    m_valid = validation.valid();
    m_lastFindings = validation.takeLast();
    close(m_validated);
  }

  // The handler's thread: the chunks in order, until the validator's thread is done (or, without
  // it, the parser's).
  void deliver() {
    Queue& from = m_validatorAbsent ? m_recorded : m_validated;
    bool first = true;
    while (std::unique_ptr<Chunk> chunk = take(from)) {
      if (first) {
        m_findings.setValidated(m_documentValidated);
        first = false;
      }
      if (!m_handlerStopped && !m_handlerFailure) play(*chunk);
      giveBack(chunk);
    }
  }

  void play(Chunk& chunk) {
    try {
      if (!m_player.play(chunk)) {
        m_handlerStopped = true;
        end();
      }
    } catch (...) {
      m_handlerFailure = std::current_exception();
      end();
    }
  }

  // A chunk to record into: a spare one, once fewer than the bound are under way. Throws
  // ReadingEnded once the handler reads no more.
  std::unique_ptr<Chunk> emptyChunk() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_underWay < kChunksUnderWay || m_ending; });
    if (m_ending) throw ReadingEnded{};
    ++m_underWay;
    if (m_spare.empty()) return std::make_unique<Chunk>();
    std::unique_ptr<Chunk> chunk = std::move(m_spare.back());
    m_spare.pop_back();
    return chunk;
  }

  void giveBack(std::unique_ptr<Chunk>& chunk) {
    chunk->clear();
    std::lock_guard lock(m_mutex);
    m_spare.push_back(std::move(chunk));
    --m_underWay;
    m_changed.notify_all();
  }

  void handOver(Queue& to, std::unique_ptr<Chunk>& chunk, bool unlessEnding = true) {
    std::lock_guard lock(m_mutex);
    if (unlessEnding && m_ending) throw ReadingEnded{};
    to.chunks.push_back(std::move(chunk));
    m_changed.notify_all();
  }

  // The next chunk of the queue; null once it is closed and empty.
  std::unique_ptr<Chunk> take(Queue& from) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !from.chunks.empty() || from.closed; });
    if (from.chunks.empty()) return nullptr;
    std::unique_ptr<Chunk> chunk = std::move(from.chunks.front());
    from.chunks.pop_front();
    return chunk;
  }

  void close(Queue& queue) {
    std::lock_guard lock(m_mutex);
    queue.closed = true;
    m_changed.notify_all();
  }

  bool ending() {
    std::lock_guard lock(m_mutex);
    return m_ending;
  }

  // The handler reads no more: the parser's thread stops at its next hand-over.
  void end() {
    std::lock_guard lock(m_mutex);
    m_ending = true;
    m_changed.notify_all();
  }

  static constexpr std::size_t kChunksUnderWay = 8;

  StreamHandler& m_handler;
  const SchemaChoice& m_choose;
  PrevalidatedFindings& m_findings;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  Queue m_recorded;   // by the parser's thread, for the validator's
  Queue m_validated;  // by the validator's thread, for the handler's
  std::vector<std::unique_ptr<Chunk>> m_spare;
  std::size_t m_underWay = 0;
  bool m_handlerDone = false;
  bool m_ending = false;
  bool m_validatorAbsent = false;

  // Written by the parser's thread before it closes its queue, read after.
  StreamResult m_result = StreamResult::NotRead;
  std::exception_ptr m_readerFailure;
  std::exception_ptr m_validatorFailure;
  // Written by the validator's thread before it hands the chunk concerned over, read after.
  bool m_documentValidated = false;
  bool m_valid = true;
  std::vector<ValidationFinding> m_lastFindings;

  // The handler's thread only.
  detail::ChunkPlayer m_player{m_handler, m_findings};
  bool m_handlerStopped = false;
  std::exception_ptr m_handlerFailure;
};

namespace {

// Records what the validator finds at each event, in order.
class TapeRecorder final : public StreamHandler {
public:
  TapeRecorder(const CompiledSchema& schema, std::vector<std::vector<ValidationFinding>>& tape)
      : m_validator(schema), m_tape(tape) {}
  bool working() const { return m_validator.working(); }
  bool finish(std::vector<ValidationFinding>& last) { return m_validator.finish(last); }

  bool wantsAttributes() const override { return true; }
  bool startElement(const StreamElement& element) override {
    m_tape.push_back(m_validator.startElement(element));
    return true;
  }
  void endElement() override { m_tape.push_back(m_validator.endElement()); }
  void childNode(NodeType type, std::string_view value) override {
    m_tape.push_back(m_validator.text(type, value));
  }
  void blankText(std::string_view text) override {
    m_tape.push_back(m_validator.text(NodeType::Text, text));
  }

private:
  EventValidator m_validator;
  std::vector<std::vector<ValidationFinding>>& m_tape;
};

// Hands each event's findings over, then the event to the handler.
class TapeFeeder final : public StreamHandler {
public:
  TapeFeeder(const std::vector<std::vector<ValidationFinding>>& tape, StreamHandler& handler,
             PrevalidatedFindings& findings)
      : m_tape(tape), m_handler(handler), m_findings(findings) {}

  bool wantsAttributes() const override { return m_handler.wantsAttributes(); }
  bool admit(std::string_view content) override { return m_handler.admit(content); }
  bool startElement(const StreamElement& element) override {
    next();
    return m_handler.startElement(element);
  }
  void endElement() override {
    next();
    m_handler.endElement();
  }
  void childNode(NodeType type, std::string_view value) override {
    next();
    m_handler.childNode(type, value);
  }
  void processingInstruction(std::string_view target, std::string_view data,
                             bool hasData) override {
    next();
    m_handler.processingInstruction(target, data, hasData);
  }
  void blankText(std::string_view text) override {
    next();
    m_handler.blankText(text);
  }

private:
  void next() {
    m_findings.atNextEvent(m_at < m_tape.size() ? m_tape[m_at] : std::vector<ValidationFinding>());
    ++m_at;
  }

  const std::vector<std::vector<ValidationFinding>>& m_tape;
  StreamHandler& m_handler;
  PrevalidatedFindings& m_findings;
  std::size_t m_at = 0;
};

}  // namespace

FindingsTape FindingsTape::record(const CompiledSchema& schema, const Play& play) {
  FindingsTape tape;
  TapeRecorder recorder(schema, tape.m_atEvent);
  if (!recorder.working()) return tape;
  (void)play(recorder);
  tape.m_validated = true;
  tape.m_valid = recorder.finish(tape.m_last);
  return tape;
}

bool FindingsTape::replay(const Play& play, StreamHandler& handler,
                          PrevalidatedFindings& findings) const {
  findings.setValidated(m_validated);
  TapeFeeder feeder(m_atEvent, handler, findings);
  const bool played = play(feeder);
  findings.setEnd(m_last, m_valid);
  return played;
}

StreamResult streamFileValidated(const std::string& path, StreamHandler& handler,
                                 const SchemaChoice& choose, PrevalidatedFindings& findings) {
  fs::UniqueFd fd;
  std::string kept;
  const StreamResult result = detail::openAndAdmit(path, handler, fd, kept);
  if (result != StreamResult::Read) return result;
  ValidatedReading reading(handler, choose, findings);
  if (!kept.empty()) return detail::parseContent(kept, path, handler);
  return reading.run([&](StreamHandler& to) { return detail::parseFile(fd.get(), path, to); });
}

}  // namespace ostrel::xml
