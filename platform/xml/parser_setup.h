#pragma once
// What the tree parser (dom.cpp) and the stream reader (stream_reader.cpp) set up alike around
// a libxml2 parser context. Internal to platform/xml: libxml2 types appear here.

#include "platform/xml/dom.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::xml::detail {

// Initialises libxml2 once for the process and installs the entity loader that refuses every
// external entity and DTD to the contexts marked by ActiveContext (other users of libxml2 in
// the process keep the loader they had).
void initLibrary();

// Marks the context as one of ours for the calling thread while it parses, and silences
// libxml2's generic error output meanwhile.
class ActiveContext {
public:
  explicit ActiveContext(xmlParserCtxtPtr ctxt);
  ~ActiveContext();
  ActiveContext(const ActiveContext&) = delete;
  ActiveContext& operator=(const ActiveContext&) = delete;

private:
  xmlParserCtxtPtr m_previous;
  xmlGenericErrorFunc m_func;
  void* m_context;
};

void silentGenericError(void*, const char*, ...);

// The first error of a parse, kept through ctxt->_private (a ParseCapture*).
struct ParseCapture {
  ParseError first;
  bool haveError = false;
};
void captureStructuredError(void* userData, xmlErrorPtr error);

// libxml2 checks each attribute of a start tag against all before it, so a tag with very many
// attributes costs time with the square of their number (tens of seconds for 100,000). No
// document of this kind has more than a few dozen on one element.
constexpr std::size_t kMaxAttributesPerElement = 10000;

// Whether some start tag of the text has more than kMaxAttributesPerElement attributes, counted
// as the "=" signs outside quotes. Comments, CDATA sections, processing instructions and
// declarations are passed over. Works on the bytes of any ASCII-compatible encoding; for others
// it finds nothing.
[[nodiscard]] bool tooManyAttributes(std::string_view bytes);

// libxml2's error for a NUL character (it stops reading at one after the root element, where
// it would take the rest of the file for its end).
constexpr int kNulCharacterError = XML_ERR_INVALID_CHAR;
constexpr const char* kNulCharacterReason = "Char 0x0 out of allowed range";

// Whether the content holds a NUL character anywhere, and on which line (1 + the line feeds
// before it). Characters are the code units the start of the content shows: UTF-32 or UTF-16
// by a byte order mark or by a first "<" without one, bytes otherwise (every other encoding is
// a superset of ASCII, in which a NUL byte is a NUL character). With utf8 the content is UTF-8
// whatever it starts with.
[[nodiscard]] bool findNulCharacter(std::string_view bytes, bool utf8, int32_t& line);

// Whether the text holds only white space (blank, tab, line feed, carriage return); such text
// nodes are dropped unless xml:space="preserve" is in force.
[[nodiscard]] bool isBlankText(std::string_view text);

}  // namespace ostrel::xml::detail
