#include "platform/xml/event_validator.h"

#include "platform/xml/schema_p.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <cstring>
#include <deque>

namespace ostrel::xml {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The text between "open" and the next "close" after it, from at; npos-safe.
std::string between(std::string_view text, std::string_view open, std::string_view close,
                    std::size_t at = 0) {
  const std::size_t start = text.find(open, at);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(from, end - from));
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
    // "'value' is not a valid value of the atomic type ..."
    finding.value = between(detailText, "'", "' is not a valid value");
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

// The validator's SAX2 side, fed by hand: libxml2 keeps the names, namespaces and attribute
// names of an open element by address until the element ends, so they are held here as long.
struct EventValidator::Impl {
  struct Open {
    std::string localName;
    std::string prefix;
    const std::string* uri = nullptr;                           // into uris; null for no namespace
    std::vector<std::pair<std::string, std::string>> declared;  // prefix, namespace name
  };

  xmlSchemaValidCtxtPtr vctxt = nullptr;
  xmlSchemaSAXPlugPtr plug = nullptr;
  xmlSAXHandlerPtr sax = nullptr;  // the validator's handler, which the plug points at
  void* saxData = nullptr;
  std::vector<ValidationFinding> found;  // the findings of the call under way
  bool anyFound = false;
  bool failed = false;
  std::deque<Open> open;
  std::deque<std::string> uris;  // every namespace name met, by address for the validator

  ~Impl() {
    if (plug != nullptr) xmlSchemaSAXUnplug(plug);
    if (vctxt != nullptr) xmlSchemaFreeValidCtxt(vctxt);
  }

  // The namespace name of a prefix in force ("" for the default namespace); null for none.
  const std::string* resolve(std::string_view prefix) {
    if (prefix == "xml") return &intern(kXmlNamespace);
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      for (const auto& [declaredPrefix, name] : it->declared)
        if (declaredPrefix == prefix) return name.empty() ? nullptr : &intern(name);
    return nullptr;
  }
  const std::string& intern(std::string_view name) {
    for (const std::string& known : uris)
      if (known == name) return known;
    return uris.emplace_back(name);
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
    Impl::Open& frame = v.open.emplace_back();
    frame.localName = std::string(element.localName);
    frame.prefix = std::string(element.prefix);
    std::vector<const xmlChar*> namespaces;
    if (element.declarations)
      for (const NamespaceDeclaration& declaration : *element.declarations) {
        frame.declared.emplace_back(std::string(declaration.prefix), std::string(declaration.uri));
      }
    for (const auto& [prefix, name] : frame.declared) {
      namespaces.push_back(prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
      namespaces.push_back(BAD_CAST v.intern(name).c_str());
    }
    frame.uri = v.resolve(frame.prefix);
    // Attribute names stay with the element; values are copied by the validator.
    std::vector<std::string> names;
    std::vector<const std::string*> attributeUris;
    if (element.attributes) {
      names.reserve(element.attributes->size());
      for (const StreamAttribute& attribute : *element.attributes) {
        names.emplace_back(attribute.localName);
        attributeUris.push_back(attribute.prefix.empty() ? nullptr : v.resolve(attribute.prefix));
      }
    }
    std::vector<const xmlChar*> attributes;
    if (element.attributes) {
      std::size_t i = 0;
      for (const StreamAttribute& attribute : *element.attributes) {
        attributes.push_back(BAD_CAST v.intern(names[i]).c_str());
        attributes.push_back(
            attribute.prefix.empty() ? nullptr : BAD_CAST v.intern(attribute.prefix).c_str());
        attributes.push_back(attributeUris[i] ? BAD_CAST attributeUris[i]->c_str() : nullptr);
        attributes.push_back(BAD_CAST attribute.value.data());
        attributes.push_back(BAD_CAST(attribute.value.data() + attribute.value.size()));
        ++i;
      }
    }
    v.sax->startElementNs(v.saxData, BAD_CAST frame.localName.c_str(),
                          frame.prefix.empty() ? nullptr : BAD_CAST frame.prefix.c_str(),
                          frame.uri ? BAD_CAST frame.uri->c_str() : nullptr,
                          static_cast<int>(frame.declared.size()), namespaces.data(),
                          static_cast<int>(names.size()), 0, attributes.data());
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
  const Impl::Open& frame = v.open.back();
  v.sax->endElementNs(v.saxData, BAD_CAST frame.localName.c_str(),
                      frame.prefix.empty() ? nullptr : BAD_CAST frame.prefix.c_str(),
                      frame.uri ? BAD_CAST frame.uri->c_str() : nullptr);
  v.open.pop_back();
  return v.take();
}

bool EventValidator::finish(std::vector<ValidationFinding>& findings) {
  Impl& v = *m_impl;
  if (v.plug != nullptr) {
    xmlSchemaSAXUnplug(v.plug);
    v.plug = nullptr;
  }
  findings = v.take();
  return !v.failed && !v.anyFound;
}

}  // namespace ostrel::xml
