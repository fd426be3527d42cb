#pragma once
// The per-user settings hive: one JSON file, $XDG_CONFIG_HOME/Ostrel/registry.json, that holds
// keys by their full path ("Software\Ostrel\OSTRELXMLVIEWER\MAIN\XMLViewForm") and typed values
// in them. Key paths and value names compare without regard to letter case and are stored as
// first written.
//
// Readers take no lock: the file is only ever replaced whole (written beside it and renamed
// over it), so a reader sees one version or the next, never a mix. Every change is a
// read-modify-write under an exclusive lock on "registry.json.lock" beside the file, so two
// processes (or threads) changing values at the same time both keep their change. A hive file
// that is a symbolic link stays one: the file it points to is the one replaced.
//
// A file that cannot be read as a hive is kept aside under a new name (registry.json.corrupt-
// <UTC time>), reported once with a warning box through the Prompter, and a fresh hive is
// started. When it cannot be kept aside, it is left where it is untouched, reported once, read
// as an empty hive, and every change is refused with kBadDatabase.
//
// No operation throws; failures are reported as the error codes below.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::registry {

// Error codes, in the numbering of the settings store's error texts.
inline constexpr int kOk = 0;
inline constexpr int kBadDatabase = 1;        // the file is not a hive and could not be kept aside
inline constexpr int kNotFound = 2;           // no such key, or no such value
inline constexpr int kCannotOpen = 3;         // the file cannot be opened (not a regular file ...)
inline constexpr int kCannotRead = 4;         // reading the file failed
inline constexpr int kCannotWrite = 5;        // making the folder, locking or writing failed
inline constexpr int kOutOfMemory = 6;        // ENOMEM, or a failed allocation
inline constexpr int kAccessDenied = 8;       // the file may not be read (EACCES, EPERM)
inline constexpr int kInvalidParameter = 87;  // a key path with an empty part, or not UTF-8
inline constexpr int kMoreData = 234;         // the value is longer than the buffer offered
inline constexpr int kDataTypeMismatch = 1629;  // a change refused by the caller's kind rule

// The kinds of values. Number is a 32-bit number stored little-endian, NumberBigEndian one
// stored big-endian. Other stands for any kind this program does not know (a value written by
// another tool, or a malformed record); such values are kept as they are in the file.
enum class ValueKind { String, ExpandString, Binary, Number, NumberBigEndian, Other };

// A value as stored: its kind and its bytes. The string kinds hold the text followed by a
// terminating NUL; the number kinds hold four bytes.
struct Value {
  ValueKind kind = ValueKind::String;
  std::string data;

  static Value text(std::string_view text, ValueKind kind = ValueKind::String);
  static Value number(int32_t number);
  friend bool operator==(const Value&, const Value&) = default;
};

// The values of one key as they were when the key was opened.
class Key {
public:
  // The key path as stored ("" for the root).
  const std::string& path() const { return m_path; }
  // kOk with the kind and the size in bytes of the value; kNotFound without such a value;
  // kMoreData, with the kind and size still set, when the value is longer than bufferSize.
  int query(std::string_view name, std::size_t bufferSize, ValueKind& kind,
            std::size_t& size) const;
  // kOk and the value when it fits into bufferSize bytes; kMoreData (value unchanged) when it
  // is longer; kNotFound without such a value.
  int read(std::string_view name, std::size_t bufferSize, Value& value) const;
  // Names and values in the order of the file.
  const std::vector<std::pair<std::string, Value>>& values() const { return m_values; }

private:
  friend class Hive;
  const Value* find(std::string_view name) const;

  std::string m_path;
  std::vector<std::pair<std::string, Value>> m_values;
};

class Hive {
public:
  // The hive in the given file; its lock file is the same path + ".lock".
  explicit Hive(std::string filePath);

  // $XDG_CONFIG_HOME/Ostrel/registry.json; XDG_CONFIG_HOME counts only when it is set to an
  // absolute path, ~/.config stands in otherwise. "" when there is no home folder either.
  static std::string defaultFilePath();

  const std::string& filePath() const { return m_path; }

  // Reads the key. kOk and the key; kNotFound when it does not exist (a missing file is an
  // empty hive); kInvalidParameter for a malformed path; kAccessDenied, kCannotOpen,
  // kCannotRead or kOutOfMemory when the file cannot be read.
  [[nodiscard]] int openKey(std::string_view keyPath, Key& key) const;

  // Creates the key and every missing key on the way to it (the folder and the file too), or
  // finds it when it exists; the key as it is then. Besides the codes of openKey: kCannotWrite
  // and kBadDatabase.
  [[nodiscard]] int createKey(std::string_view keyPath, Key& key) const;

  // Decides whether a value that exists may be replaced by the one being written.
  using ReplaceRule = std::function<bool(const Value& existing)>;

  // Writes the value into the key, creating the key (and the keys on the way) when missing.
  // A value of that name (in any letter case) keeps its stored name. When the value exists and
  // the rule refuses it, nothing is written and the result is kDataTypeMismatch. Otherwise the
  // codes of createKey.
  [[nodiscard]] int setValue(std::string_view keyPath, std::string_view name, const Value& value,
                             const ReplaceRule& mayReplace = {}) const;

private:
  std::string m_path;
};

}  // namespace ostrel::registry
