#include "driver/check_settings.h"

#include "engine/clsXMLViewer.h"
#include "services/clsRegistry.h"
#include "services/schemes_setting.h"

namespace ostrel {

bool exactCheckSetting() noexcept {
  try {
    return clsRegistry::shared().GetValueAsNumber(
               RegistryRoot::CurrentUser, componentSettingKey("MAIN"), "ExactCheck", 1) != 0;
  } catch (...) {
    return true;
  }
}

void applyCheckSettings(clsXMLViewer& engine) noexcept {
  engine.setExactCheck(exactCheckSetting());
}

}  // namespace ostrel
