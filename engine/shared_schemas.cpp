#include "engine/shared_schemas.h"

namespace ostrel {

bool SharedSchemas::read(clsXMLViewer& engine, const std::string& title,
                         bool useAutoDscCorrection) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reader.sSchemesDir = engine.sSchemesDir;
  const bool read = m_reader.ReadXSD(m_reader.ctnXSDTree, title, useAutoDscCorrection);
  engine.adoptSchemasOf(m_reader);
  return read;
}

void clsXMLViewer::shareSchemas(std::shared_ptr<SharedSchemas> store) {
  m_sharedSchemas = std::move(store);
}

void clsXMLViewer::adoptSchemasOf(const clsXMLViewer& source) {
  // A root of this engine's own over the source's branches: the source may add branches later,
  // this engine takes them at its next request.
  NodePtr root = clsTreeNode::create();
  root->Children.reserve(source.ctnXSDTree->Children.count());
  for (const auto& entry : source.ctnXSDTree->Children)
    root->Children.add(entry.value, entry.record);
  // Ending a node ends its subtree: the earlier root lets go of the shared branches first.
  if (ctnXSDTree) ctnXSDTree->Children.clear();
  ctnXSDTree = std::move(root);
  lXSDIndex = source.lXSDIndex;
  arrXSDFiles = source.arrXSDFiles;
  collXSDByPrefix = source.collXSDByPrefix;
  collPrefixByNamespace = source.collPrefixByNamespace;
  vDscPrefixes = source.vDscPrefixes;
  sXSDOwnPrefix = source.sXSDOwnPrefix;
  m_schemasAdopted = true;
}

}  // namespace ostrel
