#include "platform/xml/event_validator.h"

#include "platform/xml/schema_p.h"

#include <libxml/parser.h>

#include <algorithm>
#include <deque>

namespace ostrel::xml {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The text between the first "open" and the next "close" after it; "" when there is none.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(from, end - from));
}

// "{http://www.w3.org/2001/XMLSchema}dateTime" as "xs:dateTime"; other names without their
// namespace.
std::string typeName(std::string_view name) {
  constexpr std::string_view kSchemaNamespace = "{http://www.w3.org/2001/XMLSchema}";
  if (name.rfind(kSchemaNamespace, 0) == 0)
    return "xs:" + std::string(name.substr(kSchemaNamespace.size()));
  if (const std::size_t brace = name.rfind('}'); brace != std::string_view::npos)
    name.remove_prefix(brace + 1);
  return std::string(name);
}

// The local names of "Expected is ( a, {ns}b )" or "Expected is one of ( ... )".
std::vector<std::string> expectedNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = text.find("Expected is ");
  if (at == std::string_view::npos) return names;
  const std::size_t open = text.find("( ", at);
  const std::size_t close = text.find(" )", open == std::string_view::npos ? at : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return names;
  std::string_view list = text.substr(open + 2, close - open - 2);
  while (!list.empty()) {
    const std::size_t comma = list.find(", ");
    std::string_view item = list.substr(0, comma);
    if (const std::size_t brace = item.rfind('}'); brace != std::string_view::npos)
      item.remove_prefix(brace + 1);
    if (!item.empty() && item != "*") names.emplace_back(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 2);
  }
  return names;
}

FindingKind kindOf(int code, std::string_view detail, bool onAttribute) {
  if (onAttribute) return FindingKind::Attribute;
  switch (code) {
    case XML_SCHEMAV_ELEMENT_CONTENT:
      if (detail.find("not expected") != std::string_view::npos) return FindingKind::NotExpected;
      if (detail.find("Missing child") != std::string_view::npos)
        return FindingKind::MissingContent;
      return FindingKind::Content;
    case XML_SCHEMAV_CVC_ELT_1:
      return FindingKind::Root;
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
    case XML_SCHEMAV_CVC_FACET_VALID:
    case XML_SCHEMAV_CVC_LENGTH_VALID:
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
    case XML_SCHEMAV_CVC_PATTERN_VALID:
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
    case XML_SCHEMAV_CVC_ELT_5_2_2_1:
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_1:
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_2:
      return FindingKind::Value;
    case XML_SCHEMAV_CVC_IDC:
      return FindingKind::Identity;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4:
    case XML_SCHEMAV_CVC_TYPE_3_1_1:
    case XML_SCHEMAV_CVC_TYPE_3_1_2:
    case XML_SCHEMAV_CVC_ELT_3_1:
    case XML_SCHEMAV_CVC_ELT_3_2_1:
    case XML_SCHEMAV_CVC_ELT_3_2_2:
    case XML_SCHEMAV_CVC_ELT_5_1_1:
    case XML_SCHEMAV_CVC_ELT_5_1_2:
    case XML_SCHEMAV_CVC_ELT_5_2_1:
      return FindingKind::Content;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
    case XML_SCHEMAV_CVC_AU:
    case XML_SCHEMAV_CVC_ATTRIBUTE_1:
    case XML_SCHEMAV_CVC_ATTRIBUTE_2:
    case XML_SCHEMAV_CVC_ATTRIBUTE_3:
    case XML_SCHEMAV_CVC_ATTRIBUTE_4:
      return FindingKind::Attribute;
    default:
      return FindingKind::Other;
  }
}

ValidationFinding findingOf(const xmlError& error) {
  ValidationFinding finding;
  finding.code = error.code;
  finding.message = detail::trimmedMessage(error.message);
  const std::string_view text = finding.message;
  // "Element 'name': detail" or "Element 'name', attribute 'a': detail".
  std::size_t lead = 0;
  if (text.rfind("Element '", 0) == 0) {
    const std::size_t nameEnd = text.find('\'', 9);
    if (nameEnd != std::string_view::npos) {
      std::string_view name = text.substr(9, nameEnd - 9);
      if (const std::size_t brace = name.rfind('}'); brace != std::string_view::npos)
        name.remove_prefix(brace + 1);
      finding.element = std::string(name);
      lead = nameEnd + 1;
      if (text.compare(lead, 13, ", attribute '") == 0) {
        const std::size_t attributeEnd = text.find('\'', lead + 13);
        if (attributeEnd != std::string_view::npos) {
          finding.attribute = std::string(text.substr(lead + 13, attributeEnd - lead - 13));
          lead = attributeEnd + 1;
        }
      }
      if (text.compare(lead, 2, ": ") == 0) lead += 2;
    }
  }
  finding.detail = std::string(text.substr(lead));
  std::string_view detailText = finding.detail;
  finding.facet = between(detailText, "[facet '", "']");
  if (detailText.rfind("[facet '", 0) == 0) {
    const std::size_t close = detailText.find("] ");
    if (close != std::string_view::npos) detailText.remove_prefix(close + 2);
  }
  const char* str1 = error.str1 != nullptr ? error.str1 : "";
  const char* str2 = error.str2 != nullptr ? error.str2 : "";
  if (finding.facet == "pattern") {
    finding.value = str1;
    finding.pattern = str2;
  } else if (finding.facet == "length" || finding.facet == "minLength" ||
             finding.facet == "maxLength") {
    finding.limit = finding.attribute.empty() ? str2 : error.str3 != nullptr ? error.str3 : "";
  } else if (!finding.facet.empty()) {
    finding.value = str1;
    finding.limit = str2;
  } else if (detailText.find("does not match the fixed value constraint") !=
             std::string_view::npos) {
    // "The value 'v' does not match the fixed value constraint 'f'", of an element or attribute.
    finding.facet = "fixed";
    finding.value = between(detailText, "The value '", "' does not match");
    finding.limit = between(detailText, "constraint '", "'");
  } else if (detailText.size() > 1 && detailText.front() == '\'') {
    // "'value' is not a valid value of the atomic type '{ns}name'."
    finding.value = between(detailText, "'", "' is not a valid value");
    finding.type = typeName(between(detailText, "atomic type '", "'"));
  } else if (detailText.find("is required but missing") != std::string_view::npos) {
    // "The attribute 'name' is required but missing."
    finding.attribute = between(detailText, "The attribute '", "'");
  } else if (detailText.find("key-sequence [") != std::string_view::npos) {
    // "Duplicate key-sequence ['v'] in ..." or "No match found for key-sequence ['v'] of ..."
    finding.value = between(detailText, "key-sequence ['", "'");
  }
  finding.expected = expectedNames(detailText);
  finding.kind = kindOf(error.code, detailText, !finding.attribute.empty());
  return finding;
}

// The findings of the call under way; warnings are left out.
void collectFinding(void* userData, xmlErrorPtr error) {
  if (userData == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  try {
    static_cast<std::vector<ValidationFinding>*>(userData)->push_back(findingOf(*error));
  } catch (...) {
    // A finding that could not be kept is lost; the document still counts as not valid.
  }
}

}  // namespace

// The validator's SAX2 side, fed by hand. libxml2 keeps the names and namespace names of an
// open element by address until the element ends; the readers' views stay valid as long (see
// the header), and are handed over as they are where they end with a NUL, as the readers' texts
// do; anything else is copied and held here.
struct EventValidator::Impl {
  struct Open {
    const char* localName = nullptr;
    const char* prefix = nullptr;  // null for none
    const char* uri = nullptr;     // null for no namespace
    std::size_t bindingsEnd = 0;   // its declarations end bindings there
    std::size_t heldEnd = 0;       // its copies end held there
  };

  xmlSchemaValidCtxtPtr vctxt = nullptr;
  xmlSchemaSAXPlugPtr plug = nullptr;
  xmlSAXHandlerPtr sax = nullptr;  // the validator's handler, which the plug points at
  void* saxData = nullptr;
  std::vector<ValidationFinding> found;  // the findings of the call under way
  bool anyFound = false;
  bool failed = false;
  std::vector<Open> open;
  // The declarations in force, innermost last: prefix ("" for the default), namespace name.
  std::vector<std::pair<const char*, const char*>> bindings;
  std::deque<std::string> held;  // copies of texts that do not end with a NUL
  std::vector<const xmlChar*> namespaces;
  std::vector<const xmlChar*> attributes;

  ~Impl() {
    unplug();
    if (vctxt != nullptr) xmlSchemaFreeValidCtxt(vctxt);
  }

  // Ends the validation. Elements of a document that ended before they did are closed first,
  // what that finds unsaid: the validator frees what it holds for an element (its identity
  // constraints' state) only when the element ends.
  void unplug() {
    if (plug == nullptr) return;
    if (!failed && sax != nullptr) {
      const std::vector<ValidationFinding> before = std::move(found);
      for (auto it = open.rbegin(); it != open.rend(); ++it)
        sax->endElementNs(saxData, BAD_CAST it->localName, BAD_CAST it->prefix, BAD_CAST it->uri);
      found = before;
    }
    open.clear();
    xmlSchemaSAXUnplug(plug);
    plug = nullptr;
  }

  // The text as a NUL-terminated one valid until the current element ends.
  const char* terminated(std::string_view text) {
    if (text.data() != nullptr && text.data()[text.size()] == '\0') return text.data();
    return held.emplace_back(text).c_str();
  }

  // The namespace name of a prefix in force ("" for the default namespace); null for none.
  const char* resolve(std::string_view prefix) {
    if (prefix == "xml") return kXmlNamespace.data();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
      if (prefix == it->first) return *it->second != '\0' ? it->second : nullptr;
    return nullptr;
  }

  std::vector<ValidationFinding> take() {
    std::vector<ValidationFinding> out;
    out.swap(found);
    if (!out.empty()) anyFound = true;
    return out;
  }
};

EventValidator::EventValidator(const CompiledSchema& schema) : m_impl(std::make_unique<Impl>()) {
  detail::initSchemas();
  Impl& v = *m_impl;
  v.vctxt = xmlSchemaNewValidCtxt(schema.get());
  if (v.vctxt == nullptr) {
    v.failed = true;
    return;
  }
  xmlSchemaSetValidStructuredErrors(v.vctxt, collectFinding, &v.found);
  // With no handler of its own to keep, the plug hands over the validator's callbacks directly.
  v.plug = xmlSchemaSAXPlug(v.vctxt, &v.sax, &v.saxData);
  if (v.plug == nullptr || v.sax == nullptr) v.failed = true;
}

EventValidator::~EventValidator() = default;

bool EventValidator::working() const { return !m_impl->failed; }

std::vector<ValidationFinding> EventValidator::startElement(const StreamElement& element) {
  Impl& v = *m_impl;
  if (v.failed) return {};
  try {
    Impl::Open frame;
    frame.localName = v.terminated(element.localName);
    frame.prefix = element.prefix.empty() ? nullptr : v.terminated(element.prefix);
    v.namespaces.clear();
    if (element.declarations)
      for (const NamespaceDeclaration& declaration : *element.declarations) {
        const char* prefix = v.terminated(declaration.prefix);
        const char* name = v.terminated(declaration.uri);
        v.bindings.emplace_back(prefix, name);
        v.namespaces.push_back(declaration.prefix.empty() ? nullptr : BAD_CAST prefix);
        v.namespaces.push_back(BAD_CAST name);
      }
    frame.uri = v.resolve(element.prefix);
    v.attributes.clear();
    std::size_t attributeCount = 0;
    if (element.attributes)
      for (const StreamAttribute& attribute : *element.attributes) {
        // Values are copied by the validator, from their start to their end.
        v.attributes.push_back(BAD_CAST v.terminated(attribute.localName));
        v.attributes.push_back(attribute.prefix.empty() ? nullptr
                                                        : BAD_CAST v.terminated(attribute.prefix));
        v.attributes.push_back(attribute.prefix.empty() ? nullptr
                                                        : BAD_CAST v.resolve(attribute.prefix));
        v.attributes.push_back(BAD_CAST attribute.value.data());
        v.attributes.push_back(BAD_CAST(attribute.value.data() + attribute.value.size()));
        ++attributeCount;
      }
    frame.bindingsEnd = v.bindings.size();
    frame.heldEnd = v.held.size();
    v.open.push_back(frame);
    v.sax->startElementNs(v.saxData, BAD_CAST frame.localName, BAD_CAST frame.prefix,
                          BAD_CAST frame.uri, static_cast<int>(v.namespaces.size() / 2),
                          v.namespaces.data(), static_cast<int>(attributeCount), 0,
                          v.attributes.data());
  } catch (...) {
    v.failed = true;
  }
  return v.take();
}

std::vector<ValidationFinding> EventValidator::text(NodeType type, std::string_view value) {
  Impl& v = *m_impl;
  if (v.failed || v.open.empty()) return {};
  if (type != NodeType::Text && type != NodeType::CData) return {};
  // The validator takes text in pieces of int size.
  while (!value.empty()) {
    const std::size_t piece = std::min<std::size_t>(value.size(), 1u << 30);
    if (type == NodeType::CData)
      v.sax->cdataBlock(v.saxData, BAD_CAST value.data(), static_cast<int>(piece));
    else
      v.sax->characters(v.saxData, BAD_CAST value.data(), static_cast<int>(piece));
    value.remove_prefix(piece);
  }
  return v.take();
}

std::vector<ValidationFinding> EventValidator::endElement() {
  Impl& v = *m_impl;
  if (v.failed || v.open.empty()) return {};
  const Impl::Open frame = v.open.back();
  v.sax->endElementNs(v.saxData, BAD_CAST frame.localName, BAD_CAST frame.prefix,
                      BAD_CAST frame.uri);
  v.open.pop_back();
  // The declarations and copies of the element go with it.
  const std::size_t bindingsStart = v.open.empty() ? 0 : v.open.back().bindingsEnd;
  const std::size_t heldStart = v.open.empty() ? 0 : v.open.back().heldEnd;
  v.bindings.resize(bindingsStart);
  v.held.resize(heldStart);
  return v.take();
}

bool EventValidator::finish(std::vector<ValidationFinding>& findings) {
  Impl& v = *m_impl;
  v.unplug();
  findings = v.take();
  return !v.failed && !v.anyFound;
}

namespace {

// Hands the events of a tree to a validator and keeps what it finds.
class TreeValidation final : public StreamHandler {
public:
  explicit TreeValidation(const CompiledSchema& schema) : m_validator(schema) {}
  bool startElement(const StreamElement& element) override {
    keep(m_validator.startElement(element));
    return true;
  }
  void endElement() override { keep(m_validator.endElement()); }
  void childNode(NodeType type, std::string_view value) override {
    keep(m_validator.text(type, value));
  }
  bool wantsAttributes() const override { return true; }
  std::vector<ValidationFinding> finish() {
    std::vector<ValidationFinding> last;
    (void)m_validator.finish(last);
    keep(std::move(last));
    return std::move(m_found);
  }

private:
  void keep(std::vector<ValidationFinding> found) {
    for (ValidationFinding& finding : found) m_found.push_back(std::move(finding));
  }
  EventValidator m_validator;
  std::vector<ValidationFinding> m_found;
};

}  // namespace

std::vector<ValidationFinding> validateTree(const CompiledSchema& schema, Node root) {
  try {
    TreeValidation validation(schema);
    if (playTree(root, validation, false) != StreamResult::Read) return {};
    return validation.finish();
  } catch (...) {
    return {};
  }
}

}  // namespace ostrel::xml
