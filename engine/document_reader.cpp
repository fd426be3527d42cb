// The document reader: one document file becomes a branch of the document tree, each element
// mapped onto its schema node and checked bottom-up.

#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"
#include "engine/param_keys.h"
#include "engine/restriction_list.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/event_validator.h"
#include "platform/xml/read_ahead.h"
#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"
#include "platform/xml/validated_reading.h"
#include "services/paths.h"

#include <array>
#include <optional>
#include <vector>

namespace ostrel {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string clsXMLViewer::GetNodeCaption(const clsTreeNode& node, bool bracketed) const {
  std::string_view documentation;
  if (const Value* value = node.param(keys::Documentation))
    if (const auto* text = std::get_if<std::string>(value)) documentation = *text;
  if (!documentation.empty() && documentation.back() == '.') {
    documentation.remove_suffix(1);
    documentation = trimBlanks(documentation);
  }
  if (documentation.empty()) return bracketed ? "<" + node.sItem + ">" : node.sItem;
  if (bracketed) return "<" + std::string(documentation) + ">";
  return std::string(trimBlanks(node.sItem + "\r\n" + std::string(documentation)));
}

void clsXMLViewer::schemaKeyInto(const xml::StreamElement& element, std::string& key) const {
  key.clear();
  if (!element.prefix.empty()) {
    if (element.prefix != sDocPrefix) key.append(element.prefix).append(1, ':');
    key.append(element.localName);
    return;
  }
  const std::string_view ns = element.declaredNamespace({});
  if (!ns.empty() && ns != sDocNamespace)
    if (const std::string* registered = collPrefixByNamespace.find(ns))
      key.append(*registered).append(1, ':');
  key.append(element.localName);
}

clsTreeNode* clsXMLViewer::findSchemaNode(const xml::StreamElement& element,
                                          const clsTreeNode* schemaParent, std::string& key) const {
  key.clear();
  if (!schemaParent) return nullptr;
  schemaKeyInto(element, key);
  if (key.empty()) return nullptr;
  const NodePtr* child = schemaParent->Children.find(key);
  if (!child || !*child || (*child)->sItem.empty()) return nullptr;
  return child->get();
}

const engine_detail::SchemaFacts& clsXMLViewer::schemaFacts(const clsTreeNode& schemaNode) {
  using engine_detail::SchemaFacts;
  std::unique_ptr<SchemaFacts>& facts = m_caches->schemaFacts[&schemaNode];
  if (facts && facts->children.size() == schemaNode.Children.count()) return *facts;
  // Gathered again in place when the node's children changed: lookups elsewhere keep pointing
  // at these facts.
  if (facts)
    *facts = SchemaFacts();
  else
    facts = std::make_unique<SchemaFacts>();
  // "Documentation", then the schema node's restriction values in the order of the restriction
  // list, the values themselves shared (lists keep one storage).
  auto layer = std::make_shared<ParamCollection::Layer>();
  layer->reserve(kRestrictionList.size() + 1);
  const Value* documentation = schemaNode.param(keys::Documentation);
  layer->add(documentation ? *documentation : Value(std::string()), keys::Documentation);
  for (const auto& restriction : kRestrictionList)
    if (const Value* value = schemaNode.param(restriction.key)) layer->add(*value, restriction.key);
  facts->rules = ValueRules::read([&](const KeyRecord* key) { return layer->find(key); });
  facts->layer = std::move(layer);
  facts->children.reserve(schemaNode.Children.count());
  for (const auto& child : schemaNode.Children)
    facts->children.push_back(structureInfo(*child.value));
  return *facts;
}

void clsXMLViewer::stampLookups(const xml::StreamElement& root) {
  engine_detail::LookupStamp stamp{root.stableNames ? root.nameSource : 0, sDocPrefix,
                                   sDocNamespace, collPrefixByNamespace.count(),
                                   m_registersVersion};
  // Names without a source of their own are compared by address within one reading only.
  if (stamp.nameSource == 0 || !(stamp == m_caches->lookupStamp)) ++m_lookupStampNumber;
  m_caches->lookupStamp = std::move(stamp);
}

engine_detail::SchemaChild clsXMLViewer::findSchemaChild(
    const xml::StreamElement& element, const clsTreeNode& schemaParent,
    const engine_detail::SchemaFacts& parentFacts, std::string& key) {
  auto find = [&] {
    engine_detail::SchemaChild found;
    found.node = findSchemaNode(element, &schemaParent, key);
    if (found.node) {
      found.facts = &schemaFacts(*found.node);
      found.exact = key == found.node->sItem;
    }
    return found;
  };
  if (!element.stableNames) return find();
  if (parentFacts.lookupsReading != m_lookupStampNumber) {
    parentFacts.lookupsReading = m_lookupStampNumber;
    parentFacts.lookups.clear();
    parentFacts.nextLookup = 0;
  }
  const char* localName = element.localName.data();
  const char* prefix = element.prefix.data();
  const char* defaultNamespace = element.declaredNamespace({}).data();
  // Children mostly come in schema order: the search starts after the last one found.
  auto& lookups = parentFacts.lookups;
  for (std::size_t n = 0, i = parentFacts.nextLookup; n < lookups.size(); ++n, ++i) {
    if (i == lookups.size()) i = 0;
    const auto& lookup = lookups[i];
    if (lookup.localName == localName && lookup.prefix == prefix &&
        lookup.defaultNamespace == defaultNamespace) {
      parentFacts.nextLookup = i + 1;
      return lookup.child;
    }
  }
  const engine_detail::SchemaChild found = find();
  lookups.push_back({localName, prefix, defaultNamespace, found});
  parentFacts.nextLookup = lookups.size();
  return found;
}

NodePtr clsXMLViewer::makeDocumentNode(clsTreeNode& docParent, const xml::StreamElement& element,
                                       const engine_detail::SchemaFacts* facts) {
  auto params =
      facts ? std::make_shared<ParamCollection>(facts->layer) : std::make_shared<ParamCollection>();
  NodePtr node = clsTreeNode::create();
  node->Init(&docParent, element.qualifiedName(), lNextIndex, std::string(), std::move(params));
  return node;
}

// Builds one document's branch from its events: an element becomes a node when it starts, and
// is checked when it ends, so rows come bottom-up, children before their parent, siblings in
// document order. A read that does not complete can be taken back.
class clsXMLViewer::DocumentBuilder final : public xml::StreamHandler {
  using ChildMatch = engine_detail::ChildMatch;
  using SchemaChild = engine_detail::SchemaChild;
  using SchemaFacts = engine_detail::SchemaFacts;

public:
  // A builder for the document recorded under xmlFile, or with hooks, under the name they give.
  DocumentBuilder(clsXMLViewer& viewer, std::string xmlFile, const DirectReadHooks* hooks = nullptr)
      : m_viewer(viewer), m_xmlFile(std::move(xmlFile)), m_hooks(hooks) {}

  bool admit(std::string_view content) override {
    return !m_hooks || !m_hooks->admits || m_hooks->admits(content);
  }

  // The validator needs the attributes.
  bool wantsAttributes() const override { return m_viewer.exactCheck(); }

  bool startElement(const xml::StreamElement& element) override {
    if (m_depth == 0) return startDocument(element);
    Frame& parent = m_frames[m_depth - 1];
    noteFirstChild(parent, false, {});
    SchemaChild found;
    if (parent.schemaNode)
      found = m_viewer.findSchemaChild(element, *parent.schemaNode, *parent.facts, m_key);
    if (parent.matchChildren)
      parent.children.push_back(
          ChildMatch{found.node != nullptr, found.exact ? found.node : nullptr});
    NodePtr node = m_viewer.makeDocumentNode(*parent.docNode, element, found.facts);
    push(found.node, found.facts, node.get());
    if (m_validator) validateStart(element);
    return true;
  }

  void childNode(xml::NodeType type, std::string_view value) override {
    Frame& frame = m_frames[m_depth - 1];
    // Text, CDATA sections and comments in first place give the element its "TextValue";
    // the structure check sees every such node as one the schema does not know.
    const bool textual = type == xml::NodeType::Text || type == xml::NodeType::CData ||
                         type == xml::NodeType::Comment;
    noteFirstChild(frame, textual, value);
    if (frame.matchChildren) frame.children.push_back(ChildMatch{});
    if (m_validator) append(frame.findings.own, m_validator->text(type, value));
  }

  // The tree holds no text of blanks alone, but such a text is an element's value for the
  // validator.
  void blankText(std::string_view text) override {
    if (m_validator && m_depth > 0)
      append(m_frames[m_depth - 1].findings.own, m_validator->text(xml::NodeType::Text, text));
  }

  void endElement() override {
    Frame& frame = m_frames[m_depth - 1];
    noteFirstChild(frame, true, {});  // an empty element has the empty text
    // The element's children are complete: the room its child list grew into beyond them is
    // given back (in a large document it adds up to a sizeable part of the tree).
    frame.docNode->Children.shrinkToFit();
    // The validator has its say on the element before the element check.
    if (m_validator) append(frame.findings.own, m_validator->endElement());
    if (m_viewer.bDocSchemaFound)
      m_viewer.checkElement(m_depth == 1, frame.schemaNode, frame.facts, *frame.docNode,
                            frame.children, m_validator ? &frame.findings : nullptr);
    // What the check left of the element's findings (its being out of place) is its parent's.
    if (m_validator && m_depth > 1)
      for (xml::ValidationFinding& finding : frame.findings.own)
        m_frames[m_depth - 2].findings.misplaced.emplace_back(frame.docNode, std::move(finding));
    --m_depth;
  }

  // Reads the file's events. With the exact check, a large file is validated beside the
  // reading, against the schema its root element names, the one the check would use.
  xml::StreamResult read(const std::string& file) {
    if (xml::ReadAhead* ahead = m_viewer.m_readAhead)
      if (const std::optional<xml::StreamResult> played = ahead->play(file, *this, *m_prevalidated))
        return *played;
    if (!m_viewer.exactCheck()) return xml::streamFile(file, *this);
    return xml::streamFileValidated(file, *this, m_viewer.validationChoice(), *m_prevalidated);
  }

  // The document's findings come from a validation of its events made beforehand.
  void usePrevalidated(xml::PrevalidatedFindings& findings) { m_prevalidated = &findings; }

  // False when onRoot named a file that does not exist (after the message).
  bool fileFound() const { return m_fileFound; }

  // The document's own parameters and rows once its end was read; false when nothing was read.
  bool finish() {
    if (!m_documentNode) return false;
    clsXMLViewer& v = m_viewer;
    if (m_validator) {
      std::vector<xml::ValidationFinding> last;
      (void)m_validator->finish(last);
      for (const xml::ValidationFinding& finding : last)
        v.recordDocumentFinding(*m_documentNode, finding);
      m_validator = nullptr;
      m_ownValidator.reset();
    }
    if (!m_rootSchema) v.recordDocumentRow("Не найдена схема для документа " + m_rootName);
    m_documentNode->addParam(keys::XMLFile, m_xmlFile);
    m_documentNode->addParam(keys::CheckDocResultBool, v.bDocCheckResult);
    if (v.bDocCheckResult && v.bDocSchemaFound) v.recordDocumentRow("Ошибок не обнаружено");
    v.m_checkResult = v.m_checkResult && v.bDocCheckResult;
    v.m_validForAllDocs = v.m_validForAllDocs && v.bDocSchemaFound;
    return true;
  }

  // After a read that did not complete: the tree and the results as they were before it.
  void rollBack() {
    if (!m_started) return;
    clsXMLViewer& v = m_viewer;
    if (m_createdTree) {
      v.EraseXMLTree();
      v.m_results = std::move(m_savedResults);
      v.m_checkResult = m_savedCheckResult;
      v.m_validForAllDocs = m_savedValidForAllDocs;
    } else {
      NodeCollection& documents = v.ctnXMLTree->Children;
      if (documents.count() > m_documentsBefore) {
        documents.item(documents.count())->Terminate();
        documents.remove(documents.count());
      }
      v.m_results.resize(m_resultsBefore);
    }
    m_started = false;
    m_documentNode = nullptr;
  }

private:
  struct Frame {
    clsTreeNode* schemaNode = nullptr;
    const SchemaFacts* facts = nullptr;
    clsTreeNode* docNode = nullptr;
    bool matchChildren = false;  // the structure check will walk these children
    bool sawChild = false;
    std::vector<ChildMatch> children;         // every child node, matched against the schema
    engine_detail::ElementFindings findings;  // of the validator, when the document has one
  };

  bool startDocument(const xml::StreamElement& root) {
    clsXMLViewer& v = m_viewer;
    m_rootName = root.qualifiedName();
    if (m_hooks && m_hooks->recordAs) {
      DirectReadHooks::Record record = m_hooks->recordAs(m_rootName);
      m_xmlFile = std::move(record.file);
      if (!record.made && !IsFileExist(m_xmlFile)) {
        ui::showMessage("Файл не найден: " + m_xmlFile, ui::Icon::Warning);
        m_fileFound = false;
        return false;
      }
    }
    m_started = true;
    m_createdTree = !v.ctnXMLTree;
    if (m_createdTree) {
      m_savedResults = std::move(v.m_results);
      m_savedCheckResult = v.m_checkResult;
      m_savedValidForAllDocs = v.m_validForAllDocs;
      v.ctnXMLTree = clsTreeNode::create();
      v.lNextIndex = 0;
      v.resetCheckResults();
    } else {
      m_documentsBefore = v.ctnXMLTree->Children.count();
      m_resultsBefore = v.m_results.size();
      v.lNextIndex = v.ctnXMLTree->CalculateMaxIndex() + 1;
    }

    v.sDocPrefix = std::string(root.prefix);
    v.sDocNamespace = std::string(root.declaredNamespace(root.prefix));
    v.stampLookups(root);
    m_rootSchema = v.findSchemaNode(root, v.ctnXSDTree.get(), m_key);
    v.bDocCheckResult = true;
    v.bDocSchemaFound = m_rootSchema != nullptr;
    v.lDocErrorCount = 0;
    v.sDocName = m_rootSchema ? v.GetNodeCaption(*m_rootSchema, false) : m_rootName;

    const SchemaFacts* facts = m_rootSchema ? &v.schemaFacts(*m_rootSchema) : nullptr;
    NodePtr node = v.makeDocumentNode(*v.ctnXMLTree, root, facts);
    m_documentNode = node.get();
    push(m_rootSchema, facts, m_documentNode);
    startValidation(root);
    return true;
  }

  // A document whose schema the check found is validated against the same title's schema,
  // when the validator can use it.
  void startValidation(const xml::StreamElement& root) {
    clsXMLViewer& v = m_viewer;
    if (!v.exactCheck() || !m_rootSchema) return;
    if (m_prevalidated->working()) {
      m_validator = m_prevalidated;
    } else {
      const xml::CompiledSchema* schema = v.validationSchemas().schema(m_rootName);
      if (!schema) return;
      m_ownValidator = std::make_unique<xml::EventValidator>(*schema);
      if (!m_ownValidator->working()) {
        m_ownValidator.reset();
        return;
      }
      m_validator = m_ownValidator.get();
    }
    validateStart(root);
  }

  // The start of the element just pushed, validated; where the validator finds the element out
  // of place, it looks neither at its content nor at the rest of its parent's.
  void validateStart(const xml::StreamElement& element) {
    Frame& frame = m_frames[m_depth - 1];
    if (m_depth > 1) {
      const Frame& parent = m_frames[m_depth - 2];
      frame.findings.validated = parent.findings.validated && !parent.findings.contentSkipped;
    }
    append(frame.findings.own, m_validator->startElement(element));
    for (const xml::ValidationFinding& finding : frame.findings.own) {
      using xml::FindingKind;
      if (finding.kind != FindingKind::NotExpected && finding.kind != FindingKind::Content &&
          finding.kind != FindingKind::Root)
        continue;
      frame.findings.validated = false;
      if (m_depth > 1) m_frames[m_depth - 2].findings.contentSkipped = true;
    }
  }

  static void append(std::vector<xml::ValidationFinding>& to,
                     std::vector<xml::ValidationFinding> found) {
    for (xml::ValidationFinding& finding : found) to.push_back(std::move(finding));
  }

  void push(clsTreeNode* schemaNode, const SchemaFacts* facts, clsTreeNode* docNode) {
    // Frames are kept for reuse, with the capacity of their child lists.
    if (m_depth == m_frames.size()) m_frames.emplace_back();
    Frame& frame = m_frames[m_depth++];
    frame.schemaNode = schemaNode;
    frame.facts = facts;
    frame.docNode = docNode;
    frame.matchChildren = m_viewer.bDocSchemaFound && schemaNode && !schemaNode->Children.empty();
    frame.sawChild = false;
    frame.children.clear();
    frame.findings.validated = true;
    frame.findings.own.clear();
    frame.findings.misplaced.clear();
    frame.findings.contentSkipped = false;
    frame.findings.blankRuleValue = false;
  }

  // The element's "TextValue" comes from its first child node: that node's text when it is
  // textual, none otherwise. (The element check's results mostly come as a shared layer.)
  static void noteFirstChild(Frame& frame, bool textual, std::string_view text) {
    if (frame.sawChild) return;
    frame.sawChild = true;
    if (!textual) return;
    ParamCollection& params = *frame.docNode->collParams;
    params.reserve(1);
    params.add(std::string(text), keys::TextValue);
  }

  clsXMLViewer& m_viewer;
  std::string m_xmlFile;
  const DirectReadHooks* m_hooks;
  std::string m_rootName;
  std::string m_key;
  std::vector<Frame> m_frames;
  std::size_t m_depth = 0;
  clsTreeNode* m_rootSchema = nullptr;
  clsTreeNode* m_documentNode = nullptr;
  // While a validated document is read: its own validator, or the findings of the validation
  // beside the reading.
  xml::FindingSource* m_validator = nullptr;
  std::unique_ptr<xml::EventValidator> m_ownValidator;
  xml::PrevalidatedFindings m_ownPrevalidated;
  xml::PrevalidatedFindings* m_prevalidated = &m_ownPrevalidated;
  bool m_fileFound = true;
  bool m_started = false;
  bool m_createdTree = false;
  std::size_t m_documentsBefore = 0;
  std::size_t m_resultsBefore = 0;
  std::vector<CheckResultRow> m_savedResults;
  bool m_savedCheckResult = true;
  bool m_savedValidForAllDocs = true;
};

const xml::SchemaFolder& clsXMLViewer::validationSchemas() {
  if (!m_validationSchemas || m_validationSchemasDir != sSchemesDir) {
    m_validationSchemas = xml::SchemaFolder::of(sSchemesDir);
    m_validationSchemasDir = sSchemesDir;
  }
  return *m_validationSchemas;
}

xml::SchemaChoice clsXMLViewer::validationChoice() {
  if (!m_exactCheck) return {};
  (void)validationSchemas();
  return [folder = m_validationSchemas](const xml::StreamElement& root) {
    return folder->schema(root.qualifiedName());
  };
}

bool clsXMLViewer::ReadXML(const std::string& sXMLFile) { return ReadXML(sXMLFile, nullptr); }

bool clsXMLViewer::ReadXML(const std::string& sXMLFile, std::unique_ptr<xml::Document> loaded) {
  if (!IsFileExist(sXMLFile)) {
    ui::showMessage("Файл не найден: " + sXMLFile, ui::Icon::Warning);
    return false;
  }
  // A file that does not load makes no document node; the callers load every file before
  // they hand it over, so this is not reported again here.
  if (!loaded) {
    DocumentBuilder streamed(*this, sXMLFile);
    const xml::StreamResult result = xml::streamFile(sXMLFile, streamed);
    if (result == xml::StreamResult::Read) return streamed.finish();
    streamed.rollBack();
    if (result != xml::StreamResult::NeedsDocument) return false;
    loaded = std::make_unique<xml::Document>();
    if (!loaded->load(sXMLFile)) return false;
  }
  // The tree's subtrees are freed as they are read, so that a large document does not hold its
  // DOM and its branch in full at the same time.
  DocumentBuilder builder(*this, sXMLFile);
  if (xml::playTree(loaded->documentElement(), builder, true) != xml::StreamResult::Read) {
    builder.rollBack();
    return false;
  }
  return builder.finish();
}

bool clsXMLViewer::readXmlPlayed(const std::string& sXMLFile,
                                 const std::function<bool(xml::StreamHandler&)>& play,
                                 xml::PrevalidatedFindings* prevalidated) {
  DocumentBuilder builder(*this, sXMLFile);
  if (prevalidated) builder.usePrevalidated(*prevalidated);
  if (!play(builder)) {
    builder.rollBack();
    return false;
  }
  return builder.finish();
}

clsXMLViewer::DirectRead clsXMLViewer::readXmlDirect(const std::string& sourceFile,
                                                     const DirectReadHooks& hooks) {
  DocumentBuilder builder(*this, std::string(), &hooks);
  const xml::StreamResult result = builder.read(sourceFile);
  if (!builder.fileFound()) return DirectRead::FileNotFound;
  if (result != xml::StreamResult::Read) {
    builder.rollBack();
    return DirectRead::NeedsDocument;
  }
  builder.finish();
  return DirectRead::Read;
}

}  // namespace ostrel
