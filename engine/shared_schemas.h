#pragma once
// Schemas read once for several engines: the workers of a batch each have their own engine,
// and without this each would read every schema again. The store keeps each reading in an
// engine of its own and hands its schema trees and registers to the engine that asks; the
// nodes are shared and are read-only from then on.
//
// What an engine reads depends on what it read before (a prefix registered by an earlier
// title is not registered again), so a reading belongs to the titles taken before it: an
// engine that has taken T1 and asks for T2 gets the reading of T2 made on top of T1's, and an
// engine that asks for T2 first gets a reading of T2 alone. The messages of a reading are kept
// and shown again to every engine that takes it, as that engine would have shown them reading
// the schema itself (answered with their default buttons).

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel {

class SharedSchemas {
public:
  SharedSchemas() = default;
  SharedSchemas(const SharedSchemas&) = delete;
  SharedSchemas& operator=(const SharedSchemas&) = delete;

  // ReadXSD of the title for the engine: the reading made when there is none yet for what the
  // engine has taken so far, its messages shown to the calling thread's prompter, its schema
  // trees and registers taken over by the engine.
  bool read(clsXMLViewer& engine, const std::string& title, bool useAutoDscCorrection);

  // Whether the reading of the title for an engine that has taken nothing yet (a batch's
  // engine at the start of each file) is being made now: a batch may check another file
  // meanwhile rather than wait for it. Readings of either mode count.
  bool firstReadingUnderWay(const std::string& title, bool useAutoDscCorrection = true);
  // How many readings are being made now.
  int readingsUnderWay() const { return m_underWay.load(std::memory_order_acquire); }

private:
  struct Reading {
    std::once_flag made;  // readings of different titles are made at the same time
    std::unique_ptr<clsXMLViewer> reader;
    bool read = false;
    std::vector<ui::Message> messages;
    std::atomic<bool> underWay{false};
  };
  static std::string keyOf(const std::string& taken, const std::string& title,
                           bool useAutoDscCorrection, bool exactCheck);
  std::atomic<int> m_underWay{0};
  std::mutex m_mutex;  // guards the map; a reading is made outside it
  // By the titles taken before (see clsXMLViewer::m_storeReadings), the mode of the reading
  // (exact checks or not) and the title itself. The readings stay where they are once made.
  std::map<std::string, std::unique_ptr<Reading>> m_readings;
};

}  // namespace ostrel
