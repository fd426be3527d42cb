#pragma once
// A draggable bar between two groups of controls of a window, without a window: the bar's
// limits, the sizes it gives both groups, dragging, following the window's size, and its
// position kept in the settings store. Positions and sizes are in twips, in the coordinates of
// the container that holds the bar. The toolkit's controls are reached through small
// interfaces, so that the rules run without a display.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::viewer {

// A control that the splitter moves or sizes.
class SplitterControl {
public:
  virtual ~SplitterControl() = default;
  virtual int32_t left() const = 0;
  virtual int32_t top() const = 0;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual void setLeft(int32_t left) = 0;
  virtual void setTop(int32_t top) = 0;
  virtual void setWidth(int32_t width) = 0;
  virtual void setHeight(int32_t height) = 0;
  // Aligned to the bottom of its container (for a horizontal bar's after controls).
  virtual bool alignedToBottom() const { return false; }
};

// The bar itself.
class SplitterBar : public SplitterControl {
public:
  // The inner size of the control that holds the bar (of the client window when none does).
  virtual int32_t containerWidth() const = 0;
  virtual int32_t containerHeight() const = 0;
  // A picture box, as against a frame (a horizontal bar aligned to the bottom moves only then).
  virtual bool isPictureBox() const { return true; }
};

// The window whose resize, first activation and closing the splitter follows.
class SplitterClient {
public:
  virtual ~SplitterClient() = default;
  virtual bool isVisible() const = 0;
  // Lets pending window messages run.
  virtual void processPendingEvents() = 0;
};

enum class MouseButton { Left, Other };

class clsSplitter {
public:
  // The margin kept on both sides of the bar.
  static constexpr int32_t kMargin = 350;

  // Raised after every applied change of position.
  std::function<void()> OnSplitterReposition;

  // Takes the client (when it is not already the client), the control groups (an empty
  // optional group is left unchanged), the bars (nullptr: none), the gap kept free after the
  // after controls and the settings key ("" for no saving). Lays out at once when the client
  // is visible. Nothing is owned.
  void Init(SplitterClient* frmInClient,
            const std::vector<SplitterControl*>* cInBeforeSplitterArray,
            const std::vector<SplitterControl*>* cInAfterSplitterArray, SplitterBar* oInVSplitter,
            SplitterBar* oInHSplitter, int32_t lInAddGapAfter, std::string sInRegKey);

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
  void processPendingEvents();
  void reposition();
  int32_t largestValidVPos() const;
  int32_t largestValidHPos() const;

  SplitterClient* m_client = nullptr;
  std::vector<SplitterControl*> m_before;
  std::vector<SplitterControl*> m_after;
  SplitterBar* m_verticalBar = nullptr;
  SplitterBar* m_horizontalBar = nullptr;
  int32_t m_gapAfter = 0;
  std::string m_regKey;
  int32_t m_dragOffset = 0;
  bool m_dragging = false;
  bool m_moving = false;
  bool m_restored = false;
};

}  // namespace ostrel::viewer
