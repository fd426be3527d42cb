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
  // Shared schema trees end with the engine that read them: this one only lets go of them.
  if (m_schemasAdopted) {
    if (ctnXSDTree) ctnXSDTree->Children.clear();
    arrXSDFiles.clear();
    return;
  }
  if (ctnXSDTree) ctnXSDTree->Terminate();
  for (auto& rec : arrXSDFiles)
    if (rec.ctnXSDDoc) rec.ctnXSDDoc->Terminate();
}

}  // namespace ostrel
