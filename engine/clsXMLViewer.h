#pragma once
// The schema and document engine: the schema tree read from XSD files, the document tree read
// from documents, the value and structure checks and the check-results table.
//
// Sections of this class belong to: the schema reader and its restrictions (schema_reader.cpp,
// restrictions.cpp), the document reader (document_reader.cpp), the value checks
// (value_checks.cpp) and the structure checks with the results table (structure_check.cpp).

#include "engine/clsTreeNode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

namespace xml {
class Document;
class Node;
}  // namespace xml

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
  bool ReadXSD(NodePtr ctnInitXSDTree, const std::string& sXSDTitle, bool bUseAutoDscCorrection);
  std::string CorrectDocumentation(const std::string& text) const;

  std::string sXSDFile;
  std::string sXSDOwnPrefix;
  int32_t lXSDIndex = 0;
  std::vector<XSDFileRec> arrXSDFiles;
  KeyedCollection<int32_t> collXSDByPrefix;            // prefix -> position in arrXSDFiles
  KeyedCollection<std::string> collPrefixByNamespace;  // namespace URI -> prefix
  std::optional<std::vector<std::string>> vDscPrefixes;
  int32_t lXSDDocIndex = 0;

  // ---- document reader ----------------------------------------------------------------------
  bool ReadXML(const std::string& sXMLFile);
  // "<" + documentation + ">" when bracketed; else name CR LF documentation (see the reader).
  std::string GetNodeCaption(const clsTreeNode& node, bool bracketed) const;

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
  const std::vector<CheckResultRow>& CheckResults() const { return m_results; }
  std::vector<CheckResultRow> CheckResults_Array() const { return m_results; }
  void EraseXMLTree();

private:
  // ---- schema reader internals (schema_reader.cpp, restrictions.cpp) ------------------------

  // ---- document reader internals (document_reader.cpp) --------------------------------------
  int32_t lNextIndex = 0;
  std::string sDocPrefix;
  std::string sDocNamespace;
  std::string sDocName;
  bool bDocCheckResult = true;
  bool bDocSchemaFound = true;
  int32_t lDocErrorCount = 0;

  std::string m_workDirTag;

  // ---- check results internals (structure_check.cpp) ----------------------------------------
  bool m_checkResult = true;
  bool m_validForAllDocs = true;
  std::vector<CheckResultRow> m_results;
};

}  // namespace ostrel
