#include "engine/shared_schemas.h"

namespace ostrel {

bool SharedSchemas::read(clsXMLViewer& engine, const std::string& title,
                         bool useAutoDscCorrection) {
  std::string key = engine.m_storeReadings;
  key.append(1, '\n').append(useAutoDscCorrection ? "1" : "0").append(title);
  const Reading* reading = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_readings.find(key);
    if (found == m_readings.end()) {
      Reading made;
      made.reader = std::make_unique<clsXMLViewer>();
      made.reader->sSchemesDir = engine.sSchemesDir;
      auto before = m_readings.find(engine.m_storeReadings);
      if (before != m_readings.end()) made.reader->adoptSchemasOf(*before->second.reader);
      ui::RecordingPrompter messages;
      {
        ui::ScopedPrompter scope(messages);
        made.read = made.reader->ReadXSD(made.reader->ctnXSDTree, title, useAutoDscCorrection);
      }
      made.messages = messages.messages();
      found = m_readings.emplace(key, std::move(made)).first;
    }
    // Readings stay where they are once made: the reference holds after the lock.
    reading = &found->second;
  }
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
