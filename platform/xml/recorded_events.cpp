#include "platform/xml/recorded_events_p.h"

#include <iterator>
#include <utility>

namespace ostrel::xml::detail {

namespace {

template <class T>
Chunk::Range append(std::vector<T>& to, std::vector<T>&& items) {
  const auto begin = static_cast<uint32_t>(to.size());
  for (T& item : items) to.push_back(std::move(item));
  return {begin, static_cast<uint32_t>(to.size())};
}

StreamElement elementOf(const Chunk& chunk, const Chunk::Event& event,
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

}  // namespace

void Chunk::clear() {
  events.clear();
  arena.clear();
  declarations.clear();
  attributes.clear();
  findings.clear();
}

// ---- recording ---------------------------------------------------------------------------------

bool ChunkRecorder::startElement(const StreamElement& element) {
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

void ChunkRecorder::endElement() { next(Chunk::Kind::End); }

void ChunkRecorder::childNode(NodeType type, std::string_view value) {
  Chunk::Event& event = next(Chunk::Kind::Child);
  event.type = type;
  event.textBegin = keep(value, event.textEnd);
}

void ChunkRecorder::processingInstruction(std::string_view target, std::string_view data,
                                          bool hasData) {
  Chunk::Event& event = next(Chunk::Kind::Instruction);
  event.hasData = hasData;
  event.textBegin = keep(target, event.textMiddle);
  event.dataBegin = keep(data, event.textEnd);
}

void ChunkRecorder::blankText(std::string_view text) {
  Chunk::Event& event = next(Chunk::Kind::Blank);
  event.textBegin = keep(text, event.textEnd);
}

void ChunkRecorder::flush() {
  if (m_chunk && !m_chunk->events.empty()) m_sink.handOver(m_chunk);
  m_chunk.reset();
}

Chunk::Event& ChunkRecorder::next(Chunk::Kind kind) {
  if (m_chunk && m_chunk->full()) flush();
  if (!m_chunk) m_chunk = m_sink.emptyChunk();
  Chunk::Event& event = m_chunk->events.emplace_back();
  event.kind = kind;
  return event;
}

std::size_t ChunkRecorder::keep(std::string_view text, std::size_t& end) {
  std::string& arena = m_chunk->arena;
  const std::size_t begin = arena.size();
  arena.append(text);
  end = arena.size();
  arena.push_back('\0');
  return begin;
}

// ---- validation --------------------------------------------------------------------------------

ChunkValidation::ChunkValidation(const SchemaChoice& choose) : m_choose(choose) {}

ChunkValidation::~ChunkValidation() = default;

void ChunkValidation::add(Chunk& chunk) {
  for (Chunk::Event& event : chunk.events) {
    if (!m_started && event.kind == Chunk::Kind::Start) {
      m_started = true;
      const StreamElement root = elementOf(chunk, event, m_declarations, &m_attributes);
      if (const CompiledSchema* schema = m_choose ? m_choose(root) : nullptr) {
        m_validator = std::make_unique<EventValidator>(*schema);
        if (!m_validator->working()) m_validator.reset();
      }
      m_validated = m_validator != nullptr;
    }
    if (!m_validator) return;
    std::vector<ValidationFinding> found;
    switch (event.kind) {
      case Chunk::Kind::Start:
        found = m_validator->startElement(elementOf(chunk, event, m_declarations, &m_attributes));
        ++m_depth;
        break;
      case Chunk::Kind::End:
        found = m_validator->endElement();
        break;
      case Chunk::Kind::Child:
        found = m_validator->text(event.type, chunk.text(event.textBegin, event.textEnd));
        break;
      case Chunk::Kind::Instruction:  // as a handler that takes it as a child node would
        found = m_validator->text(NodeType::ProcessingInstruction,
                                  chunk.text(event.dataBegin, event.textEnd));
        break;
      case Chunk::Kind::Blank:
        found = m_validator->text(NodeType::Text, chunk.text(event.textBegin, event.textEnd));
        break;
    }
    event.findings = append(chunk.findings, std::move(found));
    if (event.kind == Chunk::Kind::End && --m_depth == 0) finish();
  }
}

void ChunkValidation::finish() {
  if (!m_validator) return;
  m_valid = m_validator->finish(m_last);
  m_validator.reset();
}

// ---- playing -----------------------------------------------------------------------------------

bool ChunkPlayer::play(Chunk& chunk) {
  for (const Chunk::Event& event : chunk.events) {
    const auto findings = chunk.findings.begin();
    m_findings.atNextEvent({std::make_move_iterator(findings + event.findings.begin),
                            std::make_move_iterator(findings + event.findings.end)});
    if (!playOne(chunk, event)) return false;
  }
  return true;
}

bool ChunkPlayer::playOne(const Chunk& chunk, const Chunk::Event& event) {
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

}  // namespace ostrel::xml::detail
