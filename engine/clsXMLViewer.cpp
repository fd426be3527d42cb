/*
 * Sets up and tears down an engine and manages the life of its schema state: the schema tree, the
 * file mirrors, the registers and the caches keyed by node address. One flag, m_schemasAdopted,
 * decides whether nodes are terminated or merely let go. Saving copies the state out, restoring
 * swaps it back in without terminating anything, and forgetting returns it to that of a new
 * engine.
 */
#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"

#include <unistd.h>

#include <atomic>

namespace ostrel {

clsXMLViewer::clsXMLViewer()
    : ctnXSDTree(clsTreeNode::create()), m_caches(std::make_unique<engine_detail::Caches>()) {
  // Atomic because engines on different threads share the counter; in process 4711 the first
  // engine gets "4711_1", the second "4711_2".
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
  const bool ownNodes = hasOwnSchemaNodes();
  if (ctnXSDTree) ctnXSDTree->Terminate();
  for (auto& rec : arrXSDFiles)
    if (rec.ctnXSDDoc) rec.ctnXSDDoc->Terminate();
  // What the caches hold of the ended nodes is gone with them (their addresses may be reused).
  if (ownNodes) clearSchemaCaches();
}

void clsXMLViewer::letGoOfSchemas() {
  // Nodes of this engine's own may end now, and their addresses be reused.
  const bool ownNodes = hasOwnSchemaNodes();
  // Emptying comes after the ownership question: hasOwnSchemaNodes() looks at these two containers
  // and would answer false once they are empty.
  if (ctnXSDTree) ctnXSDTree->Children.clear();
  arrXSDFiles.clear();
  if (ownNodes) clearSchemaCaches();
}

bool clsXMLViewer::hasOwnSchemaNodes() const {
  return !m_schemasAdopted &&
         ((ctnXSDTree && !ctnXSDTree->Children.empty()) || !arrXSDFiles.empty());
}

void clsXMLViewer::clearSchemaCaches() {
  m_caches->declarations.clear();
  // The map owns the SchemaFacts, so pointers such as SchemaChild::facts die here too.
  m_caches->schemaFacts.clear();
}

clsXMLViewer::SchemaState clsXMLViewer::saveSchemas() const {
  SchemaState state;
  state.root = ctnXSDTree;
  if (ctnXSDTree) {
    state.roots.reserve(ctnXSDTree->Children.count());
    // The root's children are listed separately because letGoOfSchemas() empties the root in
    // place, and state.root may be that same node. The raw record pointer stays valid, as interned
    // keys are never freed.
    for (const auto& entry : ctnXSDTree->Children)
      state.roots.emplace_back(entry.value, entry.record);
  }
  state.files = arrXSDFiles;
  state.xsdByPrefix = collXSDByPrefix;
  state.prefixByNamespace = collPrefixByNamespace;
  state.dscPrefixes = vDscPrefixes;
  state.xsdFile = sXSDFile;
  state.ownPrefix = sXSDOwnPrefix;
  state.xsdIndex = lXSDIndex;
  state.xsdDocIndex = lXSDDocIndex;
  state.adopted = m_schemasAdopted;
  state.storeReadings = m_storeReadings;
  state.registersVersion = m_registersVersion;
  return state;
}

void clsXMLViewer::restoreSchemas(SchemaState state) {
  // Goes first, while m_schemasAdopted still describes the outgoing trees.
  letGoOfSchemas();
  ctnXSDTree = state.root ? std::move(state.root) : clsTreeNode::create();
  for (auto& [node, record] : state.roots) ctnXSDTree->Children.add(std::move(node), record);
  arrXSDFiles = std::move(state.files);
  collXSDByPrefix = std::move(state.xsdByPrefix);
  collPrefixByNamespace = std::move(state.prefixByNamespace);
  vDscPrefixes = std::move(state.dscPrefixes);
  sXSDFile = std::move(state.xsdFile);
  sXSDOwnPrefix = std::move(state.ownPrefix);
  lXSDIndex = state.xsdIndex;
  lXSDDocIndex = state.xsdDocIndex;
  m_schemasAdopted = state.adopted;
  m_storeReadings = std::move(state.storeReadings);
  m_registersVersion = state.registersVersion;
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
  // Reset only after releaseSchemas() has read it; cleared earlier, shared trees would be
  // terminated.
  m_schemasAdopted = false;
  m_storeReadings.clear();
  m_registersVersion = newRegistersVersion();
}

}  // namespace ostrel
