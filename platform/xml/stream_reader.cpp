#include "platform/xml/stream_reader.h"

#include "platform/fs/file_reading.h"
#include "platform/xml/libxml_ptr_p.h"
#include "platform/xml/parser_setup.h"
#include "platform/xml/stream_reader_p.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include <unistd.h>

namespace ostrel::xml {

using detail::ActiveContext;
using detail::DictPtr;
using detail::DocPtr;
using detail::initLibrary;
using detail::isBlankText;
using detail::ParserCtxtPtr;
using detail::silentGenericError;
using detail::tooManyAttributes;

std::string_view StreamElement::declaredNamespace(std::string_view forPrefix) const {
  if (declarations)
    for (const NamespaceDeclaration& d : *declarations)
      if (d.prefix == forPrefix) return d.uri;
  return {};
}

std::string StreamElement::qualifiedName() const {
  std::string name;
  name.reserve(prefix.size() + 1 + localName.size());
  if (!prefix.empty()) name.append(prefix).append(1, ':');
  name.append(localName);
  return name;
}

namespace {

std::string_view view(const xmlChar* s) {
  return s != nullptr ? reinterpret_cast<const char*>(s) : "";
}

// The reading state behind ctxt->_private.
struct StreamState {
  StreamHandler* handler = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  std::vector<bool> preserve;  // xml:space="preserve" in force, per open element
  std::string pending;         // text or CDATA not yet delivered: neighbours merge
  NodeType pendingType = NodeType::None;
  std::vector<NamespaceDeclaration> declarations;
  bool wantsAttributes = false;
  std::vector<StreamAttribute> attributes;
  std::vector<std::string> decodedValues;  // values the tree holds otherwise than the parser
  uint64_t nameSource = 0;
  bool stopped = false;
  bool needsDocument = false;
  bool error = false;
  std::exception_ptr failure;

  void stop() { xmlStopParser(ctxt); }

  // Runs a handler call; an exception stops the parser and is kept for the caller.
  template <class F>
  void call(F&& f) {
    if (failure || stopped) return;
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
      stop();
    }
  }

  void flush() {
    if (pendingType == NodeType::None) return;
    const NodeType type = pendingType;
    pendingType = NodeType::None;
    const bool drop = type == NodeType::Text && !(preserve.empty() ? false : preserve.back()) &&
                      isBlankText(pending);
    if (!drop)
      call([&] { handler->childNode(type, pending); });
    else
      call([&] { handler->blankText(pending); });
    pending.clear();
  }

  void append(NodeType type, const xmlChar* text, int length) {
    if (preserve.empty()) return;  // outside the root element
    if (pendingType != type) flush();
    // The tree parser refuses a text node beyond libxml2's limit; it is the one to say so.
    if (pending.size() + static_cast<std::size_t>(length) > XML_MAX_TEXT_LENGTH) {
      needsDocument = true;
      stop();
      return;
    }
    pendingType = type;
    pending.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  }
};

StreamState& stateOf(void* ctx) {
  return *static_cast<StreamState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// xml:space of the element's attributes: true for "preserve", false for any other value,
// the inherited setting without one.
bool preserveSpace(bool inherited, int count, const xmlChar** attributes) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
    if (a[2] != nullptr && xmlStrEqual(a[2], XML_XML_NAMESPACE) &&
        xmlStrEqual(a[0], BAD_CAST "space"))
      return std::string_view(reinterpret_cast<const char*>(a[3]),
                              static_cast<std::size_t>(a[4] - a[3])) == "preserve";
  }
  return inherited;
}

// The attributes as the tree holds them. Without a document type the parser hands over an
// ampersand of the value (written as a reference) as "&#38;", which the tree turns back into
// the character.
void collectAttributes(StreamState& s, int count, const xmlChar** attributes) {
  s.attributes.clear();
  s.decodedValues.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
    std::string_view value(reinterpret_cast<const char*>(a[3]),
                           static_cast<std::size_t>(a[4] - a[3]));
    if (value.find('&') != std::string_view::npos) {
      std::string& decoded = s.decodedValues[static_cast<std::size_t>(i)];
      decoded.clear();
      constexpr std::string_view kAmpersand = "&#38;";
      for (std::size_t at = 0; at < value.size();) {
        if (value.compare(at, kAmpersand.size(), kAmpersand) == 0) {
          decoded += '&';
          at += kAmpersand.size();
        } else {
          decoded += value[at++];
        }
      }
      value = decoded;
    }
    s.attributes.push_back({view(a[1]), view(a[0]), value});
  }
}

void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                    const xmlChar** attributes) {
  StreamState& s = stateOf(ctx);
  s.flush();
  s.declarations.clear();
  for (int i = 0; i < namespaceCount; ++i)
    s.declarations.push_back({view(namespaces[2 * i]), view(namespaces[2 * i + 1])});
  s.preserve.push_back(
      preserveSpace(!s.preserve.empty() && s.preserve.back(), attributeCount, attributes));
  StreamElement element{view(prefix), view(localname), &s.declarations, true, s.nameSource};
  if (s.wantsAttributes) {
    collectAttributes(s, attributeCount, attributes);
    element.attributes = &s.attributes;
  }
  s.call([&] {
    if (!s.handler->startElement(element)) {
      s.stopped = true;
      s.stop();
    }
  });
}

void onEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  StreamState& s = stateOf(ctx);
  s.flush();
  s.call([&] { s.handler->endElement(); });
  if (!s.preserve.empty()) s.preserve.pop_back();
}

void onCharacters(void* ctx, const xmlChar* text, int length) {
  stateOf(ctx).append(NodeType::Text, text, length);
}

void onCData(void* ctx, const xmlChar* text, int length) {
  stateOf(ctx).append(NodeType::CData, text, length);
}

void onComment(void* ctx, const xmlChar* value) {
  StreamState& s = stateOf(ctx);
  if (s.preserve.empty()) return;
  s.flush();
  s.call([&] { s.handler->childNode(NodeType::Comment, view(value)); });
}

void onProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  StreamState& s = stateOf(ctx);
  if (s.preserve.empty()) return;
  s.flush();
  s.call([&] { s.handler->processingInstruction(view(target), view(data), data != nullptr); });
}

// A document type declaration brings entities, defaults and the rest of DTD processing: such a
// document is read through the tree parser, which handles all of it.
void onDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  StreamState& s = stateOf(ctx);
  s.needsDocument = true;
  s.stop();
}

void onReference(void* ctx, const xmlChar*) {
  StreamState& s = stateOf(ctx);
  s.needsDocument = true;
  s.stop();
}

void onError(void* userData, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  if (ctxt != nullptr && ctxt->_private != nullptr) stateOf(ctxt).error = true;
}

// What the parser reads from: the content already read, when it is small, or else the open
// file again, through a buffer of its own so that the parser's small requests do not each cost
// a system call.
struct Source {
  std::string_view memory;  // what is left of the content in memory
  int fd = -1;              // when the content is read from the file
  std::unique_ptr<char[]> buffer;
  std::size_t start = 0;
  std::size_t end = 0;
  static constexpr std::size_t kBufferSize = 1 << 16;
};

// Content up to this size is parsed from memory; larger content is read from the file again,
// so that it is not held while its tree is built.
constexpr std::size_t kParsedFromMemory = kContentKeptWhileRead;

int readSource(void* context, char* out, int length) {
  auto& source = *static_cast<Source*>(context);
  const auto wanted = static_cast<std::size_t>(std::max(length, 0));
  if (source.fd < 0) {
    const std::size_t n = std::min(source.memory.size(), wanted);
    std::memcpy(out, source.memory.data(), n);
    source.memory.remove_prefix(n);
    return static_cast<int>(n);
  }
  if (source.start == source.end) {
    if (!source.buffer) source.buffer.reset(new char[Source::kBufferSize]);
    ssize_t got;
    do {
      got = ::read(source.fd, source.buffer.get(), Source::kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    source.start = 0;
    source.end = static_cast<std::size_t>(got);
    if (got == 0) return 0;
  }
  const std::size_t n = std::min(source.end - source.start, wanted);
  std::memcpy(out, source.buffer.get() + source.start, n);
  source.start += n;
  return static_cast<int>(n);
}

// The calling thread's name dictionary, kept from one reading to the next: a name has the
// same address in every document the thread reads, and known names are not added again. A
// dictionary grown past a bound (a document of very many distinct names) is replaced; each one
// has a number of its own.
class ThreadNames {
public:
  ThreadNames() { renew(); }

  // The dictionary for the next reading, with a reference for the context; nullptr on failure.
  xmlDictPtr take() {
    if (current() == 0 || xmlDictReference(m_dict.get()) != 0) return nullptr;
    return m_dict.get();
  }
  uint64_t id() const { return m_id; }
  xmlDictPtr dict() const { return m_dict.get(); }
  // The number of the dictionary the next reading takes (renewed first when it has grown past
  // the bound); 0 when there is none.
  uint64_t current() {
    if (m_dict != nullptr && xmlDictSize(m_dict.get()) > kMaxNames) renew();
    return m_dict != nullptr ? m_id : 0;
  }

private:
  static constexpr int kMaxNames = 100'000;
  void renew() {
    m_dict.reset();
    m_dict.reset(xmlDictCreate());
    m_id = newNameSource();
  }
  DictPtr m_dict;
  uint64_t m_id = 0;
};

ThreadNames& threadNames() {
  thread_local ThreadNames names;
  return names;
}

// Gives the context the thread's dictionary in place of its own; the dictionary's number, or
// 0 when the context keeps its own.
uint64_t useThreadNames(xmlParserCtxtPtr ctxt) {
  ThreadNames& names = threadNames();
  xmlDictPtr dict = names.take();
  if (dict == nullptr) return 0;
  if (ctxt->dict != nullptr) xmlDictFree(ctxt->dict);
  ctxt->dict = dict;
  return names.id();
}

// The calling thread's parser contexts, kept with the thread's dictionary from one reading to
// the next (xmlCtxtReadIO resets a context for the next document): a new context makes a
// dictionary, references the thread's and frees both, each under libxml2's one lock of all
// dictionaries, which threads reading many small documents at once then wait for.
class ThreadParsers {
public:
  // A context for a reading, with the number of the dictionary its names come from.
  struct Lent {
    ParserCtxtPtr ctxt;
    uint64_t nameSource = 0;
  };

  Lent take() {
    const uint64_t current = threadNames().current();
    while (!m_spare.empty()) {
      Lent lent = std::move(m_spare.back());
      m_spare.pop_back();
      if (lent.nameSource == current) return lent;
    }
    Lent lent;
    lent.ctxt.reset(xmlNewParserCtxt());
    if (lent.ctxt != nullptr) lent.nameSource = useThreadNames(lent.ctxt.get());
    return lent;
  }

  // The context back once its reading is over, emptied of that reading (a context of its own
  // dictionary goes).
  void giveBack(Lent lent) noexcept {
    if (lent.ctxt == nullptr || lent.nameSource == 0 || m_spare.size() >= kKept) return;
    // The namespaces of elements that a broken-off document left open are not reset with the
    // rest: they would be in force in the next document.
    lent.ctxt->nsNr = 0;
    xmlCtxtReset(lent.ctxt.get());
    lent.ctxt->_private = nullptr;
    try {
      m_spare.push_back(std::move(lent));
    } catch (...) {  // freed instead
    }
  }

private:
  static constexpr std::size_t kKept = 4;  // a reading within a reading takes another
  std::vector<Lent> m_spare;
};

ThreadParsers& threadParsers() {
  thread_local ThreadParsers parsers;
  return parsers;
}

StreamResult parseFrom(Source& source, const std::string& url, StreamHandler& handler) {
  ThreadParsers::Lent lent = threadParsers().take();
  ParserCtxtPtr& ctxt = lent.ctxt;
  if (ctxt == nullptr) return StreamResult::NotRead;
  const uint64_t nameSource = lent.nameSource;
  StreamState state;
  state.handler = &handler;
  state.ctxt = ctxt.get();
  state.nameSource = nameSource;
  state.wantsAttributes = handler.wantsAttributes();
  std::memset(ctxt->sax, 0, sizeof *ctxt->sax);
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  ctxt->sax->startElementNs = onStartElement;
  ctxt->sax->endElementNs = onEndElement;
  ctxt->sax->characters = onCharacters;
  ctxt->sax->ignorableWhitespace = onCharacters;
  ctxt->sax->cdataBlock = onCData;
  ctxt->sax->comment = onComment;
  ctxt->sax->processingInstruction = onProcessingInstruction;
  ctxt->sax->internalSubset = onDocumentType;
  ctxt->sax->externalSubset = onDocumentType;
  ctxt->sax->reference = onReference;
  ctxt->sax->serror = onError;
  ctxt->vctxt.error = silentGenericError;
  ctxt->vctxt.warning = silentGenericError;
  ctxt->_private = &state;
  {
    ActiveContext active(ctxt.get());
    // Names come from the parser's dictionary here: they are only looked at during the calls.
    DocPtr none(xmlCtxtReadIO(ctxt.get(), readSource, nullptr, &source,
                              url.empty() ? nullptr : url.c_str(), nullptr,
                              detail::kUntrustedParseOptions));
  }
  const bool wellFormed = ctxt->wellFormed != 0 && !state.error;
  threadParsers().giveBack(std::move(lent));
  if (state.failure) std::rethrow_exception(state.failure);
  if (state.needsDocument) return StreamResult::NeedsDocument;
  if (state.stopped) return StreamResult::Stopped;
  return wellFormed ? StreamResult::Read : StreamResult::NotRead;
}

}  // namespace

uint64_t newNameSource() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

namespace detail {

// A NUL character makes the content malformed wherever it is (the parser would stop reading at
// one after the root element).
StreamResult admitContent(std::string_view bytes, StreamHandler& handler) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return StreamResult::NeedsDocument;
  if (int32_t line = 0; detail::findNulCharacter(bytes, false, line)) return StreamResult::NotRead;
  if (tooManyAttributes(bytes)) return StreamResult::NeedsDocument;
  if (!handler.admit(bytes)) return StreamResult::Stopped;
  return StreamResult::Read;
}

std::shared_ptr<const void> holdThreadNames(uint64_t nameSource) {
  ThreadNames& names = threadNames();
  if (nameSource == 0 || names.id() != nameSource || names.dict() == nullptr ||
      xmlDictReference(names.dict()) != 0)
    return nullptr;
  return std::shared_ptr<const void>(names.dict(), [](const void* dict) {
    xmlDictFree(static_cast<xmlDictPtr>(const_cast<void*>(dict)));
  });
}

StreamResult openAndAdmit(const std::string& path, StreamHandler& handler, fs::UniqueFd& fd,
                          std::string& kept) {
  initLibrary();
  std::size_t size = 0;
  if (fs::openRegularFile(path, fd, &size) != 0) return StreamResult::NotRead;
  StreamResult result = fs::readToEnd(fd.get(), kept, size) == 0
                            ? detail::admitContent(kept, handler)
                            : StreamResult::NotRead;
  if (result == StreamResult::Read && kept.size() > kParsedFromMemory) {
    std::string().swap(kept);  // frees the content before the tree is built
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) result = StreamResult::NotRead;
  }
  return result;
}

StreamResult parseContent(std::string_view content, const std::string& url,
                          StreamHandler& handler) {
  Source source;
  source.memory = content;
  return parseFrom(source, url, handler);
}

StreamResult parseFile(int fd, const std::string& url, StreamHandler& handler) {
  Source source;
  source.fd = fd;
  return parseFrom(source, url, handler);
}

}  // namespace detail

StreamResult streamFile(const std::string& path, StreamHandler& handler) {
  fs::UniqueFd fd;
  std::string kept;
  const StreamResult result = detail::openAndAdmit(path, handler, fd, kept);
  if (result != StreamResult::Read) return result;
  return kept.empty() ? detail::parseFile(fd.get(), path, handler)
                      : detail::parseContent(kept, path, handler);
}

StreamResult streamContent(std::string_view content, const std::string& url,
                           StreamHandler& handler) {
  initLibrary();
  StreamResult result = detail::admitContent(content, handler);
  if (result != StreamResult::Read) return result;
  return detail::parseContent(content, url, handler);
}

StreamResult playTree(Node element, StreamHandler& handler, bool releaseAsRead) {
  if (element.nodeType() != NodeType::Element) return StreamResult::NotRead;
  struct Frame {
    Node element;
    Node next;
    std::vector<NamespaceDeclaration> declarations;
  };
  std::vector<Frame> stack;
  const bool withAttributes = handler.wantsAttributes();
  std::vector<Attribute> held;  // the ordinary attributes of the start tag, for their views
  std::vector<StreamAttribute> attributes;
  auto start = [&](Node e) {
    stack.push_back(Frame{e, e.firstChild(), e.namespaceDeclarations()});
    StreamElement started{e.prefixView(), e.baseNameView(), &stack.back().declarations};
    if (withAttributes) {
      held = e.attributes();
      attributes.clear();
      for (const Attribute& attribute : held) {
        const std::string_view name = attribute.name;
        if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) continue;
        const std::size_t colon = name.find(':');
        attributes.push_back(
            colon == std::string_view::npos
                ? StreamAttribute{{}, name, attribute.value}
                : StreamAttribute{name.substr(0, colon), name.substr(colon + 1), attribute.value});
      }
      started.attributes = &attributes;
    }
    return handler.startElement(started);
  };
  if (!start(element)) return StreamResult::Stopped;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next) {
      const Node child = frame.next;
      frame.next = child.nextSibling();
      if (child.nodeType() == NodeType::Element) {
        if (!start(child)) return StreamResult::Stopped;
      } else {
        handler.childNode(child.nodeType(), child.nodeValue());
      }
      continue;
    }
    handler.endElement();
    Node done = frame.element;
    stack.pop_back();
    if (releaseAsRead) done.releaseChildren();
  }
  return StreamResult::Read;
}

}  // namespace ostrel::xml
