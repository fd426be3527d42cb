#include "engine/shared_schemas.h"

namespace ostrel {

bool SharedSchemas::read(clsXMLViewer& engine, const std::string& title,
                         bool useAutoDscCorrection) {
  std::string key = engine.m_storeReadings;
  key.append(1, '\n').append(useAutoDscCorrection ? "1" : "0").append(title);
  Reading* reading = nullptr;
  const Reading* before = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<Reading>& slot = m_readings[key];
    if (!slot) slot = std::make_unique<Reading>();
    reading = slot.get();
    // The reading this engine took last: made, since the engine took it.
    auto found = m_readings.find(engine.m_storeReadings);
    if (found != m_readings.end()) before = found->second.get();
  }
  std::call_once(reading->made, [&] {
    auto reader = std::make_unique<clsXMLViewer>();
    reader->sSchemesDir = engine.sSchemesDir;
    if (before && before->reader) reader->adoptSchemasOf(*before->reader);
    ui::RecordingPrompter messages;
    {
      ui::ScopedPrompter scope(messages);
      reading->read = reader->ReadXSD(reader->ctnXSDTree, title, useAutoDscCorrection);
    }
    reading->messages = messages.messages();
    reading->reader = std::move(reader);
  });
  engine.adoptSchemasOf(*reading->reader);
  engine.m_storeReadings = std::move(key);
  for (const ui::Message& message : reading->messages) ui::prompter().show(message);
  return reading->read;
}

void clsXMLViewer::shareSchemas(std::shared_ptr<SharedSchemas> store) {
  m_sharedSchemas = std::move(store);
}

void clsXMLViewer::adoptSchemasOf(const clsXMLViewer& source) {
  // A root of this engine's own over the source's branches.
  NodePtr root = clsTreeNode::create();
  root->Children.reserve(source.ctnXSDTree->Children.count());
  for (const auto& entry : source.ctnXSDTree->Children)
    root->Children.add(entry.value, entry.record);
  // This engine's earlier schemas are let go of (not ended: a saved state may hold them).
  letGoOfSchemas();
  ctnXSDTree = std::move(root);
  lXSDIndex = source.lXSDIndex;
  arrXSDFiles = source.arrXSDFiles;
  collXSDByPrefix = source.collXSDByPrefix;
  collPrefixByNamespace = source.collPrefixByNamespace;
  vDscPrefixes = source.vDscPrefixes;
  sXSDOwnPrefix = source.sXSDOwnPrefix;
  m_registersVersion = source.m_registersVersion;
  m_schemasAdopted = true;
}

}  // namespace ostrel
