#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"

#include <unistd.h>

#include <atomic>

namespace ostrel {

clsXMLViewer::clsXMLViewer()
    : ctnXSDTree(clsTreeNode::create()), m_caches(std::make_unique<engine_detail::Caches>()) {
  static std::atomic<int> serial{0};
  m_workDirTag = std::to_string(::getpid()) + "_" + std::to_string(++serial);
}

clsXMLViewer::~clsXMLViewer() {
  if (ctnXMLTree) ctnXMLTree->Terminate();
  ctnXMLTree.reset();
  releaseSchemas();
}

void clsXMLViewer::releaseSchemas() {
  // Shared schema trees end with the engine that read them: this one only lets go of them.
  if (m_schemasAdopted) {
    if (ctnXSDTree) ctnXSDTree->Children.clear();
    arrXSDFiles.clear();
    return;
  }
  if (ctnXSDTree) ctnXSDTree->Terminate();
  for (auto& rec : arrXSDFiles)
    if (rec.ctnXSDDoc) rec.ctnXSDDoc->Terminate();
  // What the caches hold of the ended nodes is gone with them (their addresses may be reused).
  m_caches->declarations.clear();
  m_caches->schemaFacts.clear();
}

void clsXMLViewer::forgetSchemas() {
  releaseSchemas();
  ctnXSDTree = clsTreeNode::create();
  arrXSDFiles.clear();
  collXSDByPrefix = KeyedCollection<int32_t>();
  collPrefixByNamespace = KeyedCollection<std::string>();
  vDscPrefixes.reset();
  sXSDOwnPrefix.clear();
  sXSDFile.clear();
  lXSDIndex = 0;
  lXSDDocIndex = 0;
  m_schemasAdopted = false;
  m_storeReadings.clear();
  m_registersVersion = newRegistersVersion();
}

}  // namespace ostrel
