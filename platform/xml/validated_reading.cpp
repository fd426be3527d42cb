#include "platform/xml/validated_reading.h"

#include "platform/fs/unique_fd.h"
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

// A piece of the document's events as the reading thread recorded them. Names are views into
// the parser's dictionary, which lives as long as the reading thread; texts and attribute
// values are copied into the arena.
struct Chunk {
  enum class Kind : uint8_t { Start, End, Child, Instruction, Blank };
  struct Range {
    uint32_t begin = 0;
    uint32_t end = 0;
  };
  struct Event {
    Kind kind = Kind::Start;
    NodeType type = NodeType::None;  // of a child
    bool hasData = false;            // of a processing instruction
    std::string_view prefix;         // of a start tag
    std::string_view localName;
    uint64_t nameSource = 0;
    std::size_t textBegin = 0;  // the text, or the instruction's target and then its data
    std::size_t textMiddle = 0;
    std::size_t dataBegin = 0;
    std::size_t textEnd = 0;
    Range declarations;
    Range attributes;
    Range findings;
  };
  struct Attribute {
    std::string_view prefix;
    std::string_view localName;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
  };

  std::vector<Event> events;
  std::string arena;
  std::vector<NamespaceDeclaration> declarations;
  std::vector<Attribute> attributes;
  std::vector<ValidationFinding> findings;

  void clear() {
    events.clear();
    arena.clear();
    declarations.clear();
    attributes.clear();
    findings.clear();
  }
  bool full() const { return events.size() >= 2048 || arena.size() >= (std::size_t{1} << 17); }
  std::string_view text(std::size_t begin, std::size_t end) const {
    return std::string_view(arena).substr(begin, end - begin);
  }
};

template <class T>
Chunk::Range append(std::vector<T>& to, std::vector<T>&& items) {
  const auto begin = static_cast<uint32_t>(to.size());
  for (T& item : items) to.push_back(std::move(item));
  return {begin, static_cast<uint32_t>(to.size())};
}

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

  // What the parser's thread runs the events through: recorded as they come. Texts are kept
  // with a NUL after them, as the validator takes them.
  class Recorder final : public StreamHandler {
  public:
    explicit Recorder(ValidatedReading& reading) : m_reading(reading) {}

    bool wantsAttributes() const override { return true; }

    bool startElement(const StreamElement& element) override {
      Chunk::Event& event = next(Chunk::Kind::Start);
      event.prefix = element.prefix;
      event.localName = element.localName;
      event.nameSource = element.nameSource;
      if (element.declarations) {
        event.declarations.begin = static_cast<uint32_t>(m_chunk->declarations.size());
        for (const NamespaceDeclaration& declaration : *element.declarations)
          m_chunk->declarations.push_back(declaration);
        event.declarations.end = static_cast<uint32_t>(m_chunk->declarations.size());
      }
      if (element.attributes) {
        event.attributes.begin = static_cast<uint32_t>(m_chunk->attributes.size());
        for (const StreamAttribute& attribute : *element.attributes) {
          std::size_t end = 0;
          const std::size_t begin = keep(attribute.value, end);
          m_chunk->attributes.push_back({attribute.prefix, attribute.localName, begin, end});
        }
        event.attributes.end = static_cast<uint32_t>(m_chunk->attributes.size());
      }
      return true;
    }

    void endElement() override { next(Chunk::Kind::End); }

    void childNode(NodeType type, std::string_view value) override {
      Chunk::Event& event = next(Chunk::Kind::Child);
      event.type = type;
      event.textBegin = keep(value, event.textEnd);
    }

    void processingInstruction(std::string_view target, std::string_view data,
                               bool hasData) override {
      Chunk::Event& event = next(Chunk::Kind::Instruction);
      event.hasData = hasData;
      event.textBegin = keep(target, event.textMiddle);
      event.dataBegin = keep(data, event.textEnd);
    }

    void blankText(std::string_view text) override {
      Chunk::Event& event = next(Chunk::Kind::Blank);
      event.textBegin = keep(text, event.textEnd);
    }

    // Hands over what is recorded and not yet handed over.
    void flush() {
      if (m_chunk && !m_chunk->events.empty()) m_reading.handOver(m_reading.m_recorded, m_chunk);
      m_chunk.reset();
    }

  private:
    Chunk::Event& next(Chunk::Kind kind) {
      if (m_chunk && m_chunk->full()) flush();
      if (!m_chunk) m_chunk = m_reading.emptyChunk();
      Chunk::Event& event = m_chunk->events.emplace_back();
      event.kind = kind;
      return event;
    }

    std::size_t keep(std::string_view text, std::size_t& end) {
      std::string& arena = m_chunk->arena;
      const std::size_t begin = arena.size();
      arena.append(text);
      end = arena.size();
      arena.push_back('\0');
      return begin;
    }

    ValidatedReading& m_reading;
    std::unique_ptr<Chunk> m_chunk;
  };

  // The parser's thread: parses and records, then waits until the handler is done with the
  // names of its dictionary, which goes with the thread.
  void read(const std::function<StreamResult(StreamHandler&)>& parse) {
    Recorder recorder(*this);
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
    std::unique_ptr<EventValidator> validator;
    bool started = false;
    std::size_t depth = 0;
    std::vector<NamespaceDeclaration> declarations;
    std::vector<StreamAttribute> attributes;
    while (std::unique_ptr<Chunk> chunk = take(m_recorded)) {
      if (!ending()) {
        for (Chunk::Event& event : chunk->events) {
          if (!started && event.kind == Chunk::Kind::Start) {
            started = true;
            validator = startValidation(*chunk, event, declarations, attributes);
          }
          if (!validator) break;
          event.findings = append(chunk->findings,
                                  findingsAt(*validator, *chunk, event, declarations, attributes));
          if (event.kind == Chunk::Kind::Start) ++depth;
          if (event.kind == Chunk::Kind::End && --depth == 0) {
            m_valid = validator->finish(m_lastFindings);
            validator.reset();
          }
        }
      }
      std::unique_ptr<Chunk> validated = std::move(chunk);
      handOver(m_validated, validated, false);
    }
    // A document that ended before its root element did is settled as far as it was read.
    if (validator) m_valid = validator->finish(m_lastFindings);
    close(m_validated);
  }

  std::unique_ptr<EventValidator> startValidation(const Chunk& chunk, const Chunk::Event& root,
                                                  std::vector<NamespaceDeclaration>& declarations,
                                                  std::vector<StreamAttribute>& attributes) {
    const StreamElement element = elementOf(chunk, root, declarations, &attributes);
    const CompiledSchema* schema = m_choose ? m_choose(element) : nullptr;
    if (!schema) return nullptr;
    auto validator = std::make_unique<EventValidator>(*schema);
    if (!validator->working()) return nullptr;
    m_documentValidated = true;
    return validator;
  }

  static std::vector<ValidationFinding> findingsAt(EventValidator& validator, const Chunk& chunk,
                                                   const Chunk::Event& event,
                                                   std::vector<NamespaceDeclaration>& declarations,
                                                   std::vector<StreamAttribute>& attributes) {
    switch (event.kind) {
      case Chunk::Kind::Start:
        return validator.startElement(elementOf(chunk, event, declarations, &attributes));
      case Chunk::Kind::End:
        return validator.endElement();
      case Chunk::Kind::Child:
        return validator.text(event.type, chunk.text(event.textBegin, event.textEnd));
      case Chunk::Kind::Instruction:  // as a handler that takes it as a child node would
        return validator.text(NodeType::ProcessingInstruction,
                              chunk.text(event.dataBegin, event.textEnd));
      case Chunk::Kind::Blank:
        return validator.text(NodeType::Text, chunk.text(event.textBegin, event.textEnd));
    }
    return {};
  }

  static StreamElement elementOf(const Chunk& chunk, const Chunk::Event& event,
                                 std::vector<NamespaceDeclaration>& declarations,
                                 std::vector<StreamAttribute>* attributes) {
    declarations.assign(chunk.declarations.begin() + event.declarations.begin,
                        chunk.declarations.begin() + event.declarations.end);
    StreamElement element{event.prefix, event.localName, &declarations, true, event.nameSource};
    if (attributes) {
      attributes->clear();
      for (uint32_t i = event.attributes.begin; i < event.attributes.end; ++i) {
        const Chunk::Attribute& a = chunk.attributes[i];
        attributes->push_back({a.prefix, a.localName, chunk.text(a.valueBegin, a.valueEnd)});
      }
      element.attributes = attributes;
    }
    return element;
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
      for (const Chunk::Event& event : chunk.events) {
        const auto findings = chunk.findings.begin();
        m_findings.atNextEvent({std::make_move_iterator(findings + event.findings.begin),
                                std::make_move_iterator(findings + event.findings.end)});
        if (!playOne(chunk, event)) {
          m_handlerStopped = true;
          end();
          return;
        }
      }
    } catch (...) {
      m_handlerFailure = std::current_exception();
      end();
    }
  }

  // False when the handler stops the reading.
  bool playOne(const Chunk& chunk, const Chunk::Event& event) {
    switch (event.kind) {
      case Chunk::Kind::Start:
        return m_handler.startElement(elementOf(
            chunk, event, m_declarations, m_handler.wantsAttributes() ? &m_attributes : nullptr));
      case Chunk::Kind::End:
        m_handler.endElement();
        return true;
      case Chunk::Kind::Child:
        m_handler.childNode(event.type, chunk.text(event.textBegin, event.textEnd));
        return true;
      case Chunk::Kind::Instruction:
        m_handler.processingInstruction(chunk.text(event.textBegin, event.textMiddle),
                                        chunk.text(event.dataBegin, event.textEnd), event.hasData);
        return true;
      case Chunk::Kind::Blank:
        m_handler.blankText(chunk.text(event.textBegin, event.textEnd));
        return true;
    }
    return true;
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
  std::vector<NamespaceDeclaration> m_declarations;
  std::vector<StreamAttribute> m_attributes;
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
