// The schema reader: loads a schema file and the files it imports, keeps a mirror tree of each,
// and builds the schema tree of element declarations from the first global element down.
//
// Choices made where the schema form leaves room:
// - An element reference (<xs:element ref="p:Name"/>) stands for the global element declaration
//   "Name" of the file registered under p: the node takes the occurrence data of the reference
//   (where it sits in sequences and choices) and the name, documentation and type of the global
//   declaration; it is named like an element of content with the prefix p, and an anonymous
//   complex type of the global declaration passes p on to its children.
// - A declaration that still has no name (a reference that names no global element, an
//   extension whose base names no registered complex type, a main schema without a global
//   element) adds no node: a nameless node could never be matched by an element and would only
//   be reported as missing.
// - Recursive schemas end: a complex type is expanded at most kMaxTypeRepetition times on the
//   path from the root, so documents that nest a recursive type a few levels deep are read as
//   they are; once a read has made kRecursionNodeBudget nodes, a type already on the path is
//   not expanded again (its element becomes a node without children), which bounds types with
//   several recursive children. The nesting of elements is bounded by kMaxElementDepth. Circular
//   chains of simple-type restrictions end when a simple type comes round again (as if the chain
//   had ended without a built-in type). Circular imports end because a file is registered before
//   its own imports are read.

#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"
#include "engine/shared_schemas.h"

#include "engine/number_reading.h"
#include "engine/param_keys.h"
#include "platform/fs/file_reading.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/messages.h"
#include "services/paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

constexpr int kMaxElementDepth = 256;
constexpr std::ptrdiff_t kMaxTypeRepetition = 8;
constexpr int32_t kRecursionNodeBudget = 100000;

// Points an engine's member at a helper of the reading under way for as long as the scope lasts.
template <typename T>
class UsedDuring {
public:
  UsedDuring(T*& slot, T& helper) : m_slot(slot) { m_slot = &helper; }
  ~UsedDuring() { m_slot = nullptr; }
  UsedDuring(const UsedDuring&) = delete;
  UsedDuring& operator=(const UsedDuring&) = delete;

private:
  T*& m_slot;
};

// Whether an import's schemaLocation names a file inside the schema folder: relative, without
// ".." steps. Schemas come from outside; a location that would leave the folder is treated as a
// file that is not there.
bool staysInSchemaFolder(std::string_view location) {
  // (A NUL, which no attribute of a parsed file holds, would cut the path short.)
  if (location.empty() || location.front() == '/' || location.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (start <= location.size()) {
    std::size_t end = location.find('/', start);
    if (end == std::string_view::npos) end = location.size();
    if (location.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The locations that the xs:import tags of a schema's text name, found without parsing it, so
// that their loads can start while the text is parsed. Where the scan misreads the text (an
// import inside a comment, an entity in a location) it only starts a load that the walk does
// not take.
std::vector<std::string> importLocationsIn(std::string_view text) {
  constexpr std::string_view kTag = "<xs:import";
  constexpr std::string_view kAttribute = "schemaLocation";
  constexpr std::string_view kBlanks = " \t\r\n";
  std::vector<std::string> locations;
  // Each tag is passed over once: the scan goes on after its end.
  for (std::size_t at = text.find(kTag); at != std::string_view::npos; at = text.find(kTag, at)) {
    at += kTag.size();
    std::string_view tag = text.substr(at);
    if (tag.empty() || std::string_view(" \t\r\n/>").find(tag.front()) == std::string_view::npos)
      continue;
    const std::size_t end = tag.find('>');
    if (end == std::string_view::npos) break;  // no tag ends after here
    tag = tag.substr(0, end);
    at += end;
    const std::size_t name = tag.find(kAttribute);
    if (name == std::string_view::npos) continue;
    std::string_view rest = tag.substr(name + kAttribute.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(kBlanks), rest.size()));
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(kBlanks), rest.size()));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) continue;
    const std::size_t close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) continue;
    locations.emplace_back(rest.substr(1, close - 1));
  }
  return locations;
}

// The mirror of a schema element below parent: a node per element with the attributes as
// parameters and its text as "Text"; counter numbers the nodes.
NodePtr buildMirror(const xml::Node& element, clsTreeNode* parent, int32_t& counter) {
  auto params = std::make_shared<ParamCollection>();
  for (const xml::Attribute& attribute : element.attributes())
    params->add(attribute.value, attribute.name);
  NodePtr node = clsTreeNode::create();
  node->Init(parent, element.nodeName(), counter, "", params);
  bool textAdded = false;
  for (const xml::Node& child : element.childNodes()) {
    const xml::NodeType type = child.nodeType();
    if (type == xml::NodeType::Text || type == xml::NodeType::CData) {
      if (!textAdded) params->add(element.text(), keys::xsd::Text);
      textAdded = true;
    } else {
      buildMirror(child, node.get(), counter);
    }
  }
  return node;
}

// The text of a mirror node's parameter (an attribute, or "Text"); "" when absent.
std::string textParam(const clsTreeNode* node, const KeyRecord* key) {
  return node ? node->textParam(key) : std::string();
}

bool hasParam(const clsTreeNode* node, const KeyRecord* key) {
  return node && node->param(key) != nullptr;
}

// The first child of that name whose "name" equals localName exactly.
clsTreeNode* firstChildNamed(const clsTreeNode* parent, std::string_view childName) {
  if (!parent) return nullptr;
  for (const auto& child : parent->Children)
    if (child.value->sItem == childName) return child.value.get();
  return nullptr;
}

// "p:Name" into "p" and "Name"; without ":" the prefix is empty.
void splitReference(const std::string& reference, std::string& prefix, std::string& localName) {
  std::size_t colon = reference.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    localName = reference;
  } else {
    prefix = reference.substr(0, colon);
    localName = reference.substr(colon + 1);
  }
}

std::string documentationOf(clsTreeNode* node) {
  return textParam(node ? node->SelectSingleNode("xs:annotation/xs:documentation") : nullptr,
                   keys::xsd::Text);
}

std::string trimSpaces(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

// ---- register --------------------------------------------------------------------------------

clsTreeNode* clsXMLViewer::findNamedChild(const clsTreeNode* parent, std::string_view childName,
                                          std::string_view localName) const {
  if (!parent) return nullptr;
  // The top-level declarations of a mirror are indexed by kind and name on first use; the
  // first declaration of a kind and name stands, as a scan in document order would find it.
  auto [it, added] = m_caches->declarations.try_emplace(parent);
  if (added) {
    for (const auto& child : parent->Children) {
      std::string key = child.value->sItem + '\n' + textParam(child.value.get(), keys::xsd::Name);
      it->second.emplace(std::move(key), child.value.get());
    }
  }
  std::string key(childName);
  key += '\n';
  key += localName;
  auto found = it->second.find(key);
  return found == it->second.end() ? nullptr : found->second;
}

bool clsXMLViewer::XSDIsRead(const std::string& sXSDTitle) const {
  if (!ctnXSDTree) return false;
  const NodePtr* root = ctnXSDTree->Children.find(sXSDTitle);
  return root && *root && !(*root)->sItem.empty();
}

uint64_t clsXMLViewer::newRegistersVersion() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void clsXMLViewer::RegisterXSD(XSDFileRec rec) {
  m_registersVersion = newRegistersVersion();
  const auto position = static_cast<int32_t>(arrXSDFiles.size());
  std::string prefix = rec.sPrefix;
  std::string ns = rec.sNamespace;
  arrXSDFiles.push_back(std::move(rec));
  collXSDByPrefix.add(position, prefix);
  collPrefixByNamespace.add(prefix, ns);
}

XSDFileRec clsXMLViewer::FindXSDByPrefix(std::string_view prefix) const {
  const int32_t* position = collXSDByPrefix.find(prefix);
  if (!position || *position < 0 || static_cast<std::size_t>(*position) >= arrXSDFiles.size())
    return {};
  return arrXSDFiles[static_cast<std::size_t>(*position)];
}

// A declaration as the schema tree takes it. For an element reference the global declaration
// gives name, documentation and type, and the reference itself keeps its place for the
// occurrence data.
struct engine_detail::Declaration {
  clsTreeNode* source = nullptr;  // the global declaration of a reference; else the declaration
  std::string name;               // with its prefix when that is not the main schema's own
  std::string documentation;  // of the declaration, else of its source, else of its complex type
  // The type the declaration names; for one without a type name, the prefix its anonymous
  // type's content takes (that of the reference, if any) and an empty local name.
  std::string typePrefix;
  std::string typeLocal;
  bool isBase = false;                 // the type is the base of an extension
  clsTreeNode* complexType = nullptr;  // the complex type, if it is one
};

// What the walk of one schema works out once and meets again wherever a type or a declaration
// is used more than once. It holds while the registers and the own prefix stay as they are, for
// one walk from the root declaration.
class engine_detail::SchemaReadingMemo {
public:
  struct Resolved {
    Declaration declaration;
    // The parameters of its node, once made without a message: every node read from the
    // declaration under the prefix begins with the same ones, and shares them.
    std::shared_ptr<const ParamCollection::Layer> params;
  };
  // The declaration as read under the prefix, resolved on first use.
  template <typename Resolve>
  Resolved& declaration(const clsTreeNode* decl, const std::string& prefix, Resolve resolve) {
    auto found = m_declarations.find({decl, prefix});
    if (found == m_declarations.end())
      found = m_declarations.emplace(std::make_pair(decl, prefix), Resolved{resolve(), {}}).first;
    return found->second;
  }

  // What a chain of simple types gives: the facets of its restrictions, in the order they were
  // read, and the built-in type it ends at ("" when it ends at none).
  struct Chain {
    ParamCollection facets;
    std::string builtIn;
  };
  const Chain* chainFrom(const clsTreeNode* simpleType) const {
    auto found = m_chains.find(simpleType);
    return found == m_chains.end() ? nullptr : &found->second;
  }
  void keepChain(const clsTreeNode* simpleType, Chain chain) {
    m_chains.emplace(simpleType, std::move(chain));
  }

private:
  std::map<std::pair<const clsTreeNode*, std::string>, Resolved> m_declarations;
  std::unordered_map<const clsTreeNode*, Chain> m_chains;
};

// ---- reading ---------------------------------------------------------------------------------

// The files a schema imports, loaded ahead each on a thread of its own (and, as each one is
// read, the files it imports in turn, before it is parsed): the reading walks the imports one
// after another and finds each document loaded, or waits for it, instead of loading them one
// by one. Only what the walk would load itself is loaded: locations inside the schema folder.
// Every load has ended when the prefetch goes.
class engine_detail::SchemaPrefetch {
public:
  explicit SchemaPrefetch(std::string schemesDir) : m_schemesDir(std::move(schemesDir)) {}
  ~SchemaPrefetch() {
    // No load starts from now on (a load under way that would start one leaves it): the loads
    // there are now are all there will be.
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closing = true;
    }
    for (const auto& entry : m_loads)
      if (entry.second.valid()) entry.second.wait();
  }
  SchemaPrefetch(const SchemaPrefetch&) = delete;
  SchemaPrefetch& operator=(const SchemaPrefetch&) = delete;

  // Loads the file into the document as Document::load does, and starts loading the files it
  // imports: those its text names before it is parsed, and any others its tree names.
  void loadInto(xml::Document& document, const std::string& location) {
    std::string bytes;
    if (fs::readFileBytes(location, bytes) != 0) {
      (void)document.load(location);  // fails as it would have
      return;
    }
    for (const std::string& schemaLocation : importLocationsIn(bytes))
      if (staysInSchemaFolder(schemaLocation)) start(m_schemesDir + schemaLocation);
    (void)document.loadContent(bytes, location);
    importsOf(document);
  }

  // A file loaded ahead, with the mirror of its document element (none when it has none)
  // and the count of the mirror's nodes.
  struct Loaded {
    std::unique_ptr<xml::Document> document;
    NodePtr mirror;
    int32_t mirrorNodes = 0;
  };

  // The file loaded from the location, once: no document when it was not loaded ahead (or has
  // been taken), and the caller loads it itself.
  Loaded take(const std::string& location) {
    Loading load;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto found = m_loads.find(location);
      if (found == m_loads.end() || !found->second.valid()) return {};
      load = std::move(found->second);
    }
    // The walk has nothing else to do meanwhile. It looks again rather than sleeps, since waking
    // a sleeping thread can take longer than a load has left; a load that takes long (a file
    // that is slow to read) is waited for asleep.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (load.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    return load.get();
  }

private:
  // No longer valid once taken.
  using Loading = std::future<Loaded>;

  // Starts loading the files that the document imports.
  void importsOf(const xml::Document& document) {
    const xml::Node root = document.documentElement();
    if (!root) return;
    for (const xml::Node& import : root.selectNodes("xs:import")) {
      const std::string schemaLocation = import.getAttribute("schemaLocation");
      if (staysInSchemaFolder(schemaLocation)) start(m_schemesDir + schemaLocation);
    }
  }

  // A load that cannot be started (no thread to be had) is left to the walk.
  void start(const std::string& location) noexcept {
    try {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closing || m_loads.count(location) != 0) return;
      Loading load = std::async(std::launch::async, [this, location]() -> Loaded {
        try {
          Loaded loaded;
          loaded.document = std::make_unique<xml::Document>();
          loadInto(*loaded.document, location);
          if (const xml::Node root = loaded.document->documentElement())
            loaded.mirror = buildMirror(root, nullptr, loaded.mirrorNodes);
          return loaded;
        } catch (...) {
          return {};  // the walk loads it itself, and meets the failure there
        }
      });
      m_loads.emplace(location, std::move(load));
    } catch (...) {}
  }

  const std::string m_schemesDir;
  std::mutex m_mutex;
  bool m_closing = false;                  // guarded by m_mutex
  std::map<std::string, Loading> m_loads;  // nodes stay in place as others are added
};

bool clsXMLViewer::ReadXSD(NodePtr ctnInitXSDTree, const std::string& sXSDTitle,
                           bool bUseAutoDscCorrection) {
  std::string path;
  try {
    sSchemesDir = AddBackslash(sSchemesDir);
    path = sSchemesDir + sXSDTitle + ".xsd";
    if (!IsFileExist(path)) return false;
    if (XSDIsRead(sXSDTitle)) return true;
    if (m_sharedSchemas) return m_sharedSchemas->read(*this, sXSDTitle, bUseAutoDscCorrection);

    sXSDFile = path;
    sXSDOwnPrefix.clear();
    if (bUseAutoDscCorrection)
      vDscPrefixes =
          std::vector<std::string>{"ГТД и ТД. Внешний формат", "ESAD", "Внешняя ДТС", "DTSout"};
    else
      vDscPrefixes.reset();

    if (!ctnInitXSDTree) {
      ctnXSDTree = clsTreeNode::create();
      lXSDIndex = 0;
    } else {
      ctnXSDTree = std::move(ctnInitXSDTree);
      lXSDIndex = ctnXSDTree->CalculateMaxIndex() + 1;
    }

    domXSD = std::make_shared<xml::Document>();
    bool importsRead = false;
    {
      engine_detail::SchemaPrefetch prefetch(sSchemesDir);
      // A file that does not parse has no document element: no own prefix.
      prefetch.loadInto(*domXSD, path);
      UsedDuring<engine_detail::SchemaPrefetch> used(m_prefetch, prefetch);
      importsRead = ReadXSDImports(*domXSD);
    }
    if (!importsRead) {
      domXSD.reset();
      return false;
    }

    XSDFileRec own = FindXSDByPrefix(sXSDOwnPrefix);
    clsTreeNode* rootDecl = firstChildNamed(own.ctnXSDDoc.get(), "xs:element");
    m_expandingTypes.clear();
    m_elementDepth = 0;
    m_readFirstIndex = lXSDIndex;
    if (rootDecl) {
      engine_detail::SchemaReadingMemo memo;
      UsedDuring<engine_detail::SchemaReadingMemo> used(m_readingMemo, memo);
      ReadXSDElement(ctnXSDTree.get(), rootDecl, own.sPrefix);
    }
    domXSD.reset();
    return true;
  } catch (const std::bad_alloc&) {
    setCurrentError(7, "Недостаточно памяти");
  } catch (const std::exception& e) {
    setCurrentError(51, e.what());
  } catch (...) {
    setCurrentError(51, "Внутренняя ошибка");
  }
  domXSD.reset();
  m_expandingTypes.clear();
  m_elementDepth = 0;
  AskFileErrorAction("при открытии файла " + path, false);
  return false;
}

bool clsXMLViewer::ReadXSDImports(xml::Document& doc) {
  const bool isMain = domXSD && &doc == domXSD.get();
  bool importMissing = false;
  xml::Node root = doc.documentElement();
  if (!root) return isMain ? false : true;

  const std::vector<xml::Node> imports = root.selectNodes("xs:import");
  for (const xml::Attribute& attribute : root.attributes()) {
    try {
      if (attribute.name.rfind("xmlns:", 0) != 0) continue;
      const std::string prefix = attribute.name.substr(6);
      const std::string& ns = attribute.value;

      const xml::Node* import = nullptr;
      for (const xml::Node& candidate : imports)
        if (candidate.getAttribute("namespace") == ns) {
          import = &candidate;
          break;
        }

      if (import) {
        const std::string schemaLocation = import->getAttribute("schemaLocation");
        const std::string location = sSchemesDir + schemaLocation;
        if (!staysInSchemaFolder(schemaLocation) || !IsFileExist(location)) {
          ui::showMessage("Ошибка! Не найден файл " + location, ui::Icon::Warning);
          importMissing = true;
          continue;
        }
        if (FindXSDByPrefix(prefix).ctnXSDDoc) continue;
        engine_detail::SchemaPrefetch::Loaded loaded;
        if (m_prefetch) loaded = m_prefetch->take(location);
        NodePtr mirror;
        if (loaded.document) {
          mirror = std::move(loaded.mirror);
          if (mirror) lXSDDocIndex = loaded.mirrorNodes;
        } else {
          loaded.document = std::make_unique<xml::Document>();
          // One that does not parse has no document element.
          (void)loaded.document->load(location);
          if (xml::Node importedRoot = loaded.document->documentElement())
            mirror = BuildXSDMirror(importedRoot, nullptr);
        }
        // Registered before its own imports are read, so that a circle of imports ends.
        RegisterXSD(XSDFileRec{std::move(mirror), prefix, ns});
        ReadXSDImports(*loaded.document);
      } else if (isMain && prefix != "xs" && sXSDOwnPrefix.empty()) {
        sXSDOwnPrefix = prefix;
        RegisterXSD(XSDFileRec{BuildXSDMirror(root, nullptr), prefix, ns});
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      // This attribute is passed over.
    }
  }
  if (isMain) return !sXSDOwnPrefix.empty();
  return !importMissing;
}

NodePtr clsXMLViewer::BuildXSDMirror(const xml::Node& element, clsTreeNode* parent) {
  if (!parent) lXSDDocIndex = 0;
  return buildMirror(element, parent, lXSDDocIndex);
}

clsTreeNode* clsXMLViewer::findGlobalElement(const std::string& reference) const {
  std::string prefix;
  std::string localName;
  splitReference(reference, prefix, localName);
  return findNamedChild(FindXSDByPrefix(prefix).ctnXSDDoc.get(), "xs:element", localName);
}

NodePtr clsXMLViewer::ReadXSDElement(clsTreeNode* parent, clsTreeNode* decl,
                                     const std::string& prefix) {
  if (!parent || !decl) return nullptr;
  using Resolved = engine_detail::SchemaReadingMemo::Resolved;
  auto resolve = [&] { return resolveDeclaration(decl, prefix); };
  Resolved unmemoised;
  Resolved& resolved = m_readingMemo ? m_readingMemo->declaration(decl, prefix, resolve)
                                     : (unmemoised = Resolved{resolve(), {}});
  const engine_detail::Declaration& declaration = resolved.declaration;
  // An extension of a base type adds the base's content to the parent; any other declaration
  // makes a node, which needs a name.
  const bool extendsParent = declaration.complexType && declaration.isBase;
  if (!extendsParent && declaration.name.empty()) return nullptr;

  NodePtr node;
  if (extendsParent) {
    node = NodePtr(parent);
  } else {
    std::shared_ptr<ParamCollection> params;
    if (resolved.params) {
      params = std::make_shared<ParamCollection>(resolved.params);
    } else {
      params = std::make_shared<ParamCollection>();
      GetOccursParams(decl, *params);
      bool quiet = true;
      if (!declaration.complexType) quiet = readSimpleType(declaration, *params);
      params->add(true, keys::Required);
      params->add(CorrectDocumentation(declaration.documentation), keys::Documentation);
      // Parameters whose making showed a message are made again, with the message, each time.
      if (m_readingMemo && quiet) {
        auto shared = std::make_shared<ParamCollection::Layer>();
        shared->reserve(params->count());
        for (const auto& entry : *params) shared->add(entry.value, entry.record);
        resolved.params = shared;
        params = std::make_shared<ParamCollection>(std::move(shared));
      }
    }
    // Numbered and attached before its children are read. A second declaration of the same
    // name under one parent is not attached; the first one stands.
    node = clsTreeNode::create();
    node->Init(parent, declaration.name, lXSDIndex, declaration.name, params);
  }
  if (declaration.complexType) readComplexContent(node.get(), declaration);
  return node;
}

engine_detail::Declaration clsXMLViewer::resolveDeclaration(clsTreeNode* decl,
                                                            const std::string& prefix) const {
  engine_detail::Declaration declaration;
  declaration.source = decl;
  std::string namePrefix = prefix;
  std::string anonymousPrefix;
  if (decl->sItem == "xs:element" && textParam(decl, keys::xsd::Name).empty()) {
    const std::string reference = textParam(decl, keys::xsd::Ref);
    if (clsTreeNode* global = reference.empty() ? nullptr : findGlobalElement(reference)) {
      declaration.source = global;
      std::string localName;
      splitReference(reference, namePrefix, localName);
      anonymousPrefix = namePrefix;
    }
  }
  clsTreeNode* source = declaration.source;

  const std::string declaredName = textParam(source, keys::xsd::Name);
  declaration.name = declaredName;
  if (!declaredName.empty() && !namePrefix.empty() && namePrefix != sXSDOwnPrefix)
    declaration.name = namePrefix + ":" + declaredName;

  declaration.documentation = documentationOf(decl);
  if (declaration.documentation.empty() && source != decl)
    declaration.documentation = documentationOf(source);

  ParseTypeRef(source, declaration.typePrefix, declaration.typeLocal, declaration.isBase);
  if (!declaration.typePrefix.empty() || !declaration.typeLocal.empty()) {
    declaration.complexType =
        findNamedChild(FindXSDByPrefix(declaration.typePrefix).ctnXSDDoc.get(), "xs:complexType",
                       declaration.typeLocal);
  } else {
    declaration.complexType = firstChildNamed(source, "xs:complexType");
    declaration.typePrefix = anonymousPrefix;
  }
  if (declaration.complexType && declaration.documentation.empty())
    declaration.documentation = documentationOf(declaration.complexType);
  return declaration;
}

bool clsXMLViewer::readSimpleType(const engine_detail::Declaration& declaration,
                                  ParamCollection& params) {
  // The chain of named simple types to a built-in type, each restriction's facets on the way.
  // A name that no simple type has stands for the declaration itself.
  auto simpleTypeNamed = [&](const std::string& prefix, const std::string& localName) {
    clsTreeNode* simpleType =
        findNamedChild(FindXSDByPrefix(prefix).ctnXSDDoc.get(), "xs:simpleType", localName);
    return simpleType ? simpleType : declaration.source;
  };
  clsTreeNode* first = simpleTypeNamed(declaration.typePrefix, declaration.typeLocal);
  // Exact decisions need the type of every element: an anonymous simple type is read as a named
  // one, and a built-in type named by the declaration itself ends a chain at once.
  std::string directBuiltIn;
  if (m_exactCheck && first == declaration.source) {
    if (clsTreeNode* anonymous = firstChildNamed(declaration.source, "xs:simpleType"))
      first = anonymous;
    else if (declaration.typePrefix == "xs" && !declaration.typeLocal.empty())
      directBuiltIn = "xs:" + declaration.typeLocal;
  }
  if (const auto* chain = m_readingMemo ? m_readingMemo->chainFrom(first) : nullptr) {
    for (const auto& facet : chain->facets) params.add(facet.value, facet.record);
    return SetBuiltInTypeParams(chain->builtIn, params);
  }
  // The facets are gathered apart and then added: the parameters so far are those of the
  // occurrence, which no facet shares.
  engine_detail::SchemaReadingMemo::Chain chain;
  bool standsForDeclaration = first == declaration.source;
  std::unordered_set<const clsTreeNode*> visited;
  std::string base;
  for (clsTreeNode* simpleType = first; directBuiltIn.empty();) {
    if (!visited.insert(simpleType).second) {
      base.clear();  // the chain came round: no built-in type at its end
      break;
    }
    clsTreeNode* restriction = firstChildNamed(simpleType, "xs:restriction");
    ReadRestriction(restriction, chain.facets);
    base = textParam(restriction, keys::xsd::Base);
    if (base.empty() || base.rfind("xs:", 0) == 0) break;
    std::string referencePrefix;
    std::string referenceLocal;
    splitReference(base, referencePrefix, referenceLocal);
    simpleType = simpleTypeNamed(referencePrefix, referenceLocal);
    standsForDeclaration = standsForDeclaration || simpleType == declaration.source;
  }
  chain.builtIn = directBuiltIn.empty() ? std::move(base) : std::move(directBuiltIn);
  for (const auto& facet : chain.facets) params.add(facet.value, facet.record);
  const bool builtIn = SetBuiltInTypeParams(chain.builtIn, params);
  // A chain that reached the declaration itself is that declaration's alone.
  if (m_readingMemo && !standsForDeclaration) m_readingMemo->keepChain(first, std::move(chain));
  return builtIn;
}

void clsXMLViewer::readComplexContent(clsTreeNode* node,
                                      const engine_detail::Declaration& declaration) {
  // A base type's content first, then the type's own declarations; a type already on the path
  // is expanded again only a few times, and only while the read is small.
  clsTreeNode* complexType = declaration.complexType;
  const std::ptrdiff_t onPath =
      std::count(m_expandingTypes.begin(), m_expandingTypes.end(), complexType);
  const bool withinBudget = lXSDIndex - m_readFirstIndex < kRecursionNodeBudget;
  const bool expand = onPath == 0 || (onPath < kMaxTypeRepetition && withinBudget);
  if (!expand || m_elementDepth >= kMaxElementDepth) return;
  m_expandingTypes.push_back(complexType);
  ++m_elementDepth;
  struct Restore {
    clsXMLViewer* self;
    ~Restore() {
      self->m_expandingTypes.pop_back();
      --self->m_elementDepth;
    }
  } restore{this};
  if (clsTreeNode* extension = complexType->SelectSingleNode("xs:complexContent/xs:extension"))
    ReadXSDElement(node, extension, declaration.typePrefix);
  for (clsTreeNode* child : GetXSDContentElements(complexType))
    ReadXSDElement(node, child, declaration.typePrefix);
}

void clsXMLViewer::GetOccursParams(clsTreeNode* decl, ParamCollection& params) {
  clsTreeNode* up = decl->Parent;
  clsTreeNode* innermostSequence = nullptr;
  while (up && up->sItem == "xs:sequence") {
    if (!innermostSequence) innermostSequence = up;
    up = up->Parent;
  }
  if (up && up->sItem == "xs:choice") {
    const bool inSequence = innermostSequence != nullptr;
    params.add(false, keys::Required);
    params.add(true, keys::Choice);
    params.add(inSequence, keys::SequenceElementInChoice);
    if (hasParam(up, keys::xsd::MaxOccurs))
      params.add(textParam(up, keys::xsd::MaxOccurs), keys::ChoiceMaxOccurs);
    bool choiceRequired = true;
    if (!GetRequiredFromOccurs(up, choiceRequired)) choiceRequired = true;
    params.add(choiceRequired, keys::ChoiceRequired);
    const auto choiceCount = static_cast<int32_t>(up->SelectNodes("xs:element").size() +
                                                  up->SelectNodes("xs:sequence").size());
    params.add(choiceCount, keys::ChoiceCount);
    if (inSequence)
      params.add(static_cast<int32_t>(innermostSequence->Children.count()),
                 keys::ChoiceSequenceElementsCount);
  } else {
    bool required = true;
    if (GetRequiredFromOccurs(decl, required)) params.add(required, keys::Required);
  }
  params.add(textParam(decl, keys::xsd::MaxOccurs), keys::MaxOccurs);
}

bool clsXMLViewer::GetRequiredFromOccurs(const clsTreeNode* node, bool& required) {
  const std::string use = textParam(node, keys::xsd::Use);
  if (!use.empty()) {
    required = use == "required";
    return true;
  }
  if (std::optional<double> minOccurs = readNumber(textParam(node, keys::xsd::MinOccurs))) {
    required = *minOccurs > 0;
    return true;
  }
  return false;
}

void clsXMLViewer::ParseTypeRef(const clsTreeNode* node, std::string& prefix,
                                std::string& localName, bool& isBase) {
  std::string reference = textParam(node, keys::xsd::Type);
  isBase = false;
  if (reference.empty()) {
    reference = textParam(node, keys::xsd::Base);
    isBase = !reference.empty();
  }
  splitReference(reference, prefix, localName);
}

std::vector<clsTreeNode*> clsXMLViewer::GetXSDContentElements(clsTreeNode* complexType) {
  std::vector<clsTreeNode*> elements;
  if (!complexType) return elements;
  // Depth first in document order, without recursion on the call stack.
  std::vector<std::pair<clsTreeNode*, std::size_t>> stack{{complexType, 1}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next > node->Children.count()) {
      stack.pop_back();
      continue;
    }
    clsTreeNode* child = node->Children.item(next++).get();
    const std::string& kind = child->sItem;
    if (kind == "xs:element")
      elements.push_back(child);
    else if (kind == "xs:complexContent" || kind == "xs:extension" || kind == "xs:sequence" ||
             kind == "xs:choice")
      stack.emplace_back(child, 1);
  }
  return elements;
}

std::string clsXMLViewer::CorrectDocumentation(const std::string& text) const {
  std::string result = text;
  try {
    if (vDscPrefixes) {
      for (const std::string& head : *vDscPrefixes) {
        std::size_t headBytes = 0;
        if (!head.empty() && text::startsWithIgnoringCase(result, head, headBytes))
          result.erase(0, headBytes);
      }
    }
    result = trimSpaces(result);
    if (!result.empty() && std::string_view(".,;:").find(result.front()) != std::string_view::npos)
      result = trimSpaces(std::string_view(result).substr(1));
    result = text::upperFirst(result);
  } catch (...) {
    // The text stays as far as it was corrected.
  }
  return result;
}

}  // namespace ostrel
