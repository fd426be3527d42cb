/*
 * Decides whether the process may go on serving, from two facts the probe supplies, and shows an
 * information box before refusing.
 */
#include "server/mdlMain.h"

#include "platform/ui/prompter.h"

namespace ostrel {

std::string alreadyRunningText() {
  return std::string(ui::kApplicationTitle) + " уже запущен        .";
}

std::string standaloneText() {
  return std::string(ui::kApplicationTitle) + " не предназначен для запуска в автономном режиме.";
}

bool startup(StartupProbe& probe) noexcept {
  try {
    if (probe.anotherCopyRunning()) {
      ui::showMessage(alreadyRunningText(), ui::Icon::Information);
      return false;
    }
    if (!probe.startedForClient()) {
      ui::showMessage(standaloneText(), ui::Icon::Information);
      return false;
    }
    return true;
  } catch (...) {
    // An exception also counts as a refusal, without a message.
    return false;
  }
}

}  // namespace ostrel
