#pragma once
// XSD validation of one document from the events of a reading that is under way (a stream
// reading, a tree played as events, a recording played again): libxml2's validator is fed the
// same events, so the document is validated without being parsed a second time. Each call
// returns what the validator found at that event, so that the caller knows the element a
// finding is about: the element that just started or just ended.
//
// No operation throws; a validator that could not be set up finds nothing and is not valid().

#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

// What a finding is about, as far as the check's rows need to tell.
enum class FindingKind {
  NotExpected,     // an element that its parent's content model does not allow there
  MissingContent,  // the element's content ended while the content model wanted more
  Value,           // the element's own text is not a valid value of its type
  Attribute,       // an attribute: missing, not allowed, or with a wrong value
  Content,         // other content rules: text or elements where the type allows none, nil
  Root,            // the document's root element is not declared by the schema
  Identity,        // a unique, key or keyref constraint
  Other,
};

struct ValidationFinding {
  FindingKind kind = FindingKind::Other;
  int code = 0;           // libxml2's error code
  std::string message;    // the validator's own text, as --xsd prints it
  std::string element;    // the local name of the element it is about
  std::string detail;     // the text after "Element '...': " (and "attribute '...': ")
  std::string attribute;  // the attribute's name, for an attribute finding
  std::string facet;      // "pattern", "maxLength" ... for a value refused by a facet; "fixed" for
                          // a value other than the fixed one
  std::string value;      // the refused value, where the text names it
  std::string pattern;    // the pattern a value was refused by
  std::string limit;      // the facet's limit (length, bound, digits)
  std::string type;       // the type a value is not of, built-in ones as "xs:name"
  std::vector<std::string> expected;  // the local names of "Expected is ( ... )"
};

// Where a reading's handler takes what the validator found at each event: a validator fed the
// events there and then (EventValidator), or the findings of a validation that ran beside the
// reading (PrevalidatedFindings). The calls and their results are the same either way.
class FindingSource {
public:
  virtual ~FindingSource() = default;
  virtual std::vector<ValidationFinding> startElement(const StreamElement& element) = 0;
  virtual std::vector<ValidationFinding> text(NodeType type, std::string_view value) = 0;
  virtual std::vector<ValidationFinding> endElement() = 0;
  virtual bool finish(std::vector<ValidationFinding>& findings) = 0;
  virtual bool working() const = 0;
};

class EventValidator final : public FindingSource {
public:
  // Validates against the schema, which must outlive the validator.
  explicit EventValidator(const CompiledSchema& schema);
  ~EventValidator();
  EventValidator(const EventValidator&) = delete;
  EventValidator& operator=(const EventValidator&) = delete;

  // The events of the document, in order; each returns the findings it made (usually none).
  // The element's attributes are needed: readers are asked for them (wantsAttributes). The
  // element's names and namespace declarations must stay valid until the element ends, as the
  // readers of this layer keep them.
  std::vector<ValidationFinding> startElement(const StreamElement& element) override;
  std::vector<ValidationFinding> text(NodeType type, std::string_view value) override;
  std::vector<ValidationFinding> endElement() override;
  // Ends the validation (identity constraints still open are settled); true when nothing was
  // found in the whole document. What remains to be found is returned through findings.
  bool finish(std::vector<ValidationFinding>& findings) override;

  // Whether the validator is working (false after a failure to set it up, or an internal error).
  bool working() const override;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Validates a tree already loaded, played as events: every finding, in document order.
std::vector<ValidationFinding> validateTree(const CompiledSchema& schema, Node root);

}  // namespace ostrel::xml
