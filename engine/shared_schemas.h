#pragma once
// Schemas read once for several engines: the workers of a batch each have their own engine,
// and without this each would read every schema again. The store reads a title into an engine
// of its own, one title at a time, and hands its schema trees and registers to the engine that
// asked; the nodes are shared and are read-only from then on.

#include "engine/clsXMLViewer.h"

#include <mutex>
#include <string>

namespace ostrel {

class SharedSchemas {
public:
  SharedSchemas() = default;
  SharedSchemas(const SharedSchemas&) = delete;
  SharedSchemas& operator=(const SharedSchemas&) = delete;

  // ReadXSD of the title for the engine: read by the store when it has not been yet (its
  // messages go to the calling thread's prompter), then taken over by the engine.
  bool read(clsXMLViewer& engine, const std::string& title, bool useAutoDscCorrection);

private:
  std::mutex m_mutex;
  clsXMLViewer m_reader;
};

}  // namespace ostrel
