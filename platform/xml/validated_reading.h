#pragma once
// A large document read and validated beside its handler: the parse and the XSD validation run
// on a thread of their own, and the handler takes the events on the calling thread, each with
// what the validator found at it. The handler's work (a tree, its checks) and the validator's
// then share the wall clock instead of adding up.
//
// The handler sees what streamFile would show it, in the same order, and asks for each event's
// findings through PrevalidatedFindings, with the calls it would make of an EventValidator fed
// the same events.

#include "platform/xml/event_validator.h"
#include "platform/xml/stream_reader.h"

#include <functional>
#include <vector>

namespace ostrel::xml {

// The findings of a validation that ran beside the reading, handed over event by event.
class PrevalidatedFindings final : public FindingSource {
public:
  // Whether the document being read is validated (a schema for its root, a validator set up).
  bool working() const override { return m_validated; }
  // The findings at the event being delivered (the arguments are those of that event).
  std::vector<ValidationFinding> startElement(const StreamElement&) override { return take(); }
  std::vector<ValidationFinding> text(NodeType, std::string_view) override { return take(); }
  std::vector<ValidationFinding> endElement() override { return take(); }
  // Once the reading has returned: what the validator found at the document's end; true when
  // it found nothing in the whole document.
  bool finish(std::vector<ValidationFinding>& findings) override;

  // For the reading that fills it: whether the document is validated, what was found at the
  // event about to be delivered, and what was found at the end.
  void setValidated(bool validated) { m_validated = validated; }
  void atNextEvent(std::vector<ValidationFinding> found) { m_current = std::move(found); }
  void setEnd(std::vector<ValidationFinding> last, bool valid) {
    m_last = std::move(last);
    m_valid = valid;
  }

private:
  std::vector<ValidationFinding> take();

  std::vector<ValidationFinding> m_current;
  std::vector<ValidationFinding> m_last;
  bool m_validated = false;
  bool m_valid = true;
};

// What a validator found at each event of a document played to it, kept so that the findings
// are handed over when the same events are played again: a document held as a recording is
// validated ahead, on another thread, while the documents before it are read.
class FindingsTape {
public:
  using Play = std::function<bool(StreamHandler& handler)>;

  // Validates the events that play gives against the schema (no findings when the validator
  // cannot be set up).
  static FindingsTape record(const CompiledSchema& schema, const Play& play);

  // Plays the same events to the handler, the findings at each handed to findings first; the
  // result of play.
  bool replay(const Play& play, StreamHandler& handler, PrevalidatedFindings& findings) const;

private:
  std::vector<std::vector<ValidationFinding>> m_atEvent;
  std::vector<ValidationFinding> m_last;
  bool m_validated = false;
  bool m_valid = true;
};

// The schema to validate a document against, chosen by its root element; null for none. Called
// on the reading's own thread.
using SchemaChoice = std::function<const CompiledSchema*(const StreamElement& root)>;

// As streamFile. A file too large to be kept in memory while it is read is parsed and validated
// on a thread of its own, and findings hands over what the validator found at each event; a
// smaller file is read as streamFile reads it, and findings stays not working. An exception
// thrown by the handler stops the reading and is thrown on from here.
[[nodiscard]] StreamResult streamFileValidated(const std::string& path, StreamHandler& handler,
                                               const SchemaChoice& choose,
                                               PrevalidatedFindings& findings);

}  // namespace ostrel::xml
