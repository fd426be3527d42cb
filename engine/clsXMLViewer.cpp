#include "engine/clsXMLViewer.h"

namespace ostrel {

clsXMLViewer::clsXMLViewer() : ctnXSDTree(clsTreeNode::create()) {}

clsXMLViewer::~clsXMLViewer() {
  if (ctnXMLTree) ctnXMLTree->Terminate();
  ctnXMLTree.reset();
  if (ctnXSDTree) ctnXSDTree->Terminate();
  for (auto& rec : arrXSDFiles)
    if (rec.ctnXSDDoc) rec.ctnXSDDoc->Terminate();
}

}  // namespace ostrel
