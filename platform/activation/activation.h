#pragma once
// Optional objects created by programmatic identifier: the plugin "<identifier>.so" is looked
// for in each folder of $OSTREL_PLUGIN_PATH (colon-separated, absolute folders only), then in
// the component's plugin folder (<folder of the executable>/../lib/ostrel/plugins, or
// <prefix>/lib/ostrel/plugins for an executable in <prefix>/libexec/ostrel), loaded and
// asked for its operations through its one C entry point (plugin_abi.h).

#include "platform/activation/plugin_abi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::activation {

// The error number of a failed creation.
inline constexpr int32_t kCannotCreateObject = 429;

struct ActivationError {
  int32_t number = 0;
  std::string description;
};

// A created object: the loaded plugin and its operations, released with the handle.
class PluginObject {
public:
  ~PluginObject();
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  const OstrelPluginInterface& api() const { return *m_api; }
  const std::string& identifier() const { return m_identifier; }
  const std::string& path() const { return m_path; }

private:
  friend std::unique_ptr<PluginObject> createObject(std::string_view, ActivationError&);
  PluginObject(void* handle, const OstrelPluginInterface* api, std::string identifier,
               std::string path);
  void* m_handle;
  const OstrelPluginInterface* m_api;
  std::string m_identifier;
  std::string m_path;
};

// The object, or nullptr with error set (number 429, a description naming the identifier and
// the reason: an identifier that is not a plain name, no such plugin in any plugin folder, a
// plugin that does not load, lacks the entry point or answers an incompatible table).
std::unique_ptr<PluginObject> createObject(std::string_view identifier, ActivationError& error);

// A module of the plugin folders other than a plugin: the first folder's file of that name,
// loaded (it stays mapped), and its entry point. False with reason set ("модуль … не найден в
// папках модулей (…)", "модуль … не загружается: …", "в модуле … нет точки входа …").
struct LoadedModule {
  void* handle = nullptr;
  void* entry = nullptr;
  std::string path;
};
bool loadModule(const std::string& fileName, const char* entryName, LoadedModule& module,
                std::string& reason);

// A plain name: letters, digits, "." and "_", not starting with "."; never a path.
bool isValidIdentifier(std::string_view identifier);

// The folders searched, in order.
std::vector<std::string> pluginSearchPath();
// The plugin folder of the running executable (pluginFolderForExecutable), or "" when unknown.
std::string defaultPluginFolder();
// The plugin folder of an executable at that absolute path: <prefix>/lib/ostrel/plugins for
// <prefix>/bin/NAME (any folder/NAME: its parent's lib/ostrel/plugins) and for
// <prefix>/libexec/ostrel/NAME; "" for a path that is not absolute.
std::string pluginFolderForExecutable(std::string_view executable);
// Replaces the folders searched (tests); std::nullopt restores $OSTREL_PLUGIN_PATH then the
// default folder. OSTREL_PLUGIN_PATH_ONLY=1 in the environment also leaves the default out.
void setPluginSearchPath(std::optional<std::vector<std::string>> folders);

}  // namespace ostrel::activation
