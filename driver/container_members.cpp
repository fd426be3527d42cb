#include "driver/container_members_p.h"

#include "driver/container_names.h"
#include "platform/xml/stream_reader.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ostrel::driver_detail {

std::vector<xml::Node> unpackableBodies(const xml::Document& document) {
  std::vector<xml::Node> bodies;
  xml::Node root = document.documentElement();
  if (!root) return bodies;
  for (const xml::Node& body : root.selectNodes(kContainerMembersPath))
    if (body.childNodesWithoutBlankText().size() == 1) bodies.push_back(body);
  return bodies;
}

bool isUtf8(std::string_view bytes) {
  std::string encoding = xml::declaredEncoding(bytes);
  std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return encoding == "utf-8" || encoding == "utf8";
}

namespace {

bool isBelow(const xml::Node& node, const xml::Node& ancestor) {
  for (xml::Node up = node.parentNode(); up; up = up.parentNode())
    if (up == ancestor) return true;
  return false;
}

// Finds the places in the bytes of elements of the tree, given in document order, in one walk
// of the tree beside its spans; the positions are followed only where the element counts agree,
// and an element below a place where they do not has no place.
class SpanFinder {
public:
  SpanFinder(const std::vector<xml::ElementSpan>& spans, const std::vector<xml::Node>& targets)
      : m_spans(spans), m_targets(targets), m_found(targets.size()) {}

  std::vector<std::optional<xml::ElementSpan>> run(const xml::Node& root) {
    if (!m_spans.empty()) visit(root, 0);
    return std::move(m_found);
  }

private:
  void visit(const xml::Node& element, std::size_t span) {
    if (m_next < m_targets.size() && element == m_targets[m_next])
      m_found[m_next++] = m_spans[span];
    if (m_next == m_targets.size()) return;
    std::vector<xml::Node> children;
    for (xml::Node child = element.firstChild(); child; child = child.nextSibling())
      if (child.nodeType() == xml::NodeType::Element) children.push_back(child);
    if (children.size() != m_spans[span].children.size()) {
      while (m_next < m_targets.size() && isBelow(m_targets[m_next], element)) ++m_next;
      return;
    }
    for (std::size_t i = 0; i < children.size() && m_next < m_targets.size(); ++i)
      visit(children[i], m_spans[span].children[i]);
  }

  const std::vector<xml::ElementSpan>& m_spans;
  const std::vector<xml::Node>& m_targets;
  std::vector<std::optional<xml::ElementSpan>> m_found;
  std::size_t m_next = 0;
};

bool endsWithXmlExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".xml";
}

}  // namespace

std::vector<xml::Node> bodyMembers(const std::vector<xml::Node>& bodies) {
  std::vector<xml::Node> members;
  members.reserve(bodies.size());
  for (const xml::Node& body : bodies) members.push_back(body.childNodesWithoutBlankText().front());
  return members;
}

std::vector<std::optional<xml::ElementSpan>> memberSpans(const xml::Document& container,
                                                         const std::vector<xml::Node>& members) {
  std::vector<std::optional<xml::ElementSpan>> places(members.size());
  const std::string_view source = container.sourceBytes();
  if (source.empty() || !isUtf8(source)) return places;
  const std::optional<std::vector<xml::ElementSpan>> spans = xml::scanElementSpans(source);
  if (!spans) return places;
  std::vector<xml::Node> elements;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].nodeType() != xml::NodeType::Element) continue;
    elements.push_back(members[i]);
    positions.push_back(i);
  }
  std::vector<std::optional<xml::ElementSpan>> found =
      SpanFinder(*spans, elements).run(container.documentElement());
  for (std::size_t i = 0; i < positions.size(); ++i) places[positions[i]] = std::move(found[i]);
  return places;
}

std::size_t memberNumber(const std::string& fileName, const std::string& bodyName) {
  if (!endsWithXmlExtension(fileName)) return 0;
  std::string stem = fileName.substr(0, fileName.size() - 4);
  if (stem.size() <= bodyName.size() + 1 || stem.compare(0, bodyName.size(), bodyName) != 0 ||
      stem[bodyName.size()] != '_')
    return 0;
  std::string digits = stem.substr(bodyName.size() + 1);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  return static_cast<std::size_t>(std::stoul(digits));
}

std::vector<std::filesystem::path> folderFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace ostrel::driver_detail
