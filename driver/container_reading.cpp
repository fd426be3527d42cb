// A container read as one stream: its members recorded as they go by, then, once the whole file
// has proved well-formed, each member's schema read, its work file written from the recording
// and its document read from the same recording.

#include "driver/container_reading_p.h"

#include "driver/container_names.h"
#include "engine/clsXMLViewer.h"
#include "platform/fs/file_copy.h"
#include "platform/fs/file_reading.h"
#include "platform/xml/element_writer.h"
#include "platform/xml/event_validator.h"
#include "platform/xml/parser_setup.h"
#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"
#include "platform/xml/validated_reading.h"
#include "services/xml_document_services.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

namespace ostrel::driver_detail {

// What a container's recording is made of (named, as the recording holds them).
namespace recorded {

// The member count is 16-bit.
constexpr std::size_t kMaxMembers = std::numeric_limits<int16_t>::max();

// One recorded piece of a member. A start tag is followed by its namespace declarations, then
// its attributes; a processing instruction by its data.
enum class Kind : uint8_t {
  Start,
  Declaration,
  Attribute,
  End,
  Text,
  Blank,  // a text of blanks alone that the tree does not hold; only the validator sees it
  CData,
  Comment,
  Instruction,        // text: the target; followed by InstructionData
  InstructionData,    // text: the data
  InstructionNoData,  // the data of one written without data
};

struct Item {
  Kind kind;
  uint32_t first = 0;   // Start, Attribute, Declaration: the prefix (0 for none)
  uint32_t second = 0;  // Start, Attribute: the local name; Declaration: the namespace name
  uint32_t at = 0;      // the text, in the member's texts
  uint32_t size = 0;
};

// A namespace declaration by name numbers: prefix (0 for the default namespace), name.
using Binding = std::pair<uint32_t, uint32_t>;

// The names that members' items refer to, by number, as the members are played.
struct Names {
  const std::vector<std::string_view>* byNumber;
  uint64_t source;  // the name source of the elements played
  std::string_view operator[](uint32_t n) const { return (*byNumber)[n]; }
};

// A member's recording, freed once its document has been read.
struct Member {
  std::vector<Item> items;
  std::string texts;
  std::vector<Binding> above;  // the declarations in force where it stands, nearest first
  std::vector<Binding> added;  // declared on its root beyond the root's own (see addedBindings)

  std::string_view text(const Item& item) const { return {texts.data() + item.at, item.size}; }
  void add(Kind kind, uint32_t first = 0, uint32_t second = 0, std::string_view text = {}) {
    items.push_back({kind, first, second, static_cast<uint32_t>(texts.size()),
                     static_cast<uint32_t>(text.size())});
    texts.append(text);  // the content read is below 2 GiB: positions fit in 32 bits
  }
};

// The path of the n-th member's work file (n from 0).
std::string memberFilePath(const std::string& workDir, std::size_t n) {
  return workDir + memberFileName(kDocBody, n + 1) + ".XML";
}

// The members' work files written ahead, in order, on a thread of their own, while the rest of
// the container is recorded. The first member's file is not written ahead: it goes through the
// saver, which settles whether the others may be written directly (readRecordedContainer).
// Files written ahead and not taken are removed when it ends.
class MemberFilesAhead {
public:
  MemberFilesAhead(std::string workDir, uint64_t nameSource);
  ~MemberFilesAhead();
  MemberFilesAhead(const MemberFilesAhead&) = delete;
  MemberFilesAhead& operator=(const MemberFilesAhead&) = delete;

  // False when there is no thread to be had: nothing is written ahead.
  bool running() const { return m_thread.joinable(); }
  // The next member, recorded to its end, which stays where it is until this ends; names: the
  // names recorded so far. On the recording's thread.
  void add(const Member& member, const std::vector<std::string_view>& names);
  // No more members come.
  void finish();
  // What writing member n's file ahead gave: 0 when the file holds its text as
  // readRecordedContainer writes it, the errno value of the step that failed (a part of it may
  // be there), none when it was not written ahead. Every member is asked for, in order, once;
  // a file taken is no longer removed.
  std::optional<int> take(std::size_t n);

private:
  static constexpr int kNotWritten = -1;
  void writeAll();

  const std::string m_workDir;
  const uint64_t m_nameSource;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<const Member*> m_waiting;       // added and not yet written
  std::vector<std::string_view> m_newNames;  // recorded since the writer last took them
  std::size_t m_namesGiven = 0;              // of the recording's names
  std::vector<int> m_results;                // by member, from the first being written
  std::size_t m_done = 0;                    // members whose writing ended
  std::size_t m_taken = 0;
  bool m_finished = false;
  bool m_stop = false;
  bool m_over = false;  // the writer ended
};

}  // namespace recorded

using recorded::Binding;
using recorded::Item;
using recorded::Kind;
using recorded::kMaxMembers;
using recorded::Member;
using recorded::memberFilePath;
using recorded::MemberFilesAhead;
using recorded::Names;

// The members of a container, recorded.
struct ContainerRecording {
  ContainerRecording() { names.emplace_back(); }

  // The number of a name from the parser's dictionary: the same for the same address.
  uint32_t name(std::string_view text) {
    if (text.empty()) return 0;
    auto [found, added] = byAddress.try_emplace(text.data(), 0);
    if (added) {
      found->second = static_cast<uint32_t>(names.size());
      names.push_back(texts.emplace_back(text));
    }
    return found->second;
  }

  std::deque<std::string> texts;        // of the names, at fixed addresses
  std::vector<std::string_view> names;  // by number; 0 is ""
  std::unordered_map<const char*, uint32_t> byAddress;
  std::deque<Member> members;  // at fixed addresses: members written ahead are read as more come
  std::string rootName;        // qualified, as the DOM names it
  uint64_t nameSource = xml::newNameSource();
  // What the validation of the envelope found, for the rows after the members'.
  std::vector<xml::ValidationFinding> envelopeFindings;
  std::unique_ptr<MemberFilesAhead> filesAhead;  // with a work folder given to recordContainer

  Names played() const { return {&names, nameSource}; }
};

namespace {

bool addedBindings(const ContainerRecording& recording, Member& member);

std::string memberRootName(const ContainerRecording& recording, const Member& member) {
  const Item& root = member.items.front();
  std::string name(recording.names[root.first]);
  if (!name.empty()) name += ':';
  name.append(recording.names[root.second]);
  return name;
}

// Records the members of a container as the stream goes by: the elements under the root that
// are named "ContainerDoc", their children named "DocBody", and the one child node of such a
// "DocBody" when that is an element. Declines what the members' work files cannot hold as the
// unpacking writes them.
class ContainerRecorder final : public xml::StreamHandler {
public:
  // With schemas, the envelope is validated against its root's schema as it goes by.
  ContainerRecorder(ContainerRecording& recording, const xml::SchemaFolder* schemas)
      : m_recording(recording), m_schemas(schemas) {}

  bool declined() const { return m_declined; }

  // The envelope's validation ended; its findings are in the recording.
  void finishEnvelope() {
    if (!m_envelope) return;
    std::vector<xml::ValidationFinding> last;
    (void)m_envelope->finish(last);
    keepEnvelopeFindings(std::move(last));
    m_envelope.reset();
  }

  bool wantsAttributes() const override { return true; }

  bool startElement(const xml::StreamElement& element) override {
    ++m_depth;
    if (!element.stableNames) m_declined = true;
    if (m_inMember) {
      record(element);
      // The members' content is theirs to validate: the envelope's validator sees their roots.
      if (m_envelope && m_depth == kBodyDepth + 1)
        keepEnvelopeFindings(m_envelope->startElement(element));
      return !m_declined;
    }
    if (m_depth == 1 && m_schemas) {
      std::string rootName(element.localName);
      if (!element.prefix.empty()) rootName.insert(0, std::string(element.prefix) + ":");
      if (const xml::CompiledSchema* schema = m_schemas->schema(rootName))
        m_envelope = std::make_unique<xml::EventValidator>(*schema);
    }
    if (m_envelope) keepEnvelopeFindings(m_envelope->startElement(element));
    if (m_depth <= kBodyDepth) {
      Outer outer;
      const Role parent = m_depth == 1 ? Role::None : m_outer.back().role;
      const bool plainName = element.prefix.empty();
      if (m_depth == 1) {
        outer.role = Role::Root;
        m_recording.rootName = std::string(element.localName);
        if (!plainName) m_recording.rootName.insert(0, std::string(element.prefix) + ":");
      } else if (parent == Role::Root && plainName && element.localName == kContainerDoc) {
        outer.role = Role::Doc;
      } else if (parent == Role::Doc && plainName && element.localName == kDocBody) {
        outer.role = Role::Body;
      }
      for (const xml::NamespaceDeclaration& d : *element.declarations)
        outer.declarations.emplace_back(m_recording.name(d.prefix), m_recording.name(d.uri));
      m_outer.push_back(std::move(outer));
    } else if (m_depth == kBodyDepth + 1 && m_outer.back().role == Role::Body) {
      if (noteBodyChild(true)) {
        startMember();
        record(element);
      }
    }
    return !m_declined;
  }

  void endElement() override {
    if (m_envelope && m_depth <= kBodyDepth + 1) keepEnvelopeFindings(m_envelope->endElement());
    if (m_inMember) {
      Member& member = m_recording.members.back();
      member.add(Kind::End);
      if (m_depth == kBodyDepth + 1) {
        m_inMember = false;
        member.items.shrink_to_fit();
        member.texts.shrink_to_fit();
      }
    } else if (m_depth <= kBodyDepth) {
      const Outer& outer = m_outer.back();
      if (outer.role == Role::Body && outer.memberStarted) memberRecorded();
      // A "DocBody" whose one child node is not an element has a member that is no document.
      if (outer.role == Role::Body && outer.children == 1 && !outer.memberStarted)
        m_declined = true;
      if (m_recording.members.size() > kMaxMembers) m_declined = true;
      m_outer.pop_back();
    }
    --m_depth;
  }

  void blankText(std::string_view text) override {
    if (m_inMember)
      m_recording.members.back().add(Kind::Blank, 0, 0, text);
    else if (m_envelope && m_depth <= kBodyDepth)
      keepEnvelopeFindings(m_envelope->text(xml::NodeType::Text, text));
  }

  void childNode(xml::NodeType type, std::string_view value) override {
    if (m_envelope && m_depth <= kBodyDepth) keepEnvelopeFindings(m_envelope->text(type, value));
    if (m_inMember) {
      Kind kind = Kind::Text;
      if (type == xml::NodeType::CData) kind = Kind::CData;
      if (type == xml::NodeType::Comment) kind = Kind::Comment;
      m_recording.members.back().add(kind, 0, 0, value);
    } else if (m_depth == kBodyDepth && m_outer.back().role == Role::Body) {
      (void)noteBodyChild(false);
    }
  }

  void processingInstruction(std::string_view target, std::string_view data,
                             bool hasData) override {
    if (m_inMember) {
      Member& member = m_recording.members.back();
      member.add(Kind::Instruction, 0, 0, target);
      member.add(hasData ? Kind::InstructionData : Kind::InstructionNoData, 0, 0, data);
    } else if (m_depth == kBodyDepth && m_outer.back().role == Role::Body) {
      (void)noteBodyChild(false);
    }
  }

private:
  static constexpr std::size_t kBodyDepth = 3;  // root, "ContainerDoc", "DocBody"
  enum class Role { None, Root, Doc, Body };
  struct Outer {
    Role role = Role::None;
    std::vector<Binding> declarations;
    int children = 0;  // of a "DocBody"
    bool memberStarted = false;
  };

  // A child node of a "DocBody": true when it is the first and an element, whose recording
  // begins. A second child undoes the recording of the first: that "DocBody" holds no member.
  bool noteBodyChild(bool element) {
    Outer& body = m_outer.back();
    ++body.children;
    if (body.children == 1) {
      body.memberStarted = element;
      return element;
    }
    if (body.children == 2 && body.memberStarted) {
      m_recording.members.pop_back();
      body.memberStarted = false;
    }
    return false;
  }

  // The member of a "DocBody" that ends, complete: its declarations from above settled, and its
  // work file written ahead where that is done.
  void memberRecorded() {
    Member& member = m_recording.members.back();
    if (!addedBindings(m_recording, member)) {
      m_declined = true;
      return;
    }
    if (m_recording.filesAhead) m_recording.filesAhead->add(member, m_recording.names);
  }

  void startMember() {
    Member member;
    for (auto outer = m_outer.rbegin(); outer != m_outer.rend(); ++outer)
      for (const Binding& binding : outer->declarations)
        if (std::none_of(member.above.begin(), member.above.end(),
                         [&](const Binding& b) { return b.first == binding.first; }))
          member.above.push_back(binding);
    m_recording.members.push_back(std::move(member));
    m_inMember = true;
  }

  void record(const xml::StreamElement& element) {
    ContainerRecording& r = m_recording;
    // A name in the "xml" namespace's own prefix is left to the tree.
    if (element.prefix == "xml" || !element.attributes) m_declined = true;
    Member& member = r.members.back();
    member.add(Kind::Start, r.name(element.prefix), r.name(element.localName));
    for (const xml::NamespaceDeclaration& d : *element.declarations) {
      if (!xml::ElementWriter::writesAsIs(d.uri) || d.prefix == "xml") m_declined = true;
      member.add(Kind::Declaration, r.name(d.prefix), r.name(d.uri));
    }
    if (element.attributes)
      for (const xml::StreamAttribute& a : *element.attributes)
        member.add(Kind::Attribute, r.name(a.prefix), r.name(a.localName), a.value);
  }

  void keepEnvelopeFindings(std::vector<xml::ValidationFinding> found) {
    for (xml::ValidationFinding& finding : found)
      m_recording.envelopeFindings.push_back(std::move(finding));
  }

  ContainerRecording& m_recording;
  const xml::SchemaFolder* m_schemas;
  std::unique_ptr<xml::EventValidator> m_envelope;
  std::vector<Outer> m_outer;
  std::size_t m_depth = 0;
  bool m_inMember = false;
  bool m_declined = false;
};

// The index past a start tag's declarations and attributes.
std::size_t endOfStartTag(const std::vector<Item>& items, std::size_t start) {
  std::size_t i = start + 1;
  while (i < items.size() &&
         (items[i].kind == Kind::Declaration || items[i].kind == Kind::Attribute))
    ++i;
  return i;
}

// The declarations a member's root carries in its own text beyond those it has: the namespace
// of each name of the member (elements, then their attributes, in document order) that is
// declared above the member and not within it, in the order of first use, as the DOM's xml()
// declares them on a member cut out of its container. False for a name whose prefix is declared
// nowhere.
bool addedBindings(const ContainerRecording& recording, Member& member) {
  const std::vector<Item>& items = member.items;
  std::vector<uint32_t> declared;   // prefixes declared within the member on the open path
  std::vector<std::size_t> frames;  // where each open element's declarations begin
  auto inScope = [&](uint32_t prefix) {
    return std::find(declared.begin(), declared.end(), prefix) != declared.end() ||
           std::any_of(member.added.begin(), member.added.end(),
                       [&](const Binding& b) { return b.first == prefix; });
  };
  auto above = [&](uint32_t prefix) -> const Binding* {
    for (const Binding& b : member.above)
      if (b.first == prefix) return &b;
    return nullptr;
  };
  for (std::size_t i = 0; i < items.size();) {
    const Item& item = items[i];
    if (item.kind == Kind::End) {
      declared.resize(frames.back());
      frames.pop_back();
      ++i;
      continue;
    }
    if (item.kind != Kind::Start) {
      ++i;
      continue;
    }
    frames.push_back(declared.size());
    const std::size_t tagEnd = endOfStartTag(items, i);
    for (std::size_t j = i + 1; j < tagEnd; ++j)
      if (items[j].kind == Kind::Declaration) declared.push_back(items[j].first);
    // The element's own namespace: a default one only when it is not empty.
    if (!inScope(item.first)) {
      const Binding* binding = above(item.first);
      if (item.first != 0 && !binding) return false;
      if (binding && !recording.names[binding->second].empty()) member.added.push_back(*binding);
    }
    for (std::size_t j = i + 1; j < tagEnd; ++j) {
      const Item& attribute = items[j];
      if (attribute.kind != Kind::Attribute || attribute.first == 0 ||
          recording.names[attribute.first] == "xml" || inScope(attribute.first))
        continue;
      const Binding* binding = above(attribute.first);
      if (!binding) return false;
      member.added.push_back(*binding);
    }
    i = tagEnd;
  }
  return frames.empty();
}

// A start tag's declarations and attributes, as views, with the added ones for a root.
void startTagParts(const Names& names, const Member& member, std::size_t start, std::size_t tagEnd,
                   bool root, std::vector<xml::NamespaceDeclaration>& declarations,
                   std::vector<xml::StreamAttribute>* attributes) {
  declarations.clear();
  if (attributes) attributes->clear();
  for (std::size_t j = start + 1; j < tagEnd; ++j) {
    const Item& item = member.items[j];
    if (item.kind == Kind::Declaration)
      declarations.push_back({names[item.first], names[item.second]});
    else if (attributes)
      attributes->push_back({names[item.first], names[item.second], member.text(item)});
  }
  if (root)
    for (const Binding& b : member.added) declarations.push_back({names[b.first], names[b.second]});
}

// xml:space of a start tag's own attributes: true for "preserve", false for another value, the
// inherited setting without one.
bool preservesSpace(const Names& names, const Member& member, std::size_t start, std::size_t tagEnd,
                    bool inherited) {
  for (std::size_t j = start + 1; j < tagEnd; ++j) {
    const Item& item = member.items[j];
    if (item.kind == Kind::Attribute && names[item.first] == "xml" && names[item.second] == "space")
      return member.text(item) == "preserve";
  }
  return inherited;
}

// How a member's recording is played.
enum class Play {
  AsWritten,  // every node as recorded, start tags with their attributes: for its text
  AsRead,     // as the stream reader delivers the events of its work file
};

// Plays a member's recording to the handler. As read, neighbouring texts (and CDATA sections)
// of the text are merged, and white-space-only texts dropped unless xml:space="preserve" is in
// force within the member. False when the handler stopped it.
bool playMember(const Names& names, const Member& member, xml::StreamHandler& handler, Play play) {
  const std::vector<Item>& items = member.items;
  const bool asRead = play == Play::AsRead;
  std::vector<bool> preserve;
  std::vector<xml::NamespaceDeclaration> declarations;
  std::vector<xml::StreamAttribute> attributes;
  xml::NodeType pendingType = xml::NodeType::None;
  std::string_view pendingView;
  std::string pendingJoined;
  bool joined = false;
  auto flush = [&] {
    if (pendingType == xml::NodeType::None) return;
    const std::string_view text = joined ? std::string_view(pendingJoined) : pendingView;
    const bool keep = pendingType != xml::NodeType::Text ||
                      (!preserve.empty() && preserve.back()) || !xml::detail::isBlankText(text);
    if (keep)
      handler.childNode(pendingType, text);
    else
      handler.blankText(text);
    pendingType = xml::NodeType::None;
    joined = false;
  };
  auto text = [&](xml::NodeType type, std::string_view value) {
    if (!asRead) {
      handler.childNode(type, value);
      return;
    }
    if (pendingType != type) {
      flush();
      pendingType = type;
      pendingView = value;
      return;
    }
    if (!joined) {
      pendingJoined.assign(pendingView);
      joined = true;
    }
    pendingJoined.append(value);
  };
  for (std::size_t i = 0; i < items.size();) {
    const Item& item = items[i];
    if (item.kind != Kind::Text && item.kind != Kind::CData && item.kind != Kind::Blank) flush();
    switch (item.kind) {
      case Kind::Start: {
        const std::size_t tagEnd = endOfStartTag(items, i);
        // As read, start tags carry their attributes only for a handler that wants them.
        const bool withAttributes = !asRead || handler.wantsAttributes();
        startTagParts(names, member, i, tagEnd, i == 0, declarations,
                      withAttributes ? &attributes : nullptr);
        preserve.push_back(
            preservesSpace(names, member, i, tagEnd, !preserve.empty() && preserve.back()));
        xml::StreamElement element{names[item.first], names[item.second], &declarations, true,
                                   names.source};
        if (withAttributes) element.attributes = &attributes;
        if (!handler.startElement(element)) return false;
        i = tagEnd;
        continue;
      }
      case Kind::End:
        handler.endElement();
        preserve.pop_back();
        break;
      case Kind::Text:
        text(xml::NodeType::Text, member.text(item));
        break;
      case Kind::CData:
        text(xml::NodeType::CData, member.text(item));
        break;
      case Kind::Blank:
        // As the member's work file holds it: without the blanks, which leave neighbouring
        // texts joined; alone (an element's value of blanks) the validator sees them.
        if (asRead && pendingType == xml::NodeType::None) handler.blankText(member.text(item));
        break;
      case Kind::Comment:
        handler.childNode(xml::NodeType::Comment, member.text(item));
        break;
      case Kind::Instruction:
        handler.processingInstruction(member.text(item), member.text(items[i + 1]),
                                      items[i + 1].kind == Kind::InstructionData);
        ++i;
        break;
      default:
        break;
    }
    ++i;
  }
  return true;
}

// The text of a member's work file, as the unpacking writes it.
void writeMemberText(const Names& names, const Member& member, std::string& bytes) {
  bytes.assign(kMemberDeclaration);
  xml::ElementWriter writer(bytes);
  (void)playMember(names, member, writer, Play::AsWritten);
}

// The members validated ahead, in order, on a thread of their own, while the documents before
// them are read: each member's findings are ready by the time its document is read, and the
// validator's work is off the reading's thread. At most kAhead members are validated ahead.
class MembersValidatedAhead {
public:
  MembersValidatedAhead(const ContainerRecording& recording, const xml::SchemaFolder& schemas)
      : m_recording(recording), m_schemas(schemas) {
    try {
      m_thread = std::thread([this] { validateAll(); });
    } catch (const std::system_error&) {  // no thread to be had: each reading validates itself
      m_done = recording.members.size();
      m_absent = true;
    }
  }
  ~MembersValidatedAhead() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
  }
  MembersValidatedAhead(const MembersValidatedAhead&) = delete;
  MembersValidatedAhead& operator=(const MembersValidatedAhead&) = delete;

  // Member n's findings, once they are made; none for a member that was not validated ahead.
  // Every member is asked for, in order, once.
  std::optional<xml::FindingsTape> take(std::size_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done > n; });
    m_taken = n + 1;
    m_changed.notify_all();
    if (m_absent || m_tapes.empty()) return std::nullopt;
    std::optional<xml::FindingsTape> tape = std::move(m_tapes.front());
    m_tapes.pop_front();
    return tape;
  }

private:
  static constexpr std::size_t kAhead = 64;

  void validateAll() {
    for (std::size_t n = 0; n < m_recording.members.size(); ++n) {
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || n < m_taken + kAhead; });
        if (m_stop) return;
      }
      std::optional<xml::FindingsTape> tape;
      try {
        tape = validate(m_recording.members[n]);
      } catch (...) {  // out of memory: this member and the rest validate themselves
        std::lock_guard lock(m_mutex);
        m_absent = true;
        m_done = m_recording.members.size();
        m_changed.notify_all();
        return;
      }
      std::lock_guard lock(m_mutex);
      m_tapes.push_back(std::move(tape));
      m_done = n + 1;
      m_changed.notify_all();
    }
  }

  std::optional<xml::FindingsTape> validate(const Member& member) const {
    const xml::CompiledSchema* schema = m_schemas.schema(memberRootName(m_recording, member));
    if (!schema) return std::nullopt;
    return xml::FindingsTape::record(*schema, [&](xml::StreamHandler& handler) {
      return playMember(m_recording.played(), member, handler, Play::AsRead);
    });
  }

  const ContainerRecording& m_recording;
  const xml::SchemaFolder& m_schemas;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::optional<xml::FindingsTape>> m_tapes;  // made and not yet taken, in order
  std::size_t m_done = 0;                                // members validated
  std::size_t m_taken = 0;                               // members whose findings were taken
  bool m_stop = false;
  bool m_absent = false;
};

}  // namespace

recorded::MemberFilesAhead::MemberFilesAhead(std::string workDir, uint64_t nameSource)
    : m_workDir(std::move(workDir)), m_nameSource(nameSource) {
  try {
    m_thread = std::thread([this] { writeAll(); });
  } catch (const std::system_error&) {  // the members are written as they are read
  }
}

recorded::MemberFilesAhead::~MemberFilesAhead() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  for (std::size_t n = m_taken; n < m_results.size(); ++n)
    if (m_results[n] != kNotWritten) (void)::unlink(memberFilePath(m_workDir, n).c_str());
}

void recorded::MemberFilesAhead::add(const Member& member,
                                     const std::vector<std::string_view>& names) {
  std::lock_guard lock(m_mutex);
  m_newNames.insert(m_newNames.end(), names.begin() + static_cast<std::ptrdiff_t>(m_namesGiven),
                    names.end());
  m_namesGiven = names.size();
  m_waiting.push_back(&member);
  m_changed.notify_all();
}

void recorded::MemberFilesAhead::finish() {
  std::lock_guard lock(m_mutex);
  m_finished = true;
  m_changed.notify_all();
}

std::optional<int> recorded::MemberFilesAhead::take(std::size_t n) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_done > n || m_over; });
  m_taken = n + 1;
  if (n < m_done && m_results[n] != kNotWritten) return m_results[n];
  return std::nullopt;
}

void recorded::MemberFilesAhead::writeAll() {
  std::vector<std::string_view> names;
  std::string bytes;
  try {
    for (std::size_t n = 0;; ++n) {
      const Member* member = nullptr;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_finished || !m_waiting.empty(); });
        if (m_stop || m_waiting.empty()) break;
        member = m_waiting.front();
        m_waiting.pop_front();
        names.insert(names.end(), m_newNames.begin(), m_newNames.end());
        m_newNames.clear();
        m_results.push_back(kNotWritten);
      }
      int result = kNotWritten;
      if (n > 0) {
        writeMemberText(Names{&names, m_nameSource}, *member, bytes);
        result = fs::writeWholeFile(memberFilePath(m_workDir, n), bytes);
      }
      std::lock_guard lock(m_mutex);
      m_results[n] = result;
      m_done = n + 1;
      m_changed.notify_all();
    }
  } catch (...) {  // out of memory: the members left are written as they are read
  }
  std::lock_guard lock(m_mutex);
  m_over = true;
  m_changed.notify_all();
}

std::shared_ptr<ContainerRecording> recordContainer(std::string_view content,
                                                    const std::string& file,
                                                    const xml::SchemaFolder* envelopeSchemas,
                                                    const std::string* workDir) {
  auto recording = std::make_shared<ContainerRecording>();
  if (workDir) {
    auto files = std::make_unique<MemberFilesAhead>(*workDir, recording->nameSource);
    if (files->running()) recording->filesAhead = std::move(files);
  }
  ContainerRecorder recorder(*recording, envelopeSchemas);
  const bool read = xml::streamContent(content, file, recorder) == xml::StreamResult::Read;
  if (recording->filesAhead) recording->filesAhead->finish();
  if (!read || recorder.declined() || recording->members.empty()) return nullptr;
  recorder.finishEnvelope();
  return recording;
}

const std::string& recordedRootName(const ContainerRecording& recording) {
  return recording.rootName;
}

bool readRecordedContainer(clsXMLViewer& engine, ContainerRecording& recording,
                           const std::string& workDir, FileList& written) {
  // As the unpacking does: each member's schema read, then its work file written. The first
  // file goes through the saver; when it holds the text written here, the others are written
  // here directly, and a file holding that text is read from the recording.
  // With the exact check, the members' validation starts at once, beside the writing.
  std::optional<MembersValidatedAhead> ahead;
  if (engine.exactCheck()) ahead.emplace(recording, engine.validationSchemas());
  FileList files;
  std::vector<bool> fromRecording;
  bool writeDirectly = false;
  std::string bytes;  // the declaration, then the member's text
  for (std::size_t n = 0; n < recording.members.size(); ++n) {
    const Member& member = recording.members[n];
    engine.ReadXSD(engine.ctnXSDTree, memberRootName(recording, member), true);
    // Written ahead as it was recorded, or not (yet).
    const std::optional<int> writtenAhead =
        recording.filesAhead ? recording.filesAhead->take(n) : std::nullopt;
    bool made = false;
    auto text = [&]() -> const std::string& {
      if (!made) {
        writeMemberText(recording.played(), member, bytes);
        made = true;
      }
      return bytes;
    };
    const std::string name = memberFileName(kDocBody, n + 1);
    const std::string path = memberFilePath(workDir, n);
    bool asRecorded = false;
    // The work folder is the engine's own, emptied before the check: a file there needs no
    // atomic replacement.
    if (writeDirectly) {
      asRecorded = (writtenAhead ? *writtenAhead : fs::writeWholeFile(path, text())) == 0;
      if (!asRecorded) (void)::unlink(path.c_str());  // no part of it is left for the reading
    } else if (writtenAhead) {
      (void)::unlink(path.c_str());  // written before the saver was tried: the saver writes it
    }
    if (!asRecorded) {
      // A member whose file could not be written is listed all the same: reading it reports it.
      (void)SaveXMLFragment(std::string_view(text()).substr(kMemberDeclaration.size()), workDir,
                            name, false);
      std::string onDisk;
      asRecorded = fs::readFileBytes(path, onDisk) == 0 && onDisk == text();
      writeDirectly = writeDirectly || (asRecorded && !xmlUtilsSrvFailed());
    }
    files.push_back(path);
    written.push_back(path);
    fromRecording.push_back(asRecorded);
  }
  recording.filesAhead.reset();  // every file is taken: its thread ends

  engine.EraseXMLTree();
  bool allRead = true;
  for (std::size_t n = 0; n < files.size(); ++n) {
    Member& member = recording.members[n];
    const std::optional<xml::FindingsTape> tape = ahead ? ahead->take(n) : std::nullopt;
    bool read;
    if (!fromRecording[n]) {
      read = engine.ReadXML(files[n]);
    } else {
      const xml::FindingsTape::Play play = [&](xml::StreamHandler& h) {
        return playMember(recording.played(), member, h, Play::AsRead);
      };
      xml::PrevalidatedFindings findings;
      read = tape ? engine.readXmlPlayed(
                        files[n],
                        [&](xml::StreamHandler& h) { return tape->replay(play, h, findings); },
                        &findings)
                  : engine.readXmlPlayed(files[n], play);
    }
    if (!read) allRead = false;
    member = Member();  // its document is in the tree now
  }
  engine.recordEnvelopeFindings(recording.rootName, recording.envelopeFindings);
  return keepWhatWasRead(engine, allRead);
}

}  // namespace ostrel::driver_detail
