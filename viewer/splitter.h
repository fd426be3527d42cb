#pragma once
// A draggable bar between two groups of controls of a window, without a window: the bar's
// limits, the sizes it gives both groups, dragging, following the window's size, and its
// position kept in the settings store. Positions and sizes are in twips, in the coordinates of
// the container that holds the bar. The layout is a plain function over rectangles; the
// toolkit's side only reads its controls' places and puts the new ones back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::viewer {

// A control's place, in twips.
struct SplitterRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const SplitterRect&) const = default;
};

// A control before or after the bar, or the bar itself, as the layout sees it.
struct SplitterPane {
  SplitterRect rect;
  // Aligned to the bottom of its container (for a horizontal bar and its after controls).
  bool alignedToBottom = false;
  bool operator==(const SplitterPane&) const = default;
};

// Everything one bar's layout reads, and gives back with the new places.
struct SplitterLayout {
  std::vector<SplitterPane> before;
  std::vector<SplitterPane> after;
  SplitterPane bar;
  // A picture box, as against a frame (a horizontal bar aligned to the bottom moves only then).
  bool barIsPictureBox = true;
  // The inner size of the control that holds the bar.
  int32_t containerWidth = 0;
  int32_t containerHeight = 0;
  // The space kept free after the after controls.
  int32_t gapAfter = 0;
  bool operator==(const SplitterLayout&) const = default;
};

// The margin kept on both sides of the bar.
inline constexpr int32_t kSplitterMargin = 350;

// x is at least the margin right of the first before control's left edge (of 0 with none), and
// at most the largest valid position.
bool isValidVerticalPosition(const SplitterLayout& layout, int32_t x);
// Container width - the bar's width - the margin - the gap.
int32_t largestVerticalPosition(const SplitterLayout& layout);
// The same along the vertical axis, with top edges and heights.
bool isValidHorizontalPosition(const SplitterLayout& layout, int32_t y);
int32_t largestHorizontalPosition(const SplitterLayout& layout);

// The places with the vertical bar's left edge at x: each before control reaches x, each after
// control starts after the bar and reaches the container's edge less the gap. Nothing for an
// invalid x.
std::optional<SplitterLayout> layOutVertically(SplitterLayout layout, int32_t x);
// The places with the horizontal bar's top edge at y: each before control reaches y; an after
// control aligned to the bottom grows by what the bar rose (the bar then moves only when it is a
// picture box aligned to the bottom itself); any other puts the bar at y and starts below it,
// reaching the container's bottom less the gap. Nothing for an invalid y.
std::optional<SplitterLayout> layOutHorizontally(SplitterLayout layout, int32_t y);

// A control the splitter places, as the toolkit gives it: where it is, and how to move it.
struct SplitterControl {
  std::function<SplitterRect()> place;
  std::function<void(const SplitterRect&)> setPlace;
  bool alignedToBottom = false;
};

// The inner size of a bar's container.
struct SplitterSize {
  int32_t width = 0;
  int32_t height = 0;
};

// A bar: a control, and the inner size of the control that holds it (of the client window when
// none does).
struct SplitterBar {
  SplitterControl control;
  std::function<SplitterSize()> containerSize;
  bool isPictureBox = true;
};

// The window whose resize, first activation and closing the splitter follows.
struct SplitterClient {
  std::function<bool()> isVisible;
  // Lets pending window messages run.
  std::function<void()> processPendingEvents;
};

enum class MouseButton { Left, Other };

class clsSplitter {
public:
  // The margin kept on both sides of the bar.
  static constexpr int32_t kMargin = kSplitterMargin;

  // Raised after every applied change of position.
  std::function<void()> OnSplitterReposition;

  // Takes the client, the control groups and the bars (each left unchanged when not given), the
  // gap kept free after the after controls and the settings key ("" for no saving). Lays out at
  // once when the client is visible.
  void Init(std::optional<SplitterClient> frmInClient,
            std::optional<std::vector<SplitterControl>> cInBeforeSplitterArray,
            std::optional<std::vector<SplitterControl>> cInAfterSplitterArray,
            std::optional<SplitterBar> oInVSplitter, std::optional<SplitterBar> oInHSplitter,
            int32_t lInAddGapAfter, std::string sInRegKey);

  bool IsValidVSplitterPos(int32_t x) const;
  bool IsValidHSplitterPos(int32_t y) const;
  // Applies a valid position (an invalid one changes nothing and raises no event).
  void SetVSplitterPos(int32_t x);
  void SetHSplitterPos(int32_t y);

  // Writes each bar's position ("VSplitterLeft", "HSplitterTop") under the settings key.
  void SaveSplitterPos();
  // Reads each bar's saved position (its current one as the default) and applies it.
  void RestoreSplitterPos();

  // The client's events.
  void clientResized();
  // Restores the saved position on the first activation only.
  void clientActivated();
  // Saves the position when the client is asked to close.
  void clientQueryUnload();

  // Mouse events of a bar; x and y are the pointer's position inside the bar, in twips.
  void verticalBarMouseDown(MouseButton button, int32_t x);
  void verticalBarMouseMove(bool leftHeld, int32_t x);
  void verticalBarMouseUp();
  void horizontalBarMouseDown(MouseButton button, int32_t y);
  void horizontalBarMouseMove(bool leftHeld, int32_t y);
  void horizontalBarMouseUp();

  // Releases the client, both groups and the bars.
  void release();

  bool restored() const { return m_restored; }

private:
  // The places as they are now, around the given bar.
  SplitterLayout currentLayout(const SplitterBar& bar) const;
  // Puts the controls and the bar where the layout says, then tells of the change.
  void apply(const SplitterBar& bar, const SplitterLayout& layout);
  void processPendingEvents();

  std::optional<SplitterClient> m_client;
  std::vector<SplitterControl> m_before;
  std::vector<SplitterControl> m_after;
  std::optional<SplitterBar> m_verticalBar;
  std::optional<SplitterBar> m_horizontalBar;
  int32_t m_gapAfter = 0;
  std::string m_regKey;
  int32_t m_dragOffset = 0;
  bool m_dragging = false;
  bool m_moving = false;
  bool m_restored = false;
};

}  // namespace ostrel::viewer
