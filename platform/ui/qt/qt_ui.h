#pragma once
// The Qt forms of the message-box and wait-cursor seams, and the test that tells whether the
// process can show windows to someone at all.

#include "platform/ui/prompter.h"
#include "platform/ui/wait_cursor.h"

#include <string_view>

namespace ostrel::ui {

// A modal QMessageBox with the title, icon, buttons and default of the message. Only usable
// with a GUI QApplication on a real display; see displayAvailable().
class QtPrompter : public Prompter {
public:
  Answer show(const Message& message) override;
};

// The application override cursor; sets do not nest: one reset restores all.
class QtWaitCursor : public WaitCursor {
public:
  void set() override;
  void reset() override;
};

// False when nobody can see a window: neither DISPLAY nor WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM (or, once an application exists, its platform) is "offscreen" or "minimal".
bool displayAvailable();

// Whether a Qt platform name (or QT_QPA_PLATFORM's value, with its options or fallbacks after
// it) starts with a platform on which nobody sees a window: offscreen, minimal.
bool isHeadlessPlatform(std::string_view name);

}  // namespace ostrel::ui
