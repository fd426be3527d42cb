/*
 * Turns a requested bar position into new sizes for the controls on both sides. Drags, restores
 * and client resizes all end in SetVSplitterPos or SetHSplitterPos, which check the limits, move
 * the controls and finish in reposition. Init must supply the bars and controls first, since
 * without a bar the calls for its direction do nothing. Controls, bars and client are held as
 * plain pointers, so they must stay alive until release or a later Init replaces them.
 */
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
                       SplitterBar* oInVSplitter, SplitterBar* oInHSplitter, int32_t lInAddGapAfter,
                       std::string sInRegKey) {
  // A null pointer keeps what an earlier Init set, whereas the gap and the key are replaced on
  // each call.
  if (frmInClient && frmInClient != m_client) m_client = frmInClient;
  if (cInBeforeSplitterArray) m_before = *cInBeforeSplitterArray;
  if (cInAfterSplitterArray) m_after = *cInAfterSplitterArray;
  if (oInVSplitter) m_verticalBar = oInVSplitter;
  if (oInHSplitter) m_horizontalBar = oInHSplitter;
  m_gapAfter = lInAddGapAfter;
  m_regKey = std::move(sInRegKey);
  if (m_client && m_client->isVisible()) clientResized();
}

bool clsSplitter::IsValidVSplitterPos(int32_t x) const {
  if (!m_verticalBar) return false;
  // Only the first before control sets the lower limit, so the others are expected to share its
  // left edge.
  const int32_t low = (m_before.empty() ? 0 : m_before.front()->left()) + kMargin;
  return x >= low && x <= largestValidVPos();
}

bool clsSplitter::IsValidHSplitterPos(int32_t y) const {
  if (!m_horizontalBar) return false;
  const int32_t low = (m_before.empty() ? 0 : m_before.front()->top()) + kMargin;
  return y >= low && y <= largestValidHPos();
}

// Callers must have checked that the bar exists. With a container 9000 wide, a bar of 60 and no
// gap, the limit is 9000 - 60 - 350 = 8590.
int32_t clsSplitter::largestValidVPos() const {
  return m_verticalBar->containerWidth() - m_verticalBar->width() - kMargin - m_gapAfter;
}

int32_t clsSplitter::largestValidHPos() const {
  return m_horizontalBar->containerHeight() - m_horizontalBar->height() - kMargin - m_gapAfter;
}

void clsSplitter::SetVSplitterPos(int32_t x) {
  if (!IsValidVSplitterPos(x)) return;
  for (SplitterControl* control : m_before) control->setWidth(x - control->left());
  m_verticalBar->setLeft(x);
  const int32_t containerWidth = m_verticalBar->containerWidth();
  for (SplitterControl* control : m_after) {
    // The bar's left is read back because the control may round it: 3007 twips becomes 3000 over
    // widgets of 15 twips to the pixel. With a bar of 60 and a container of 9000, the control then
    // starts at 3060 and is 5940 wide.
    control->setLeft(m_verticalBar->left() + m_verticalBar->width());
    control->setWidth(containerWidth - control->left() - m_gapAfter);
  }
  reposition();
}

void clsSplitter::SetHSplitterPos(int32_t y) {
  if (!IsValidHSplitterPos(y)) return;
  for (SplitterControl* control : m_before) control->setHeight(y - control->top());
  const int32_t containerHeight = m_horizontalBar->containerHeight();
  for (SplitterControl* control : m_after) {
    if (control->alignedToBottom()) {
      // This needs the bar's old top, so it comes before the bar moves: going from 4000 up to 3000
      // adds 1000 to the height.
      control->setHeight(control->height() + (m_horizontalBar->top() - y));
      if (m_horizontalBar->isPictureBox() && m_horizontalBar->alignedToBottom())
        m_horizontalBar->setTop(y);
    } else {
      m_horizontalBar->setTop(y);
      control->setTop(m_horizontalBar->top() + m_horizontalBar->height());
      control->setHeight(containerHeight - control->top() - m_gapAfter);
    }
  }
  // The loop moves the bar only while handling an after control, so without any the bar is moved
  // here.
  if (m_after.empty()) m_horizontalBar->setTop(y);
  reposition();
}

void clsSplitter::reposition() {
  // Pending events run before the callback, so its listener is called after the work they trigger;
  // that work may also call back into this object.
  processPendingEvents();
  if (OnSplitterReposition) OnSplitterReposition();
}

void clsSplitter::processPendingEvents() {
  if (m_client) m_client->processPendingEvents();
}

void clsSplitter::SaveSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_verticalBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName,
                             m_verticalBar->left());
  if (m_horizontalBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName,
                             m_horizontalBar->top());
}

void clsSplitter::RestoreSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_verticalBar)
    SetVSplitterPos(registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName,
                                              m_verticalBar->left()));
  if (m_horizontalBar)
    SetHSplitterPos(registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName,
                                              m_horizontalBar->top()));
}

void clsSplitter::clientResized() {
  if (m_verticalBar) {
    const int32_t x = m_verticalBar->left();
    // Even an unchanged position is applied again, because the after controls' widths depend on
    // the container's new size. If the container is too small for any valid position, the fallback
    // is rejected too and nothing moves.
    SetVSplitterPos(IsValidVSplitterPos(x) ? x : largestValidVPos());
  }
  if (m_horizontalBar) {
    const int32_t y = m_horizontalBar->top();
    SetHSplitterPos(IsValidHSplitterPos(y) ? y : largestValidHPos());
  }
}

void clsSplitter::clientActivated() {
  if (m_restored) return;
  // Set before restoring, since applying a position runs pending events that could activate the
  // client again.
  m_restored = true;
  RestoreSplitterPos();
}

void clsSplitter::clientQueryUnload() { SaveSplitterPos(); }

void clsSplitter::verticalBarMouseDown(MouseButton button, int32_t x) {
  if (button != MouseButton::Left) return;
  m_dragOffset = x;
  m_dragging = true;
}

void clsSplitter::verticalBarMouseMove(bool leftHeld, int32_t x) {
  // m_moving stops a nested move: the setter and the call below both run pending events, which may
  // deliver another mouse move before this one ends. The flag is shared by both bars.
  if (!leftHeld || !m_dragging || m_moving || !m_verticalBar) return;
  m_moving = true;
  SetVSplitterPos(m_verticalBar->left() + (x - m_dragOffset));
  m_dragOffset = 0;
  processPendingEvents();
  m_moving = false;
}

void clsSplitter::verticalBarMouseUp() {
  m_dragOffset = 0;
  m_dragging = false;
}

void clsSplitter::horizontalBarMouseDown(MouseButton button, int32_t y) {
  if (button != MouseButton::Left) return;
  m_dragOffset = y;
  m_dragging = true;
}

void clsSplitter::horizontalBarMouseMove(bool leftHeld, int32_t y) {
  if (!leftHeld || !m_dragging || m_moving || !m_horizontalBar) return;
  m_moving = true;
  SetHSplitterPos(m_horizontalBar->top() + (y - m_dragOffset));
  m_dragOffset = 0;
  processPendingEvents();
  m_moving = false;
}

void clsSplitter::horizontalBarMouseUp() {
  m_dragOffset = 0;
  m_dragging = false;
}

void clsSplitter::release() {
  // The settings key stays, but with both bars null a later save writes nothing.
  m_client = nullptr;
  m_before.clear();
  m_after.clear();
  m_verticalBar = nullptr;
  m_horizontalBar = nullptr;
  OnSplitterReposition = nullptr;
}

}  // namespace ostrel::viewer
