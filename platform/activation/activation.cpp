#include "platform/activation/activation.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::activation {

namespace {

std::mutex g_pathMutex;
// While set, this replaces both the environment folders and the default one; an empty list means
// that no folder is searched.
std::optional<std::vector<std::string>> g_searchPathOverride;

std::string describeFailure(std::string_view identifier, const std::string& reason) {
  return "Не удается создать объект " + std::string(identifier) + ": " + reason;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joined(const std::vector<std::string>& folders) {
  std::string out;
  for (const std::string& folder : folders) {
    if (!out.empty()) {
      out += ", ";
    }
    out += folder;
  }
  return out.empty() ? std::string("(нет папок)") : out;
}

}  // namespace

// The identifier becomes a file name, so a slash is refused to keep the lookup inside the searched
// folders. Letters are compared by range, which does not depend on the locale.
bool isValidIdentifier(std::string_view identifier) {
  if (identifier.empty() || identifier.size() > 200 || identifier.front() == '.') {
    return false;
  }
  for (char c : identifier) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_';
    if (!plain) {
      return false;
    }
  }
  return true;
}

// Derives the plugin folder from the place of the program: "/usr/bin/tool" gives
// "/usr/lib/ostrel/plugins", and "/opt/x/libexec/ostrel/tool" gives "/opt/x/lib/ostrel/plugins". A
// path that is not absolute gives an empty text.
std::string pluginFolderForExecutable(std::string_view executable) {
  std::size_t slash = executable.rfind('/');
  if (executable.empty() || executable.front() != '/' || slash == std::string_view::npos) {
    return {};
  }
  std::string_view folder = executable.substr(0, slash);
  // A program kept out of the PATH sits one level deeper, in <prefix>/libexec/ostrel.
  constexpr std::string_view kPrivateFolder = "/libexec/ostrel";
  // The size test must come first: with a shorter folder the subtraction would wrap around and
  // substr would throw.
  if (folder.size() >= kPrivateFolder.size() &&
      folder.substr(folder.size() - kPrivateFolder.size()) == kPrivateFolder) {
    folder.remove_suffix(kPrivateFolder.size());
  } else {
    std::size_t parentSlash = folder.rfind('/');
    folder =
        parentSlash == std::string_view::npos ? std::string_view() : folder.substr(0, parentSlash);
  }
  return std::string(folder) + "/lib/ostrel/plugins";
}

std::string defaultPluginFolder() {
  char buffer[PATH_MAX];
  ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (size <= 0) {
    return {};
  }
  // readlink does not end the buffer with a zero, so the text is built from the returned size.
  return pluginFolderForExecutable(std::string_view(buffer, static_cast<std::size_t>(size)));
}

// Gives the folders in order of preference. Environment folders precede the default one, so a
// plugin there wins over an installed one of the same name.
std::vector<std::string> pluginSearchPath() {
  {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (g_searchPathOverride) {
      // The copy is made while the lock is held, so a concurrent setPluginSearchPath cannot change
      // the list during it.
      return *g_searchPathOverride;
    }
  }
  std::vector<std::string> folders;
  if (const char* env = std::getenv("OSTREL_PLUGIN_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      // Relative entries would depend on the current folder: only absolute folders count.
      if (!entry.empty() && entry.front() == '/') {
        folders.emplace_back(entry);
      }
      // Must stop here after the last entry: npos + 1 wraps to 0, so nothing would be removed and
      // the loop would not end.
      if (colon == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(colon + 1);
    }
  }
  const char* only = std::getenv("OSTREL_PLUGIN_PATH_ONLY");
  if (only == nullptr || std::strcmp(only, "1") != 0) {
    std::string folder = defaultPluginFolder();
    if (!folder.empty()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

// Passing nullopt returns to the environment and default folders. Objects already created are not
// affected.
void setPluginSearchPath(std::optional<std::vector<std::string>> folders) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_searchPathOverride = std::move(folders);
}

PluginObject::PluginObject(void* handle, const OstrelPluginInterface* api, std::string identifier,
                           std::string path)
    : m_handle(handle), m_api(api), m_identifier(std::move(identifier)), m_path(std::move(path)) {}

// Gives up this object's reference to the library. Its code stays mapped all the same because
// createObject opens it with RTLD_NODELETE.
PluginObject::~PluginObject() {
  if (m_handle != nullptr) {
    ::dlclose(m_handle);
  }
}

bool loadModule(const std::string& fileName, const char* entryName, LoadedModule& module,
                std::string& reason) {
  const std::vector<std::string> folders = pluginSearchPath();
  std::string path;
  for (const std::string& folder : folders) {
    std::string candidate = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + fileName;
    if (isRegularFile(candidate)) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    reason = "модуль " + fileName + " не найден в папках модулей (" + joined(folders) + ")";
    return false;
  }
  // Modules stay mapped once loaded (RTLD_NODELETE): libraries they use may keep pointers
  // into them, and loading again is then cheap.
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    reason = "модуль " + path + " не загружается: " + (why != nullptr ? why : "неизвестная ошибка");
    return false;
  }
  ::dlerror();
  void* symbol = ::dlsym(handle, entryName);
  if (symbol == nullptr) {
    ::dlclose(handle);
    reason = "в модуле " + path + " нет точки входа " + entryName;
    return false;
  }
  module = LoadedModule{handle, symbol, path};
  return true;
}

std::unique_ptr<PluginObject> createObject(std::string_view identifier, ActivationError& error) {
  error = {};
  auto fail = [&](const std::string& reason) {
    error.number = kCannotCreateObject;
    error.description = describeFailure(identifier, reason);
    return std::unique_ptr<PluginObject>();
  };
  if (!isValidIdentifier(identifier)) {
    return fail("недопустимый программный идентификатор");
  }
  LoadedModule module;
  std::string reason;
  if (!loadModule(std::string(identifier) + ".so", OSTREL_PLUGIN_ENTRY_NAME, module, reason))
    return fail(reason);
  const OstrelPluginInterface* api = reinterpret_cast<OstrelPluginEntry>(module.entry)();
  if (api == nullptr || api->abi_version != OSTREL_PLUGIN_ABI_VERSION ||
      api->struct_size < offsetof(OstrelPluginInterface, render_file_stoppable)) {
    ::dlclose(module.handle);
    return fail("модуль " + module.path + " несовместимой версии");
  }
  return std::unique_ptr<PluginObject>(
      new PluginObject(module.handle, api, std::string(identifier), module.path));
}

}  // namespace ostrel::activation
