#pragma once
// Where the elements of an XML text stand in its bytes, for editing a file in place: a value
// replaced or an element cut out, every other byte of the file left as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

struct ElementSpan {
  std::size_t begin = 0;        // the "<" of the start tag
  std::size_t startTagEnd = 0;  // after the ">" of the start tag
  std::size_t endTagBegin = 0;  // the "<" of the end tag; startTagEnd for an empty-element tag
  std::size_t end = 0;          // after the ">" of the end tag
  bool emptyTag = false;        // written as <name/>
  std::vector<std::size_t> children;  // the element children, as positions in the list
};

// The elements in document order, the root first. None when the text is not in UTF-8 or a
// single-byte encoding (as its byte order mark and declaration say), or when its markup does not
// scan as well-formed.
std::optional<std::vector<ElementSpan>> scanElementSpans(std::string_view bytes);

// The encoding the bytes declare: "UTF-8" with a UTF-8 byte order mark or without a declaration.
std::string declaredEncoding(std::string_view bytes);

// The text as the content of an element: "&", "<", ">" and CR escaped, in the encoding the
// bytes declare, a character the encoding lacks as a character reference. None when the
// encoding cannot be written.
std::optional<std::string> encodeElementText(std::string_view bytes, std::string_view utf8Text);
// The same for a value in double quotes: '"', tab and line feed escaped as well.
std::optional<std::string> encodeAttributeText(std::string_view bytes, std::string_view utf8Text);

}  // namespace ostrel::xml
