#pragma once
// The schema and document engine: the schema tree read from XSD files, the document tree read
// from documents, the value and structure checks and the check-results table.
//
// Sections of this class belong to: the schema reader and its restrictions (schema_reader.cpp,
// restrictions.cpp), the document reader (document_reader.cpp), the value checks
// (value_checks.cpp) and the structure checks with the results table (structure_check.cpp).
// The types and caches these keep for themselves are in engine/clsXMLViewer_p.h.

#include "engine/clsTreeNode.h"
#include "engine/collection.h"
#include "engine/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

namespace xml {
class Document;
class Node;
struct StreamElement;
class StreamHandler;
class PrevalidatedFindings;
struct ValidationFinding;
class SchemaFolder;
class CompiledSchema;
class ReadAhead;
}  // namespace xml

class SharedSchemas;
struct ValueRules;

// The engine's internal types (engine/clsXMLViewer_p.h).
namespace engine_detail {
struct Caches;
struct ChildMatch;
struct Declaration;
struct ElementFindings;
struct SchemaChild;
struct SchemaFacts;
struct StructureInfo;
class SchemaPrefetch;
class SchemaReadingMemo;
}  // namespace engine_detail

struct XSDFileRec {
  NodePtr ctnXSDDoc;  // root of the file's mirror tree; null for a file that did not parse
  std::string sPrefix;
  std::string sNamespace;
};

// One row of the check-results table; columns ChkResInd_Index .. ChkResInd_Dsc.
struct CheckResultRow {
  int32_t index = 0;       // lIndex of the document-tree node
  std::string doc;         // caption of the document
  int32_t order = -1;      // order number within the document; -1 for a document-level row
  std::string text;        // short text
  std::string errNode;     // the element in error
  std::string parentNode;  // the element in which the error was found
  std::string dsc;         // the full description
};

class clsXMLViewer {
public:
  clsXMLViewer();
  ~clsXMLViewer();
  clsXMLViewer(const clsXMLViewer&) = delete;
  clsXMLViewer& operator=(const clsXMLViewer&) = delete;

  // ---- shared state -------------------------------------------------------------------------
  std::string sSchemesDir;
  std::string sHTMLTemplatesDir;
  NodePtr ctnXSDTree;  // bare container root of the schema tree (created by the constructor)
  NodePtr ctnXMLTree;  // bare container root of the document tree; null while erased
  // Unique within the process and across processes ("<pid>_<n>"): names the engine's own
  // subfolder of the work folder, so that two engines never share work files.
  const std::string& workDirTag() const { return m_workDirTag; }

  // ---- schema reader and restrictions -------------------------------------------------------
  // Reads the schema of the title (sSchemesDir + title + ".xsd") and the schemas it imports into
  // the schema tree. True when it was read now or had been read before; false (no message) when
  // the file is missing or the schema has no own prefix; false after the file-error prompt when
  // some other step failed.
  bool ReadXSD(NodePtr ctnInitXSDTree, const std::string& sXSDTitle, bool bUseAutoDscCorrection);
  // True when ctnXSDTree has a root under the title's key with a name.
  bool XSDIsRead(const std::string& sXSDTitle) const;
  // The register entry of the prefix; an empty record (no mirror) when it is not registered.
  XSDFileRec FindXSDByPrefix(std::string_view prefix) const;
  // Cuts the known format prefixes (vDscPrefixes), blanks and a leading ".,;:" and makes the first
  // character upper case.
  std::string CorrectDocumentation(const std::string& text) const;
  // Adds the facets of one xs:restriction mirror node (nullptr: nothing); present keys stay.
  void ReadRestriction(clsTreeNode* restriction, ParamCollection& params);
  // Adds "DataType", the built-in type's defaults and "Required"; an unknown name shows
  // "Нераспознан тип: " + name.
  // False when the type is not a built-in one (after the message that says so).
  bool SetBuiltInTypeParams(const std::string& t, ParamCollection& params);

  std::string sXSDFile;
  std::shared_ptr<xml::Document> domXSD;  // the main schema file while it is read
  std::string sXSDOwnPrefix;
  int32_t lXSDIndex = 0;
  std::vector<XSDFileRec> arrXSDFiles;
  KeyedCollection<int32_t> collXSDByPrefix;            // prefix -> position in arrXSDFiles
  KeyedCollection<std::string> collPrefixByNamespace;  // namespace URI -> prefix
  std::optional<std::vector<std::string>> vDscPrefixes;
  int32_t lXSDDocIndex = 0;

  // Has ReadXSD take its schemas from a store shared with other engines (the workers of a
  // batch): the store reads each title once, and this engine takes the store's schema trees
  // and registers, sharing their nodes, as if it had read them itself.
  void shareSchemas(std::shared_ptr<SharedSchemas> store);
  // Empties the schema tree and the registers, as they are in a new engine; a shared store
  // stays, and its readings are taken again as they are asked for. A batch that checks file
  // after file with one engine calls it before each file, so that no file's result depends on
  // the schemas an earlier one read.
  void forgetSchemas();
  // The schema tree and registers as they are now, to be put back by restoreSchemas: what was
  // read in between is then as if it had not been read (the reading a store made stays there).
  struct SchemaState {
    NodePtr root;
    std::vector<std::pair<NodePtr, const KeyRecord*>> roots;
    std::vector<XSDFileRec> files;
    KeyedCollection<int32_t> xsdByPrefix;
    KeyedCollection<std::string> prefixByNamespace;
    std::optional<std::vector<std::string>> dscPrefixes;
    std::string xsdFile;
    std::string ownPrefix;
    int32_t xsdIndex = 0;
    int32_t xsdDocIndex = 0;
    bool adopted = false;
    std::string storeReadings;
    uint64_t registersVersion = 0;
  };
  SchemaState saveSchemas() const;
  void restoreSchemas(SchemaState state);

  // ---- document reader ----------------------------------------------------------------------
  bool ReadXML(const std::string& sXMLFile);
  // The same, with the file's content already loaded by the caller (the caller vouches that it
  // is what the file holds); the file must still exist. The document is used up.
  bool ReadXML(const std::string& sXMLFile, std::unique_ptr<xml::Document> loaded);
  // Reads a document straight from its file in one pass, without a DOM. admits sees the file's
  // content first and may decline it; at the root element, recordAs gets the root's qualified
  // name and gives the file name the document is recorded under ("XMLFile"), which must exist
  // (recordAs may vouch that it does: made, as it has just written it; else it is looked for).
  // A declined document, or one this pass cannot read (not well-formed, with a document type
  // declaration, ...), leaves the tree and the results as they were: NeedsDocument, for the
  // caller to load it as a Document and take the usual way.
  enum class DirectRead { Read, FileNotFound, NeedsDocument };
  struct DirectReadHooks {
    std::function<bool(std::string_view content)> admits;
    struct Record {
      std::string file;
      bool made = false;  // the caller has just written the file
    };
    std::function<Record(const std::string& rootName)> recordAs;
  };
  DirectRead readXmlDirect(const std::string& sourceFile, const DirectReadHooks& hooks);
  // Reads the document of a file the caller has just written, from events the caller plays
  // (play hands them to the handler and tells whether all of them were played): the same
  // document, nodes and rows as ReadXML of the file, without reading the file again. With
  // prevalidated, the validator's findings are those play hands over there (see FindingsTape).
  bool readXmlPlayed(const std::string& sXMLFile,
                     const std::function<bool(xml::StreamHandler&)>& play,
                     xml::PrevalidatedFindings* prevalidated = nullptr);
  // "<" + documentation + ">" when bracketed; else name CR LF documentation (see the reader).
  std::string GetNodeCaption(const clsTreeNode& node, bool bracketed) const;

  // ---- saving changes and schema stamping (save_changes.cpp) --------------------------------
  // Writes the edited values and the deleted elements of each document of the tree back into
  // its "XMLFile", keeping the file's layout; a file whose structure no longer matches its
  // branch is left as it is, after the message "Ошибка сохранения: ветка " + name +
  // " не соответствует файлу " + path. The outcome for the last document: true when written.
  bool SaveChanges();
  // Writes a copy of each document into sDstDir (ending with "/") as <root local name>_<file
  // name>, its root carrying xsi:schemaLocation (the default namespace, a blank, the schema
  // folder with "%20" for blanks, the root's local name and ".xsd") and a declaration of the
  // xsi prefix when it has none. The first failure stops with the error message "при генерации
  // файлов" and false.
  bool AddSchemesInfoToXMLFiles(const std::string& sDstDir);

  // ---- exact decisions -----------------------------------------------------------------------
  // With exact checks on, the schema reader records what the schema's own decision of a value
  // needs (the built-in type, white space, every pattern, the enumeration, exclusive bounds;
  // no default limits), and the value checks decide as the schema does, giving the reasons of
  // the checks below; and each document read is also validated against its schema by the XSD
  // validator (the schema of the same title in sSchemesDir), its findings deciding which rows
  // stand and adding rows of their own. Off (the default), readings and checks are as
  // described below. Set it before ReadXSD: a schema read in one mode is checked in that mode.
  void setExactCheck(bool on) { m_exactCheck = on; }
  bool exactCheck() const { return m_exactCheck; }
  // The compiled schemas of sSchemesDir that documents are validated against.
  const xml::SchemaFolder& validationSchemas();
  // A document's schema among them, by the qualified name of its root element, for a reading
  // validated beside the engine's (it keeps the schemas alive); empty without the exact check.
  std::function<const xml::CompiledSchema*(const xml::StreamElement&)> validationChoice();
  // Files read ahead of the engine's readings (null for none): a document file that it holds
  // read is taken from it instead of being read here. The caller keeps it alive while set.
  void useReadAhead(xml::ReadAhead* ahead) { m_readAhead = ahead; }

  // How a value stands against its element's restrictions.
  enum class ValueVerdict {
    Valid,
    Invalid,    // the schema refuses it
    BlankRule,  // the schema takes it, but a blank rule refuses it ("InvalidSymbols",
                // "NoLeadingSpaces", "NoTrailingSpaces", "NoInternalDupSpaces")
  };
  // The decision of a document node's text, as CheckParameter makes it outside the edit
  // context (exact with exact checks on); reason: why it fails, "" when it is valid.
  ValueVerdict checkValueExact(const clsTreeNode& node, const std::string& value,
                               std::string& reason);

  // ---- value checks and restriction descriptions --------------------------------------------
  bool CheckParameter(const clsTreeNode& ctnXMLItem, std::string& sParamValue, bool bShowErrorMsg,
                      std::string& sErrorInfo, bool bEditParameterContext);
  bool CheckStringParameter(const clsTreeNode& ctnXMLItem, const std::string& sParamValue,
                            std::string& sErrorInfo, bool bEditParameterContext);
  bool CheckDateParameter(const clsTreeNode& ctnXMLItem, std::string& sParamValue,
                          std::string& sErrorInfo, bool bEditParameterContext);
  std::string GetRestrictionsInfoString(const clsTreeNode& ctnItem) const;
  bool ParameterIsRequired(const clsTreeNode& ctnItem) const;
  bool ParameterIsDeleted(const clsTreeNode& ctnItem) const;
  bool ParameterIsInChoiceGroup(const clsTreeNode& ctnItem) const;
  bool ParameterIsRequiredChoice(const clsTreeNode& ctnItem) const;
  bool ParameterIsInSeqienceInChoiceGroup(const clsTreeNode& ctnItem) const;
  int16_t ParameterChoiceSequenceElementsCount(const clsTreeNode& ctnItem) const;
  // An occurs value ("MaxOccurs", "Choice_MaxOccurs"): missing or "" 0, "unbounded" -1, other
  // text that is not a number -2, a number that number rounded to a whole number.
  static int32_t occursValue(const Value* value);

  // ---- structure checks and check results ---------------------------------------------------
  static constexpr int16_t ChkResInd_Index = 0;
  static constexpr int16_t ChkResInd_Doc = 1;
  static constexpr int16_t ChkResInd_Order = 2;
  static constexpr int16_t ChkResInd_Text = 3;
  static constexpr int16_t ChkResInd_ErrNode = 4;
  static constexpr int16_t ChkResInd_ParentNode = 5;
  static constexpr int16_t ChkResInd_Dsc = 6;
  static constexpr int16_t ChkResInd_Max = 6;

  bool CheckResult_Bool() const { return m_checkResult; }
  bool CheckResultIsValidForAllDocs() const { return m_validForAllDocs; }
  const std::vector<CheckResultRow>& checkResults() const { return m_results; }
  std::vector<CheckResultRow> CheckResults_Array() const { return m_results; }
  void EraseXMLTree();
  // A listed document could not be read (its file is missing or does not load): the results
  // no longer speak for every document, so the summary cannot say that none has errors.
  void noteDocumentNotRead() { m_validForAllDocs = false; }
  // What the validation of a container's envelope found (its own elements: the members are
  // documents of their own), as rows after the documents' rows, under the envelope's name and on
  // the first document's node; the result is then that of a check with errors. Nothing without
  // a document tree.
  void recordEnvelopeFindings(const std::string& envelopeName,
                              const std::vector<xml::ValidationFinding>& findings);
  // The short text of those rows.
  static constexpr const char* kEnvelopeRowText = "Конверт контейнера не соответствует схеме";

private:
  // ---- schema reader internals (schema_reader.cpp, restrictions.cpp) ------------------------
  friend class SharedSchemas;
  std::shared_ptr<SharedSchemas> m_sharedSchemas;
  bool m_schemasAdopted = false;  // the schema trees are shared: they are not this engine's to end
  // The titles this engine took from the store since it was made or forgot its schemas, in
  // order: the store's reading for the next title is the one made after these.
  std::string m_storeReadings;
  // Changes with every change of the registers; registers taken from a store's reading have
  // that reading's version.
  uint64_t m_registersVersion = 0;
  static uint64_t newRegistersVersion();
  // Ends the schema trees this engine read itself; lets go of adopted ones.
  void releaseSchemas();
  // Lets go of the schema trees, ending none (what nothing else holds ends by itself).
  void letGoOfSchemas();
  // Whether the schema trees hold nodes this engine read itself (not adopted ones).
  bool hasOwnSchemaNodes() const;
  // Forgets what the caches keep of schema nodes, when nodes they know may be gone.
  void clearSchemaCaches();
  // Takes the schema trees and registers of the engine that read them, sharing their nodes.
  void adoptSchemasOf(const clsXMLViewer& source);
  bool ReadXSDImports(xml::Document& doc);
  // The imported files of the reading under way, loaded ahead (null outside ReadXSD).
  engine_detail::SchemaPrefetch* m_prefetch = nullptr;
  // What the walk of the reading under way has worked out (null outside it).
  engine_detail::SchemaReadingMemo* m_readingMemo = nullptr;
  NodePtr BuildXSDMirror(const xml::Node& element, clsTreeNode* parent);
  void RegisterXSD(XSDFileRec rec);
  // The node built for the declaration (the parent itself for an extension of a base type);
  // nullptr when the declaration yields no node.
  NodePtr ReadXSDElement(clsTreeNode* parent, clsTreeNode* decl, const std::string& prefix);
  // The steps of ReadXSDElement.
  engine_detail::Declaration resolveDeclaration(clsTreeNode* decl, const std::string& prefix) const;
  // False when the chain ends at a type that is not a built-in one (after the message).
  bool readSimpleType(const engine_detail::Declaration& declaration, ParamCollection& params);
  void readComplexContent(clsTreeNode* node, const engine_detail::Declaration& declaration);
  void GetOccursParams(clsTreeNode* decl, ParamCollection& params);
  static bool GetRequiredFromOccurs(const clsTreeNode* node, bool& required);
  static void ParseTypeRef(const clsTreeNode* node, std::string& prefix, std::string& localName,
                           bool& isBase);
  static std::vector<clsTreeNode*> GetXSDContentElements(clsTreeNode* complexType);
  bool ReadStringFacets(clsTreeNode* restriction, ParamCollection& params);
  bool ReadNumericFacets(clsTreeNode* restriction, ParamCollection& params);
  // With exact checks: every facet of the restriction.
  void readExactFacets(clsTreeNode* restriction, ParamCollection& params);
  static std::vector<std::string> TranslatePattern(std::string_view pattern);
  // The global xs:element named by a "p:Name" reference, or nullptr.
  clsTreeNode* findGlobalElement(const std::string& reference) const;

  // Complex types being expanded on the current path (a type met again is not expanded: that
  // ends recursive schemas) and the element nesting depth, bounded as well.
  std::vector<const clsTreeNode*> m_expandingTypes;
  int m_elementDepth = 0;
  int32_t m_readFirstIndex = 0;  // lXSDIndex when the current read began
  // The first top-level child of a mirror with the given name ("xs:complexType") and "name".
  clsTreeNode* findNamedChild(const clsTreeNode* parent, std::string_view childName,
                              std::string_view localName) const;

  // The lookup caches of the schema and document readers (engine/clsXMLViewer_p.h).
  std::unique_ptr<engine_detail::Caches> m_caches;

  // ---- document reader internals (document_reader.cpp) --------------------------------------
  // Builds the document branch from the events of one document (document_reader.cpp).
  class DocumentBuilder;
  // The name under which an element's schema node is stored in its schema parent.
  void schemaKeyInto(const xml::StreamElement& element, std::string& key) const;
  // The schema node of the element among the children of schemaParent, or nullptr; the
  // element's schema key is left in key.
  clsTreeNode* findSchemaNode(const xml::StreamElement& element, const clsTreeNode* schemaParent,
                              std::string& key) const;
  // What the reader and the element check take from a schema node, gathered once per node.
  const engine_detail::SchemaFacts& schemaFacts(const clsTreeNode& schemaNode);
  // An element's schema node among its parent's schema children, with its facts.
  engine_detail::SchemaChild findSchemaChild(const xml::StreamElement& element,
                                             const clsTreeNode& schemaParent,
                                             const engine_detail::SchemaFacts& parentFacts,
                                             std::string& key);
  // The child lookups of the schema facts hold for the readings stamped with this number.
  uint64_t m_lookupStampNumber = 0;
  void stampLookups(const xml::StreamElement& root);
  // The new document node of one element, with its copied restrictions.
  NodePtr makeDocumentNode(clsTreeNode& docParent, const xml::StreamElement& element,
                           const engine_detail::SchemaFacts* facts);

  int32_t lNextIndex = 0;
  std::string sDocPrefix;
  std::string sDocNamespace;
  std::string sDocName;
  bool bDocCheckResult = true;
  bool bDocSchemaFound = true;
  int32_t lDocErrorCount = 0;

  std::string m_workDirTag;

  // ---- value checks internals (value_checks.cpp) ---------------------------------------------
  bool CheckNumericParameter(const clsTreeNode& ctnXMLItem, const std::string& sParamValue,
                             bool bWholeNumber, std::string& sErrorInfo);
  // The checks themselves, against rules read beforehand.
  bool checkValue(const ValueRules& rules, std::string& value, std::string& errorInfo,
                  bool editParameterContext);
  // The checks as they are without exact decisions.
  bool checkAsDescribed(const ValueRules& rules, std::string& value, std::string& errorInfo,
                        bool editParameterContext);
  // The same, telling an error of a blank rule from others.
  ValueVerdict decideValue(const ValueRules& rules, std::string& value, std::string& errorInfo,
                           bool editParameterContext);
  bool m_exactCheck = false;
  // The schemas of the folder they were taken for, kept while sSchemesDir stays that folder.
  std::shared_ptr<const xml::SchemaFolder> m_validationSchemas;
  std::string m_validationSchemasDir;
  xml::ReadAhead* m_readAhead = nullptr;
  bool checkString(const ValueRules& rules, const std::string& value, std::string& errorInfo);
  bool checkNumeric(const ValueRules& rules, const std::string& value, bool wholeNumber,
                    std::string& errorInfo);
  bool checkDate(std::string& value, std::string& errorInfo, bool editParameterContext);

  // ---- check results internals (structure_check.cpp) ----------------------------------------
  void resetCheckResults();
  // Records an error row (order number from lDocErrorCount) and gives back its description.
  std::string recordErrorRow(CheckResultRow row);
  // Records a document-level row for the current document's node.
  void recordDocumentRow(const std::string& text);
  // The element check of one element; runs after the checks of its descendants. children are
  // the element's child nodes as matched against schemaNode's children.
  // With findings (the document is validated), the rows stand as the validator decides and
  // its other findings become rows of their own (validation_rows.cpp).
  void checkElement(bool isRoot, const clsTreeNode* schemaNode,
                    const engine_detail::SchemaFacts* facts, clsTreeNode& docNode,
                    const std::vector<engine_detail::ChildMatch>& children,
                    engine_detail::ElementFindings* findings = nullptr);
  // The rows recorded from firstRow on (the element check of docNode so far) kept or dropped as
  // the validator's findings say, their order numbers made consecutive again from errorsBefore,
  // then a row for each finding that none of them reports; the description of the last row
  // about docNode ("" for none).
  class FindingsSettlement;
  std::string settleWithFindings(std::size_t firstRow, int32_t errorsBefore,
                                 const clsTreeNode* schemaNode, clsTreeNode& docNode,
                                 engine_detail::ElementFindings& findings);
  // A row for a finding about the document as a whole (an identity constraint at its end).
  void recordDocumentFinding(clsTreeNode& documentNode, const xml::ValidationFinding& finding);
  // The structure check; gives the description of the last row it recorded ("" for none).
  std::string checkStructure(const clsTreeNode& schemaNode, const engine_detail::SchemaFacts& facts,
                             const clsTreeNode& docNode,
                             const std::vector<engine_detail::ChildMatch>& children);
  // What the structure check reads of a schema element, taken from its parameters once.
  engine_detail::StructureInfo structureInfo(const clsTreeNode& schemaElement) const;

  bool m_checkResult = true;
  bool m_validForAllDocs = true;
  std::vector<CheckResultRow> m_results;
};

}  // namespace ostrel
