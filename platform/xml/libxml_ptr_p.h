#pragma once
// Owners for the libxml2 objects that platform/xml and the plugins parsing with libxml2 create,
// each freed by libxml2's own function, and the parse options every reading of untrusted input
// starts from. Private: no public header includes this one.

#include <libxml/parser.h>  // and dict.h, which needs what parser.h brings first
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>

namespace ostrel::xml::detail {

struct FreeDoc {
  void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct FreeParserCtxt {
  void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
struct FreeBuffer {
  void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
// A save context that goes unclosed; where the outcome of the close matters, release() it into
// xmlSaveClose.
struct CloseSaveCtxt {
  void operator()(xmlSaveCtxt* save) const noexcept { xmlSaveClose(save); }
};
struct FreeDict {
  void operator()(xmlDict* dict) const noexcept { xmlDictFree(dict); }
};
// A list of nodes linked by next, in no tree.
struct FreeNodeList {
  void operator()(xmlNode* list) const noexcept { xmlFreeNodeList(list); }
};

using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, FreeParserCtxt>;
using BufferPtr = std::unique_ptr<xmlBuffer, FreeBuffer>;
using SaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, CloseSaveCtxt>;
using DictPtr = std::unique_ptr<xmlDict, FreeDict>;
using NodeListPtr = std::unique_ptr<xmlNode, FreeNodeList>;

// Documents come from outside: nothing is fetched from the network while they parse, and
// warnings are not reported. Each reading adds the options of its own purpose.
constexpr int kUntrustedParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING;

}  // namespace ostrel::xml::detail
