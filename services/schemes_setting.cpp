#include "services/schemes_setting.h"

namespace ostrel {
namespace {

// The component's product code: its settings live under its executable's name.
constexpr const char* kComponentProductCode = "OstrelXMLViewer";

}  // namespace

std::string componentSettingKey(std::string_view subKey) {
  return GetRegKeyPath(subKey, kComponentProductCode);
}

std::string schemesDirSettingKey() { return componentSettingKey(kSchemesDirSubKey); }

std::string savedSchemesDir(clsRegistry& registry) {
  return registry.GetValueAsString(RegistryRoot::CurrentUser, schemesDirSettingKey(),
                                   kSchemesDirValueName, "");
}

bool saveSchemesDir(std::string_view folder, clsRegistry& registry) {
  return registry.PutString(RegistryRoot::CurrentUser, schemesDirSettingKey(), kSchemesDirValueName,
                            folder);
}

std::string savedTemplatesDir(clsRegistry& registry) {
  return registry.GetValueAsString(RegistryRoot::CurrentUser, schemesDirSettingKey(),
                                   kTemplatesDirValueName, "");
}

bool saveTemplatesDir(std::string_view folder, clsRegistry& registry) {
  return registry.PutString(RegistryRoot::CurrentUser, schemesDirSettingKey(),
                            kTemplatesDirValueName, folder);
}

}  // namespace ostrel
