#include "platform/xml/xsd_validator.h"

#include "platform/xml/parser_setup.h"
#include "platform/xml/schema_p.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlschemastypes.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace ostrel::xml {
namespace {

namespace stdfs = std::filesystem;

// The document is parsed as the validator's own tools parse it: every text kept, entities not
// substituted, big line numbers kept; never from the network.
constexpr int kDocumentOptions = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;

// ---- documents -------------------------------------------------------------------------------

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

std::string qualifiedName(const xmlNode* node) {
  std::string name = node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  if (node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->prefix != nullptr)
    name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The child nodes as the check's tree has them: text of white space only is not one of them,
// unless xml:space="preserve" is in force.
std::vector<xmlNodePtr> significantChildren(xmlNodePtr element) {
  std::vector<xmlNodePtr> children;
  const bool preserve = xmlNodeGetSpacePreserve(element) == 1;
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE && !preserve && child->content != nullptr &&
        detail::isBlankText(reinterpret_cast<const char*>(child->content)))
      continue;
    children.push_back(child);
  }
  return children;
}

// The members of a container: the one child node of each element at the path, in document order.
std::vector<xmlNodePtr> containerMembers(xmlNodePtr root, const std::vector<std::string>& path) {
  std::vector<xmlNodePtr> level{root};
  for (const std::string& name : path) {
    std::vector<xmlNodePtr> next;
    for (xmlNodePtr parent : level)
      for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child) == name) next.push_back(child);
    level = std::move(next);
  }
  std::vector<xmlNodePtr> members;
  if (path.empty()) return members;
  for (xmlNodePtr body : level) {
    std::vector<xmlNodePtr> children = significantChildren(body);
    if (children.size() == 1) members.push_back(children.front());
  }
  return members;
}

XsdDocumentVerdict notParsed(const std::string& text, long line) {
  XsdDocumentVerdict verdict;
  verdict.messages.push_back(XsdMessage{line, text});
  return verdict;
}

// The file's bytes; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Parses the file for validation; on failure verdict holds why.
DocPtr parseDocument(const std::string& path, XsdDocumentVerdict& failure) {
  std::string bytes;
  if (!readWholeFile(path, bytes)) {
    failure = notParsed("The file cannot be read", 0);
    return nullptr;
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    failure = notParsed("Document is too large", 0);
    return nullptr;
  }
  if (detail::tooManyAttributes(bytes)) {
    failure = notParsed("An element has more than " +
                            std::to_string(detail::kMaxAttributesPerElement) + " attributes",
                        0);
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    failure = notParsed("Out of memory", 0);
    return nullptr;
  }
  detail::ParseCapture capture;
  ctxt->_private = &capture;
  ctxt->sax->serror = detail::captureStructuredError;
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  ctxt->vctxt.error = detail::silentGenericError;
  ctxt->vctxt.warning = detail::silentGenericError;
  DocPtr doc;
  {
    detail::ActiveContext active(ctxt);
    doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), path.c_str(),
                                nullptr, kDocumentOptions));
  }
  const bool wellFormed = ctxt->wellFormed != 0 && doc != nullptr && !capture.haveError;
  xmlFreeParserCtxt(ctxt);
  if (!wellFormed || xmlDocGetRootElement(doc.get()) == nullptr) {
    failure = notParsed(capture.haveError ? capture.first.reason : "The document did not load",
                        capture.haveError ? capture.first.line : 0);
    return nullptr;
  }
  return doc;
}

}  // namespace

// ---- the validator ---------------------------------------------------------------------------

struct XsdValidator::Impl {
  std::shared_ptr<const SchemaFolder> schemas;
  std::vector<std::string> membersPath;

  // Validates the whole document (element null) or one element of it as a document of its own.
  XsdDocumentVerdict validate(xmlDocPtr doc, xmlNodePtr element, const std::string& title) const {
    XsdDocumentVerdict verdict;
    verdict.title = title;
    const CompiledSchema* compiled = schemas->schema(title, &verdict.messages);
    if (compiled == nullptr) return verdict;
    detail::Collector collector;
    int rc = -1;
    {
      detail::QuietErrors quiet(nullptr);
      xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(compiled->get());
      if (vctxt != nullptr) {
        xmlSchemaSetValidStructuredErrors(vctxt, detail::collect, &collector);
        rc = element != nullptr ? xmlSchemaValidateOneElement(vctxt, element)
                                : xmlSchemaValidateDoc(vctxt, doc);
        xmlSchemaFreeValidCtxt(vctxt);
      }
    }
    verdict.valid = rc == 0;
    verdict.messages = std::move(collector.messages);
    if (!verdict.valid && verdict.messages.empty())
      verdict.messages.push_back(XsdMessage{0, "Internal error of the validator"});
    return verdict;
  }

  XsdFileVerdict validateFile(const std::string& path) const {
    XsdFileVerdict result;
    XsdDocumentVerdict failure;
    DocPtr doc = parseDocument(path, failure);
    if (!doc) {
      result.documents.push_back(std::move(failure));
      return result;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    const std::vector<xmlNodePtr> members = containerMembers(root, membersPath);
    XsdDocumentVerdict whole = validate(doc.get(), nullptr, qualifiedName(root));
    whole.envelope = !members.empty();
    result.documents.push_back(std::move(whole));
    std::size_t number = 0;
    for (xmlNodePtr member : members) {
      ++number;
      XsdDocumentVerdict verdict;
      if (member->type == XML_ELEMENT_NODE) {
        verdict = validate(doc.get(), member, qualifiedName(member));
      } else {
        verdict.messages.push_back(
            XsdMessage{xmlGetLineNo(member), "Вложенный документ не является элементом"});
      }
      verdict.member = number;
      result.documents.push_back(std::move(verdict));
    }
    return result;
  }
};

bool XsdFileVerdict::valid() const {
  for (const XsdDocumentVerdict& document : documents)
    if (!document.valid) return false;
  return !documents.empty();
}

XsdValidator::XsdValidator(std::string schemaFolder, std::string membersPath)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->schemas = SchemaFolder::of(schemaFolder);
  m_impl->membersPath = splitPath(membersPath);
}

XsdValidator::~XsdValidator() = default;

XsdFileVerdict XsdValidator::validateFile(const std::string& path) const noexcept {
  try {
    return m_impl->validateFile(path);
  } catch (...) {
    XsdFileVerdict result;
    try {
      result.documents.push_back(notParsed("Out of memory", 0));
    } catch (...) {
      result.documents.clear();
    }
    return result;
  }
}

}  // namespace ostrel::xml
