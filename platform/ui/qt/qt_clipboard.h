#pragma once
// The Qt form of the clipboard seam: the application clipboard (needs a QGuiApplication).

#include "platform/ui/clipboard.h"

namespace ostrel::ui {

class QtClipboard : public Clipboard {
public:
  bool hasText() const override;
  std::string text() const override;
  void setText(const std::string& text) override;
};

}  // namespace ostrel::ui
