#include "server/mdlMain.h"

#include "platform/ui/prompter.h"

namespace ostrel {

std::string AlreadyRunningText() {
  return std::string(ui::kApplicationTitle) + " уже запущен        .";
}

std::string StandaloneText() {
  return std::string(ui::kApplicationTitle) +
         " не предназначен для запуска в автономном режиме.";
}

bool Main(StartupProbe& probe) noexcept {
  try {
    if (probe.anotherCopyRunning()) {
      ui::showMessage(AlreadyRunningText(), ui::Icon::Information);
      return false;
    }
    if (!probe.startedForClient()) {
      ui::showMessage(StandaloneText(), ui::Icon::Information);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ostrel
