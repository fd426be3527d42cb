#pragma once
// The Qt form of the screen seam: the available geometry of the primary screen.

#include "platform/ui/screen.h"

namespace ostrel::ui {

class QtScreenArea : public ScreenArea {
public:
  ScreenRect workArea() const override;
};

}  // namespace ostrel::ui
