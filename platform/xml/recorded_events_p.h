#pragma once
// A document's events recorded in chunks, validated chunk by chunk, and played to a handler
// with what the validator found at each: the pieces of the readings that parse, validate and
// handle a document on different threads.

#include "platform/xml/validated_reading.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml::detail {

// A piece of a document's events as a recorder took them. Names are views into the parser's
// dictionary, which the reading keeps alive while the chunk is used; texts and attribute values
// are copied into the arena, each with a NUL after it, as the validator takes them.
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

  void clear();
  bool full() const { return events.size() >= 2048 || arena.size() >= (std::size_t{1} << 17); }
  std::string_view text(std::size_t begin, std::size_t end) const {
    return std::string_view(arena).substr(begin, end - begin);
  }
};

// Where a recorder gets the chunks it fills and hands them when they are full.
class ChunkSink {
public:
  virtual ~ChunkSink() = default;
  virtual std::unique_ptr<Chunk> emptyChunk() = 0;
  virtual void handOver(std::unique_ptr<Chunk>& chunk) = 0;
};

// Records the events of a reading into chunks (a handler that wants the attributes).
class ChunkRecorder final : public StreamHandler {
public:
  explicit ChunkRecorder(ChunkSink& sink) : m_sink(sink) {}

  bool wantsAttributes() const override { return true; }
  bool startElement(const StreamElement& element) override;
  void endElement() override;
  void childNode(NodeType type, std::string_view value) override;
  void processingInstruction(std::string_view target, std::string_view data, bool hasData) override;
  void blankText(std::string_view text) override;

  // Hands over what is recorded and not yet handed over.
  void flush();

private:
  Chunk::Event& next(Chunk::Kind kind);
  std::size_t keep(std::string_view text, std::size_t& end);

  ChunkSink& m_sink;
  std::unique_ptr<Chunk> m_chunk;
};

// The validation of a recorded document, chunk by chunk in order: the schema is chosen at the
// root element, and the findings at each event are added to its chunk.
class ChunkValidation {
public:
  explicit ChunkValidation(const SchemaChoice& choose);
  ~ChunkValidation();
  ChunkValidation(const ChunkValidation&) = delete;
  ChunkValidation& operator=(const ChunkValidation&) = delete;

  void add(Chunk& chunk);
  // After the last chunk: a document that ended before its root element did is settled as far
  // as it was read.
  void finish();

  // Whether the document is validated (a schema for its root, a validator set up); known once
  // the chunk with the root's start has been added.
  bool validated() const { return m_validated; }
  bool valid() const { return m_valid; }
  // What the validator found at the document's end.
  std::vector<ValidationFinding> takeLast() { return std::move(m_last); }

private:
  const SchemaChoice& m_choose;
  std::unique_ptr<EventValidator> m_validator;
  bool m_started = false;
  bool m_validated = false;
  bool m_valid = true;
  std::size_t m_depth = 0;
  std::vector<NamespaceDeclaration> m_declarations;
  std::vector<StreamAttribute> m_attributes;
  std::vector<ValidationFinding> m_last;
};

// Plays recorded chunks to a handler, handing it the findings at each event first.
class ChunkPlayer {
public:
  ChunkPlayer(StreamHandler& handler, PrevalidatedFindings& findings)
      : m_handler(handler), m_findings(findings) {}

  // False when the handler stopped the reading; what the handler throws is thrown on.
  bool play(Chunk& chunk);

private:
  bool playOne(const Chunk& chunk, const Chunk::Event& event);

  StreamHandler& m_handler;
  PrevalidatedFindings& m_findings;
  std::vector<NamespaceDeclaration> m_declarations;
  std::vector<StreamAttribute> m_attributes;
};

}  // namespace ostrel::xml::detail
