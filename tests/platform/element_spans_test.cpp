#include "platform/xml/element_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::xml {
namespace {

// Each element's tags as the text between its begin and end, in document order.
std::vector<std::string> elementTexts(std::string_view bytes) {
  std::vector<std::string> texts;
  if (auto spans = scanElementSpans(bytes))
    for (const ElementSpan& span : *spans)
      texts.emplace_back(bytes.substr(span.begin, span.end - span.begin));
  return texts;
}

// Markup that is not an element is passed over: comments, CDATA sections, processing
// instructions, a document type declaration, a ">" inside a quoted attribute value.
TEST(ElementSpans, FindsTheElements) {
  const std::string text =
      "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e \"<x>\">]>\n<!-- <c> -->"
      "<r a=\"1>2\" b='<'><![CDATA[<d>]]><?pi <p>?><s/><t x=\"/\">v</t></r>\n";
  EXPECT_EQ(elementTexts(text),
            (std::vector<std::string>{
                text.substr(text.find("<r "), text.rfind('>') - text.find("<r ") + 1), "<s/>",
                "<t x=\"/\">v</t>"}));
  const auto spans = scanElementSpans(text);
  ASSERT_TRUE(spans);
  EXPECT_EQ((*spans)[0].children, (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE((*spans)[1].emptyTag);
  EXPECT_EQ(text.substr((*spans)[2].startTagEnd, (*spans)[2].endTagBegin - (*spans)[2].startTagEnd),
            "v");
}

// What cannot be scanned byte by byte gives none.
TEST(ElementSpans, RefusesWhatItCannotScan) {
  const std::string cases[] = {
      std::string("<\0r\0/\0>\0", 8),                        // UTF-16
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>",  // a multi-byte encoding
      "<r><a></r>",
      "<r/><s/>",
      "<r",
      "<!-- open",
      "",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(scanElementSpans(text));
  }
  EXPECT_TRUE(scanElementSpans("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r/>"));
}

// Text for an element or an attribute, escaped and in the declared encoding.
TEST(ElementSpans, EncodesText) {
  EXPECT_EQ(encodeElementText("<r/>", "a&b<c>\"d\r\u2713"), "a&amp;b&lt;c&gt;\"d&#13;\u2713");
  EXPECT_EQ(encodeAttributeText("<r/>", "\"a\"\t\n"), "&quot;a&quot;&#9;&#10;");
  EXPECT_EQ(encodeElementText("<?xml version='1.0' encoding='windows-1251'?><r/>", "Ёж \u2713"),
            std::string("\xA8\xE6 &#10003;"));
  EXPECT_FALSE(encodeElementText("<?xml version='1.0' encoding='no-such'?><r/>", "x"));
}

}  // namespace
}  // namespace ostrel::xml
