// Fuzz target: bytes loaded into the DOM, then every read operation over the tree.
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/stream_reader.h"
#include "tests/fuzz/fuzz_targets.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fuzz {
namespace {

// Every event as a line.
class EventLog : public xml::StreamHandler {
public:
  bool startElement(const xml::StreamElement& e) override {
    lines.push_back("<" + e.qualifiedName() + " " + std::string(e.declaredNamespace({})) + " " +
                    std::string(e.declaredNamespace(e.prefix)));
    return true;
  }
  void endElement() override { lines.push_back(">"); }
  void childNode(xml::NodeType type, std::string_view value) override {
    lines.push_back(std::to_string(static_cast<int>(type)) + std::string(value));
  }
  std::vector<std::string> lines;
};

// A file the tree parser loads reads the same as a stream: the same events, or a hand-back to
// the tree parser; never "not read".
void compareWithStream(std::string_view bytes) {
  const std::string& dir = scratchDir();
  if (dir.empty()) return;
  const std::string path = dir + "stream.xml";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  xml::Document document;
  if (!document.load(path)) return;
  EventLog streamed;
  const xml::StreamResult result = xml::streamFile(path, streamed);
  if (result == xml::StreamResult::NeedsDocument) return;
  if (result != xml::StreamResult::Read) __builtin_trap();
  EventLog played;
  (void)xml::playTree(document.documentElement(), played, false);
  if (streamed.lines != played.lines) __builtin_trap();
}

}  // namespace

int fuzzDom(const uint8_t* data, std::size_t size) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  compareWithStream(bytes);
  xml::Document document;
  if (!document.loadXML(bytes)) {
    (void)document.parseError().reason.size();
    return 0;
  }
  // Walk without recursion: the depth is whatever the parser let through.
  std::vector<xml::Node> pending{document.asNode()};
  std::vector<std::string> names;
  std::size_t visited = 0;
  while (!pending.empty() && visited < 100000) {
    xml::Node node = pending.back();
    pending.pop_back();
    ++visited;
    (void)node.nodeType();
    std::string name = node.nodeName();
    (void)node.baseName();
    (void)node.prefix();
    (void)node.nodeValue();
    (void)node.parentNode();
    if (node.nodeType() == xml::NodeType::Element) {
      for (const xml::Attribute& attribute : node.attributes()) {
        (void)node.hasAttribute(attribute.name);
        (void)node.getAttribute(attribute.name);
      }
      if (names.size() < 8) names.push_back(std::move(name));
    }
    for (xml::Node child = node.firstChild(); child; child = child.nextSibling())
      pending.push_back(child);
  }
  xml::Node root = document.documentElement();
  (void)root.text();
  (void)root.xml();
  (void)document.asNode().xml();
  // Child paths built from the names met, as a container check selects members.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    (void)root.selectNodes(names[i + 1]);
    (void)root.selectNodes(names[i] + "/" + names[i + 1]);
  }
  (void)root.selectNodes("ContainerDoc/DocBody");
  // A path of the input's own first bytes, whatever they are.
  (void)root.selectNodes(bytes.substr(0, std::min<std::size_t>(bytes.find('\n'), 200)));
  // A member cut out of the document loads on its own: every prefix it uses is declared in it.
  // (Without a DTD only: a cut-out entity reference has no declaration to refer to.)
  bool hasDtd = false;
  for (xml::Node child = document.firstChild(); child; child = child.nextSibling())
    hasDtd = hasDtd || child.nodeType() == xml::NodeType::DocumentType;
  for (xml::Node child = root.firstChild(); child; child = child.nextSibling()) {
    if (child.nodeType() != xml::NodeType::Element) continue;
    xml::Document member;
    if (!member.loadXML(child.xml()) && !hasDtd) __builtin_trap();
    break;
  }
  // Saving in the declared encoding and loading the file back.
  const std::string& dir = scratchDir();
  if (!dir.empty()) {
    const std::string path = dir + "dom.xml";
    if (document.save(path)) {
      xml::Document again;
      (void)again.load(path);
    }
  }
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzDom)
