#pragma once
// A fresh folder under the temporary folder for one test, removed with everything in it at
// the end, even where the test took permissions away.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace ostrel::test_support {

class TempDir {
public:
  explicit TempDir(std::string_view prefix = "ostrel-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempDir() {
    if (m_path.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a final "/"; "" when it could not be made.
  const std::string& path() const { return m_path; }
  // The folder with a final "/".
  std::string slashed() const { return m_path + "/"; }
  // The full path of a name in the folder; nothing is made.
  std::string pathOf(const std::string& name) const { return m_path + "/" + name; }
  // Writes a file (making its folders) and gives its full path.
  std::string write(const std::string& name, const std::string& content = "x") const {
    const std::string full = pathOf(name);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }
  // Makes a folder (and its parents) and gives its full path.
  std::string folder(const std::string& name) const {
    const std::string full = pathOf(name);
    std::error_code ignored;
    std::filesystem::create_directories(full, ignored);
    return full;
  }

private:
  std::string m_path;
};

}  // namespace ostrel::test_support
