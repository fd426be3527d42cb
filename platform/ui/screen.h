#pragma once
// The screen seam: the work area of the screen (the screen less the task bars), in
// device-independent pixels. The Qt form reads the primary screen; tests fix the area.

namespace ostrel::ui {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class ScreenArea {
public:
  virtual ~ScreenArea() = default;
  virtual ScreenRect workArea() const = 0;
};

class FixedScreenArea : public ScreenArea {
public:
  explicit FixedScreenArea(ScreenRect area) : m_area(area) {}
  ScreenRect workArea() const override { return m_area; }

private:
  ScreenRect m_area;
};

}  // namespace ostrel::ui
