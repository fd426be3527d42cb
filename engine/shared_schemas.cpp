#include "engine/shared_schemas.h"

namespace ostrel {

std::string SharedSchemas::keyOf(const std::string& taken, const std::string& title,
                                 bool useAutoDscCorrection, bool exactCheck) {
  std::string key = taken;
  key.append(1, '\n')
      .append(useAutoDscCorrection ? "1" : "0")
      .append(exactCheck ? "E" : "P")
      .append(title);
  return key;
}

bool SharedSchemas::firstReadingUnderWay(const std::string& title, bool useAutoDscCorrection) {
  if (readingsUnderWay() == 0) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const bool exactCheck : {false, true}) {
    auto found = m_readings.find(keyOf(std::string(), title, useAutoDscCorrection, exactCheck));
    if (found != m_readings.end() && found->second->underWay.load(std::memory_order_acquire))
      return true;
  }
  return false;
}

bool SharedSchemas::read(clsXMLViewer& engine, const std::string& title,
                         bool useAutoDscCorrection) {
  // Readings made with exact checks differ from those without: they are kept apart.
  std::string key = keyOf(engine.m_storeReadings, title, useAutoDscCorrection, engine.m_exactCheck);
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
    struct UnderWay {
      std::atomic<bool>& reading;
      std::atomic<int>& count;
      UnderWay(std::atomic<bool>& r, std::atomic<int>& c) : reading(r), count(c) {
        count.fetch_add(1, std::memory_order_acq_rel);
        reading.store(true, std::memory_order_release);
      }
      ~UnderWay() {
        reading.store(false, std::memory_order_release);
        count.fetch_sub(1, std::memory_order_acq_rel);
      }
      UnderWay(const UnderWay&) = delete;
      UnderWay& operator=(const UnderWay&) = delete;
    } underWay(reading->underWay, m_underWay);
    auto reader = std::make_unique<clsXMLViewer>();
    reader->sSchemesDir = engine.sSchemesDir;
    reader->setExactCheck(engine.m_exactCheck);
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
