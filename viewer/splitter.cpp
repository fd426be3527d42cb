#include "viewer/splitter.h"

#include "services/clsRegistry.h"

namespace ostrel::viewer {
namespace {

constexpr const char* kVValueName = "VSplitterLeft";
constexpr const char* kHValueName = "HSplitterTop";

}  // namespace

void clsSplitter::Init(SplitterClient* frmInClient,
                       const std::vector<SplitterControl*>* cInBeforeSplitterArray,
                       const std::vector<SplitterControl*>* cInAfterSplitterArray,
                       SplitterBar* oInVSplitter, SplitterBar* oInHSplitter,
                       int32_t lInAddGapAfter, std::string sInRegKey) {
  if (frmInClient && frmInClient != m_client) m_client = frmInClient;
  if (cInBeforeSplitterArray) m_before = *cInBeforeSplitterArray;
  if (cInAfterSplitterArray) m_after = *cInAfterSplitterArray;
  if (oInVSplitter) m_vBar = oInVSplitter;
  if (oInHSplitter) m_hBar = oInHSplitter;
  m_gapAfter = lInAddGapAfter;
  m_regKey = std::move(sInRegKey);
  if (m_client && m_client->isVisible()) clientResized();
}

bool clsSplitter::IsValidVSplitterPos(int32_t x) const {
  if (!m_vBar) return false;
  const int32_t low = (m_before.empty() ? 0 : m_before.front()->left()) + kMargin;
  return x >= low && x <= largestValidVPos();
}

bool clsSplitter::IsValidHSplitterPos(int32_t y) const {
  if (!m_hBar) return false;
  const int32_t low = (m_before.empty() ? 0 : m_before.front()->top()) + kMargin;
  return y >= low && y <= largestValidHPos();
}

int32_t clsSplitter::largestValidVPos() const {
  return m_vBar->containerWidth() - m_vBar->width() - kMargin - m_gapAfter;
}

int32_t clsSplitter::largestValidHPos() const {
  return m_hBar->containerHeight() - m_hBar->height() - kMargin - m_gapAfter;
}

void clsSplitter::SetVSplitterPos(int32_t x) {
  if (!IsValidVSplitterPos(x)) return;
  for (SplitterControl* control : m_before) control->setWidth(x - control->left());
  m_vBar->setLeft(x);
  const int32_t containerWidth = m_vBar->containerWidth();
  for (SplitterControl* control : m_after) {
    control->setLeft(m_vBar->left() + m_vBar->width());
    control->setWidth(containerWidth - control->left() - m_gapAfter);
  }
  reposition();
}

void clsSplitter::SetHSplitterPos(int32_t y) {
  if (!IsValidHSplitterPos(y)) return;
  for (SplitterControl* control : m_before) control->setHeight(y - control->top());
  const int32_t containerHeight = m_hBar->containerHeight();
  for (SplitterControl* control : m_after) {
    if (control->alignedToBottom()) {
      control->setHeight(control->height() + (m_hBar->top() - y));
      if (m_hBar->isPictureBox() && m_hBar->alignedToBottom()) m_hBar->setTop(y);
    } else {
      m_hBar->setTop(y);
      control->setTop(m_hBar->top() + m_hBar->height());
      control->setHeight(containerHeight - control->top() - m_gapAfter);
    }
  }
  if (m_after.empty()) m_hBar->setTop(y);
  reposition();
}

void clsSplitter::reposition() {
  processPendingEvents();
  if (OnSplitterReposition) OnSplitterReposition();
}

void clsSplitter::processPendingEvents() {
  if (m_client) m_client->processPendingEvents();
}

void clsSplitter::SaveSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_vBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName, m_vBar->left());
  if (m_hBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName, m_hBar->top());
}

void clsSplitter::RestoreSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_vBar)
    SetVSplitterPos(
        registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName, m_vBar->left()));
  if (m_hBar)
    SetHSplitterPos(
        registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName, m_hBar->top()));
}

void clsSplitter::clientResized() {
  if (m_vBar) {
    const int32_t x = m_vBar->left();
    SetVSplitterPos(IsValidVSplitterPos(x) ? x : largestValidVPos());
  }
  if (m_hBar) {
    const int32_t y = m_hBar->top();
    SetHSplitterPos(IsValidHSplitterPos(y) ? y : largestValidHPos());
  }
}

void clsSplitter::clientActivated() {
  if (m_restored) return;
  m_restored = true;
  RestoreSplitterPos();
}

void clsSplitter::clientQueryUnload() { SaveSplitterPos(); }

void clsSplitter::vBarMouseDown(MouseButton button, int32_t x) {
  if (button != MouseButton::Left) return;
  m_dragOffset = x;
  m_dragging = true;
}

void clsSplitter::vBarMouseMove(bool leftHeld, int32_t x) {
  if (!leftHeld || !m_dragging || m_moving || !m_vBar) return;
  m_moving = true;
  SetVSplitterPos(m_vBar->left() + (x - m_dragOffset));
  m_dragOffset = 0;
  processPendingEvents();
  m_moving = false;
}

void clsSplitter::vBarMouseUp() {
  m_dragOffset = 0;
  m_dragging = false;
}

void clsSplitter::hBarMouseDown(MouseButton button, int32_t y) {
  if (button != MouseButton::Left) return;
  m_dragOffset = y;
  m_dragging = true;
}

void clsSplitter::hBarMouseMove(bool leftHeld, int32_t y) {
  if (!leftHeld || !m_dragging || m_moving || !m_hBar) return;
  m_moving = true;
  SetHSplitterPos(m_hBar->top() + (y - m_dragOffset));
  m_dragOffset = 0;
  processPendingEvents();
  m_moving = false;
}

void clsSplitter::hBarMouseUp() {
  m_dragOffset = 0;
  m_dragging = false;
}

void clsSplitter::release() {
  m_client = nullptr;
  m_before.clear();
  m_after.clear();
  m_vBar = nullptr;
  m_hBar = nullptr;
  OnSplitterReposition = nullptr;
}

}  // namespace ostrel::viewer
