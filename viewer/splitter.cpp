#include "viewer/splitter.h"

#include "services/clsRegistry.h"

namespace ostrel::viewer {
namespace {

constexpr const char* kVValueName = "VSplitterLeft";
constexpr const char* kHValueName = "HSplitterTop";

}  // namespace

int32_t largestVerticalPosition(const SplitterLayout& layout) {
  return layout.containerWidth - layout.bar.rect.width - kSplitterMargin - layout.gapAfter;
}

int32_t largestHorizontalPosition(const SplitterLayout& layout) {
  return layout.containerHeight - layout.bar.rect.height - kSplitterMargin - layout.gapAfter;
}

bool isValidVerticalPosition(const SplitterLayout& layout, int32_t x) {
  const int32_t low =
      (layout.before.empty() ? 0 : layout.before.front().rect.left) + kSplitterMargin;
  return x >= low && x <= largestVerticalPosition(layout);
}

bool isValidHorizontalPosition(const SplitterLayout& layout, int32_t y) {
  const int32_t low =
      (layout.before.empty() ? 0 : layout.before.front().rect.top) + kSplitterMargin;
  return y >= low && y <= largestHorizontalPosition(layout);
}

std::optional<SplitterLayout> layOutVertically(SplitterLayout layout, int32_t x) {
  if (!isValidVerticalPosition(layout, x)) return std::nullopt;
  for (SplitterPane& control : layout.before) control.rect.width = x - control.rect.left;
  SplitterRect& bar = layout.bar.rect;
  bar.left = x;
  for (SplitterPane& control : layout.after) {
    control.rect.left = bar.left + bar.width;
    control.rect.width = layout.containerWidth - control.rect.left - layout.gapAfter;
  }
  return layout;
}

std::optional<SplitterLayout> layOutHorizontally(SplitterLayout layout, int32_t y) {
  if (!isValidHorizontalPosition(layout, y)) return std::nullopt;
  for (SplitterPane& control : layout.before) control.rect.height = y - control.rect.top;
  SplitterRect& bar = layout.bar.rect;
  for (SplitterPane& control : layout.after) {
    if (control.alignedToBottom) {
      control.rect.height += bar.top - y;
      if (layout.barIsPictureBox && layout.bar.alignedToBottom) bar.top = y;
    } else {
      bar.top = y;
      control.rect.top = bar.top + bar.height;
      control.rect.height = layout.containerHeight - control.rect.top - layout.gapAfter;
    }
  }
  if (layout.after.empty()) bar.top = y;
  return layout;
}

void clsSplitter::Init(std::optional<SplitterClient> frmInClient,
                       std::optional<std::vector<SplitterControl>> cInBeforeSplitterArray,
                       std::optional<std::vector<SplitterControl>> cInAfterSplitterArray,
                       std::optional<SplitterBar> oInVSplitter,
                       std::optional<SplitterBar> oInHSplitter, int32_t lInAddGapAfter,
                       std::string sInRegKey) {
  if (frmInClient) m_client = std::move(frmInClient);
  if (cInBeforeSplitterArray) m_before = std::move(*cInBeforeSplitterArray);
  if (cInAfterSplitterArray) m_after = std::move(*cInAfterSplitterArray);
  if (oInVSplitter) m_verticalBar = std::move(oInVSplitter);
  if (oInHSplitter) m_horizontalBar = std::move(oInHSplitter);
  m_gapAfter = lInAddGapAfter;
  m_regKey = std::move(sInRegKey);
  if (m_client && m_client->isVisible()) clientResized();
}

SplitterLayout clsSplitter::currentLayout(const SplitterBar& bar) const {
  SplitterLayout layout;
  for (const SplitterControl& control : m_before)
    layout.before.push_back({control.place(), control.alignedToBottom});
  for (const SplitterControl& control : m_after)
    layout.after.push_back({control.place(), control.alignedToBottom});
  layout.bar = {bar.control.place(), bar.control.alignedToBottom};
  layout.barIsPictureBox = bar.isPictureBox;
  const SplitterSize container = bar.containerSize();
  layout.containerWidth = container.width;
  layout.containerHeight = container.height;
  layout.gapAfter = m_gapAfter;
  return layout;
}

void clsSplitter::apply(const SplitterBar& bar, const SplitterLayout& layout) {
  for (size_t i = 0; i < m_before.size(); ++i) m_before[i].setPlace(layout.before[i].rect);
  bar.control.setPlace(layout.bar.rect);
  for (size_t i = 0; i < m_after.size(); ++i) m_after[i].setPlace(layout.after[i].rect);
  processPendingEvents();
  if (OnSplitterReposition) OnSplitterReposition();
}

bool clsSplitter::IsValidVSplitterPos(int32_t x) const {
  return m_verticalBar && isValidVerticalPosition(currentLayout(*m_verticalBar), x);
}

bool clsSplitter::IsValidHSplitterPos(int32_t y) const {
  return m_horizontalBar && isValidHorizontalPosition(currentLayout(*m_horizontalBar), y);
}

void clsSplitter::SetVSplitterPos(int32_t x) {
  if (!m_verticalBar) return;
  if (const auto layout = layOutVertically(currentLayout(*m_verticalBar), x))
    apply(*m_verticalBar, *layout);
}

void clsSplitter::SetHSplitterPos(int32_t y) {
  if (!m_horizontalBar) return;
  if (const auto layout = layOutHorizontally(currentLayout(*m_horizontalBar), y))
    apply(*m_horizontalBar, *layout);
}

void clsSplitter::processPendingEvents() {
  if (m_client) m_client->processPendingEvents();
}

void clsSplitter::SaveSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_verticalBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName,
                             m_verticalBar->control.place().left);
  if (m_horizontalBar)
    (void)registry.PutNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName,
                             m_horizontalBar->control.place().top);
}

void clsSplitter::RestoreSplitterPos() {
  if (m_regKey.empty()) return;
  clsRegistry& registry = clsRegistry::shared();
  if (m_verticalBar)
    SetVSplitterPos(registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kVValueName,
                                              m_verticalBar->control.place().left));
  if (m_horizontalBar)
    SetHSplitterPos(registry.GetValueAsNumber(RegistryRoot::CurrentUser, m_regKey, kHValueName,
                                              m_horizontalBar->control.place().top));
}

void clsSplitter::clientResized() {
  if (m_verticalBar) {
    const SplitterLayout layout = currentLayout(*m_verticalBar);
    const int32_t x = layout.bar.rect.left;
    SetVSplitterPos(isValidVerticalPosition(layout, x) ? x : largestVerticalPosition(layout));
  }
  if (m_horizontalBar) {
    const SplitterLayout layout = currentLayout(*m_horizontalBar);
    const int32_t y = layout.bar.rect.top;
    SetHSplitterPos(isValidHorizontalPosition(layout, y) ? y : largestHorizontalPosition(layout));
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
  if (!leftHeld || !m_dragging || m_moving || !m_verticalBar) return;
  m_moving = true;
  SetVSplitterPos(m_verticalBar->control.place().left + (x - m_dragOffset));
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
  SetHSplitterPos(m_horizontalBar->control.place().top + (y - m_dragOffset));
  m_dragOffset = 0;
  processPendingEvents();
  m_moving = false;
}

void clsSplitter::horizontalBarMouseUp() {
  m_dragOffset = 0;
  m_dragging = false;
}

void clsSplitter::release() {
  m_client.reset();
  m_before.clear();
  m_after.clear();
  m_verticalBar.reset();
  m_horizontalBar.reset();
  OnSplitterReposition = nullptr;
}

}  // namespace ostrel::viewer
