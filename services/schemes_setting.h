#pragma once
// The folders kept for the user, for programs given none: the schema folder, the text value
// "XSDSchemesDir", and the templates folder, "HTMLTemplatesDir", of the key
// Software\Ostrel\OSTRELXMLVIEWER\MAIN\DIR, beside the component's own settings. The viewer's
// host writes both; the command-line checker reads the schema folder after --schemes and
// $OSTREL_SCHEMES_DIR.

#include "services/clsRegistry.h"

#include <string>
#include <string_view>

namespace ostrel {

inline constexpr const char* kSchemesDirSubKey = "MAIN\\DIR";
inline constexpr const char* kSchemesDirValueName = "XSDSchemesDir";
inline constexpr const char* kTemplatesDirValueName = "HTMLTemplatesDir";

// The component's key of the sub-key ("MAIN\DIR" gives "Software\Ostrel\OSTRELXMLVIEWER\MAIN\DIR"),
// whatever the running executable's name: every host reads the component's settings.
std::string componentSettingKey(std::string_view subKey);
// "Software\Ostrel\OSTRELXMLVIEWER\MAIN\DIR".
std::string schemesDirSettingKey();
// The folder kept, or "" when none is (a failed read shows its message as every read does).
std::string savedSchemesDir(clsRegistry& registry = clsRegistry::shared());
// Keeps the folder; true when it was written.
bool saveSchemesDir(std::string_view folder, clsRegistry& registry = clsRegistry::shared());
// The same for the templates folder.
std::string savedTemplatesDir(clsRegistry& registry = clsRegistry::shared());
bool saveTemplatesDir(std::string_view folder, clsRegistry& registry = clsRegistry::shared());

}  // namespace ostrel
