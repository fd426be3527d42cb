#pragma once
// The settings store: the component's per-user settings (last folder, view mode, splitter
// position, the folder for files with schema references) are read and written through the
// four operations of clsRegistry, over the hive file of platform/registry. One shared object,
// clsRegistry::shared(), serves every caller.
//
// Every message is an error box through the Prompter. "Ошибка №" is followed by the hive's
// error code:
//   2    no such key or value (never shown for a read; a missing key just gives the default)
//   3    the hive file cannot be opened (it is not a regular file ...)
//   4    reading the hive file failed
//   5    the folder or the file cannot be written (no rights, disk full, not a folder ...)
//   6    out of memory
//   8    the hive file may not be read
//   87   a key path with an empty part ("A\\B") or that is not UTF-8
//   234  the value is longer than the 4096 bytes a read offers
//   1    the hive file is not a hive and could not be renamed out of the way
// A hive file that is not a hive is otherwise renamed aside and reported once with a warning
// (see platform/registry/hive.h); the settings then start afresh.
//
// No operation throws.

#include "platform/registry/hive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel {

// The hive a key path is taken from. The component keeps everything under the current user's.
enum class RegistryRoot { CurrentUser };

// "HKEY_CURRENT_USER", the name messages give the hive.
const char* registryRootName(RegistryRoot root);

// The text of a hive error code in the message of a failed key opening ("Не найден" for 2 ...,
// "<неизвестная ошибка>" for a code without a text).
std::string registryErrorText(int code);

// The key path of a product's sub key: an empty product code stands for the executable's file
// name without its extension; the code XMLVIEWER (any letter case) gives
// "Software\Ostrel\XMLViewer\", any other "Software\Ostrel\" + the code in upper case + "\";
// the sub key follows as given.
std::string GetRegKeyPath(std::string_view subKey, std::string_view productCode);

class clsRegistry {
public:
  // Over the hive at its default place, looked up at every operation (so that a change of
  // $XDG_CONFIG_HOME takes effect).
  clsRegistry() = default;
  // Over the hive in the given file.
  explicit clsRegistry(std::string hiveFile);

  // The one object every caller uses.
  static clsRegistry& shared();

  // The text of the value; sDefKeyValue when the key or the value is missing or cannot be read
  // (a failure other than a missing key or value shows its message). A number value gives its
  // decimal text; a binary value its bytes; the string kinds are cut at their first NUL.
  std::string GetValueAsString(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                               std::string_view sKeyValueName, std::string_view sDefKeyValue);
  // The number of the value: a number value as stored; a text value that reads as a number
  // (blanks around it, a sign, digits, a "." fraction, an exponent) gives the whole part of
  // that number rounded down, any other text 0 (also when the number lies outside the 32-bit
  // range). lDefKeyValue when the key or the value is missing or cannot be read.
  int32_t GetValueAsNumber(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                           std::string_view sKeyValueName, int32_t lDefKeyValue);
  // Writes a text as a string value, creating the key and every missing key on the way unless
  // CreateIfNotExists is false; then a missing key fails, with the opening message only when
  // ErrorMessageIfNotExists. A value of that name that is a number or binary is left as it is,
  // with the type-mismatch message. True when the value was written.
  bool PutString(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                 std::string_view sKeyValueName, std::string_view sKeyValue,
                 bool CreateIfNotExists = true, bool ErrorMessageIfNotExists = false);
  // As PutString for a 32-bit number value; a value of that name of a string kind or binary
  // is left as it is, with the type-mismatch message.
  bool PutNumber(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                 std::string_view sKeyValueName, int32_t lKeyValue, bool CreateIfNotExists = true,
                 bool ErrorMessageIfNotExists = false);

private:
  // What a read yields: a text or a number.
  using ValueHolder = std::variant<std::string, int32_t>;
  // An open key: its path and its values as read.
  struct KeyHandle {
    bool open = false;
    registry::Key key;
  };

  // The buffer a read offers; a longer value cannot be read.
  static constexpr std::size_t kValueBufferSize = 4096;

  registry::Hive hive() const;

  void ReadKeyValue(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                    std::string_view sKeyValueName, ValueHolder& value);
  bool WriteKeyValue(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                     std::string_view sKeyValueName, const ValueHolder& value,
                     bool CreateIfNotExists, bool ErrorMessageIfNotExists);

  // Each step shows its own messages; the result is the hive's code (0: done).
  int lOpenKey(RegistryRoot hKeyMain, std::string_view sSubKeyName, KeyHandle& handle,
               bool showNotFound);
  int lCreateKey(RegistryRoot hKeyMain, std::string_view sSubKeyName, KeyHandle& handle);
  int lCloseKey(KeyHandle& handle);
  // 0 and the kind when the value exists and fits into the buffer.
  int lKeyValueExists(const KeyHandle& handle, std::string_view sKeyValueName,
                      registry::ValueKind& kind);
  // Puts the value into the holder when it exists and can be read; leaves the holder otherwise.
  void lGetValue(const KeyHandle& handle, std::string_view sKeyValueName, ValueHolder& value);
  bool lPutValue(const KeyHandle& handle, std::string_view sKeyValueName, const ValueHolder& value);

  std::string m_hiveFile;  // "" for the default place
};

}  // namespace ostrel
