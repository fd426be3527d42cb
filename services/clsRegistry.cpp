/*
 * Reads and writes named settings in a hive and reports failures in error boxes, while the caller
 * gets a default, zero, an empty text or false. A read puts the default into a holder of text or
 * number, opens the key, asks for the value's kind, fetches it and closes the key; a step that
 * fails leaves the holder alone, so the default comes back out. A write opens or creates the key,
 * then stores through the key's path. The steps run inside guarded(), and none of them keeps a
 * hive object for the next.
 */
#include "services/clsRegistry.h"

#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

using registry::ValueKind;

void showError(const std::string& text) { ui::showMessage(text, ui::Icon::Error); }

// "Ошибка №" + number + " в функции " + step + description, for a failure inside a step that
// the step did not expect.
void showUnexpected(const char* stepLabel, const std::exception* error) {
  // The number is 51 unless the failure is std::bad_alloc, which gives 7 and a fixed text. A null
  // error is allowed: the dynamic_cast then yields null and the description stays empty.
  int number = 51;
  std::string description = error ? error->what() : "";
  if (dynamic_cast<const std::bad_alloc*>(error)) {
    number = 7;
    description = "Недостаточно памяти";
  }
  // This runs inside the catch blocks of guarded(), so a second exception, from joining the texts
  // or from the box, would escape the step and lose its fallback value.
  try {
    showError("Ошибка №" + std::to_string(number) + " в функции " + stepLabel + description);
  } catch (...) {}
}

// Runs a step, turning anything it throws into the message of that step and the fallback.
template <typename Result, typename Step>
Result guarded(const char* stepLabel, Result fallback, Step&& step) {
  // Callers choose the fallback so that the work stops after a throw: the opening steps use
  // kOutOfMemory, which ReadKeyValue and WriteKeyValue take as a key that was not opened.
  try {
    return step();
  } catch (const std::exception& error) {
    showUnexpected(stepLabel, &error);
  } catch (...) {
    showUnexpected(stepLabel, nullptr);
  }
  return fallback;
}

bool isStringKind(ValueKind kind) {
  return kind == ValueKind::String || kind == ValueKind::ExpandString;
}
bool isNumberKind(ValueKind kind) {
  return kind == ValueKind::Number || kind == ValueKind::NumberBigEndian;
}

// Whether a text reads as a number: blanks around it, an optional sign, digits with an
// optional "." fraction (at least one digit in all), an optional exponent.
bool readsAsNumber(std::string_view text, double& number) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits before and after the point share one count: "5", "5." and ".5" pass this stage, while
  // "." and an empty text stop at zero digits.
  std::size_t i = 0;
  std::size_t digits = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  // An exponent letter needs digits after it: "1e3" moves i to the end, while "1e" and "1e+" are
  // refused rather than read as 1.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponentDigits = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++exponentDigits;
    if (exponentDigits == 0) return false;
    i = j;
  }
  if (i != text.size()) return false;
  // The sign was taken off earlier because std::from_chars accepts no leading plus; it is applied
  // to the value at the end.
  std::string body(text);
  if (!body.empty() && body.front() == '.') body.insert(body.begin(), '0');
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // A well-formed number too large for a double, such as "1e999", fails here with a range error,
  // and number keeps the caller's value.
  if (error != std::errc() || end != body.data() + body.size()) return false;
  number = negative ? -value : value;
  return true;
}

std::string readExecutableTitle() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  std::string name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  // The last dot starts the extension: "viewer.bin" becomes "viewer". A dot in first place is
  // kept, so ".viewer" does not become empty.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

const std::string& executableTitle() {
  static const std::string title = readExecutableTitle();
  return title;
}

}  // namespace

const char* registryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
  }
  return "";
}

std::string registryErrorText(int code) {
  switch (code) {
    case 0:
      return "";
    case 1:
      return "Bad DB";
    case 2:
      return "Не найден";
    case 3:
      return "Не открыть";
    case 4:
      return "Не прочесть";
    case 5:
      return "Нет доступа на запись";
    case 6:
      return "Недостаточно памяти";
    case 7:
      return "Arena trashed";
    case 8:
      return "Отказ в доступе";
    case 87:
      return "Invalid parameters";
    case 259:
      return "Перечисление завершено";
    default:
      return "<неизвестная ошибка>";
  }
}

std::string GetRegKeyPath(std::string_view subKey, std::string_view productCode) {
  std::string code(productCode);
  if (code.empty()) code = executableTitle();
  // XMLVIEWER keeps its mixed-case folder, while another code appears in upper case: code "abc"
  // and sub key "Main" give "Software\Ostrel\ABC\Main". An empty sub key leaves the final
  // backslash.
  const std::string upper = text::toUpper(code);
  std::string path = upper == "XMLVIEWER" ? std::string("Software\\Ostrel\\XMLViewer\\")
                                          : "Software\\Ostrel\\" + upper + "\\";
  path += subKey;
  return path;
}

clsRegistry::clsRegistry(std::string hiveFile) : m_hiveFile(std::move(hiveFile)) {}

clsRegistry& clsRegistry::shared() {
  static clsRegistry instance;
  return instance;
}

registry::Hive clsRegistry::hive() const {
  return registry::Hive(m_hiveFile.empty() ? registry::Hive::defaultFilePath() : m_hiveFile);
}

std::string clsRegistry::GetValueAsString(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                                          std::string_view sKeyValueName,
                                          std::string_view sDefKeyValue) {
  try {
    // The holder goes in with the default as text. ReadKeyValue replaces it after a successful
    // read and otherwise leaves it, so no found-or-not flag is needed.
    ValueHolder value = std::string(sDefKeyValue);
    ReadKeyValue(hKeyMain, sSubKeyName, sKeyValueName, value);
    if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
    return std::get<std::string>(std::move(value));
  } catch (...) {
    return std::string();
  }
}

int32_t clsRegistry::GetValueAsNumber(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                                      std::string_view sKeyValueName, int32_t lDefKeyValue) {
  try {
    // A numeric default makes the holder an int32_t, so a missing value leaves by the next return
    // without parsing; a text in the holder can only have come from the hive.
    ValueHolder value = lDefKeyValue;
    ReadKeyValue(hKeyMain, sSubKeyName, sKeyValueName, value);
    if (const auto* number = std::get_if<int32_t>(&value)) return *number;
    double reading = 0;
    if (!readsAsNumber(std::get<std::string>(value), reading)) return 0;
    // Rounding comes before the range test: "-2.5" gives -3, and "2147483647.9" still fits as
    // 2147483647. The test must precede the cast, since converting a double outside the int32_t
    // range is undefined behaviour.
    reading = std::floor(reading);
    if (!(reading >= -2147483648.0 && reading <= 2147483647.0)) return 0;
    return static_cast<int32_t>(reading);
  } catch (...) {
    return 0;
  }
}

bool clsRegistry::PutString(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                            std::string_view sKeyValueName, std::string_view sKeyValue,
                            bool CreateIfNotExists, bool ErrorMessageIfNotExists) {
  try {
    return WriteKeyValue(hKeyMain, sSubKeyName, sKeyValueName, ValueHolder(std::string(sKeyValue)),
                         CreateIfNotExists, ErrorMessageIfNotExists);
  } catch (...) {
    return false;
  }
}

bool clsRegistry::PutNumber(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                            std::string_view sKeyValueName, int32_t lKeyValue,
                            bool CreateIfNotExists, bool ErrorMessageIfNotExists) {
  try {
    return WriteKeyValue(hKeyMain, sSubKeyName, sKeyValueName, ValueHolder(lKeyValue),
                         CreateIfNotExists, ErrorMessageIfNotExists);
  } catch (...) {
    return false;
  }
}

void clsRegistry::ReadKeyValue(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                               std::string_view sKeyValueName, ValueHolder& value) {
  KeyHandle handle;
  // The false argument keeps a missing key silent, because a setting that was not written yet is
  // normal; other failures have shown their box by the time this returns.
  if (lOpenKey(hKeyMain, sSubKeyName, handle, false) != registry::kOk) return;
  lGetValue(handle, sKeyValueName, value);
  lCloseKey(handle);
}

bool clsRegistry::WriteKeyValue(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                                std::string_view sKeyValueName, const ValueHolder& value,
                                bool CreateIfNotExists, bool ErrorMessageIfNotExists) {
  KeyHandle handle;
  // ErrorMessageIfNotExists matters only on the opening branch, as the other branch makes a
  // missing key instead of reporting it.
  int opened = CreateIfNotExists ? lCreateKey(hKeyMain, sSubKeyName, handle)
                                 : lOpenKey(hKeyMain, sSubKeyName, handle, ErrorMessageIfNotExists);
  if (opened != registry::kOk) return false;
  bool written = lPutValue(handle, sKeyValueName, value);
  lCloseKey(handle);
  return written;
}

int clsRegistry::lOpenKey(RegistryRoot hKeyMain, std::string_view sSubKeyName, KeyHandle& handle,
                          bool showNotFound) {
  return guarded("lOpenKey : ", registry::kOutOfMemory, [&] {
    int code = hive().openKey(sSubKeyName, handle.key);
    handle.open = code == registry::kOk;
    // kNotFound is the one failure a caller can silence; the others show their box whatever
    // showNotFound says.
    if (code != registry::kOk && (code != registry::kNotFound || showNotFound))
      showError("Ошибка №" + std::to_string(code) + " (" + registryErrorText(code) +
                ") при вызове функции RegOpenKeyEx (lOpenKey): hKeyMain=" +
                registryRootName(hKeyMain) + ", sSubKeyName=" + std::string(sSubKeyName));
    return code;
  });
}

int clsRegistry::lCreateKey(RegistryRoot hKeyMain, std::string_view sSubKeyName,
                            KeyHandle& handle) {
  return guarded("lCreateKey: ", registry::kOutOfMemory, [&] {
    int code = hive().createKey(sSubKeyName, handle.key);
    handle.open = code == registry::kOk;
    if (code != registry::kOk)
      showError("Ошибка №" + std::to_string(code) +
                " при вызове функции RegCreateKeyEx (lCreateKey): hKeyMain=" +
                registryRootName(hKeyMain) + ", sSubKeyName=" + std::string(sSubKeyName));
    return code;
  });
}

// A key of the hive holds no resource once it was read: closing it cannot fail.
int clsRegistry::lCloseKey(KeyHandle& handle) {
  return guarded("lCloseKey : ", registry::kOk, [&] {
    handle.open = false;
    handle.key = registry::Key();
    return registry::kOk;
  });
}

int clsRegistry::lKeyValueExists(const KeyHandle& handle, std::string_view sKeyValueName,
                                 ValueKind& kind) {
  return guarded("lKeyValueExists: ", registry::kOutOfMemory, [&] {
    std::size_t size = 0;
    // The buffer size goes along so that a value too long for a read is refused before lGetValue
    // fetches it. A missing value returns kNotFound without a box, which lets the default stand.
    int code = handle.key.query(sKeyValueName, kValueBufferSize, kind, size);
    if (code != registry::kOk && code != registry::kNotFound)
      showError("Ошибка №" + std::to_string(code) +
                " при вызове функции RegQueryEx (lKeyValueExists): sKeyValueName=" +
                std::string(sKeyValueName));
    return code;
  });
}

void clsRegistry::lGetValue(const KeyHandle& handle, std::string_view sKeyValueName,
                            ValueHolder& value) {
  ValueKind kind = ValueKind::Other;
  if (lKeyValueExists(handle, sKeyValueName, kind) != registry::kOk) return;
  guarded("lGetValue: ", 0, [&] {
    const std::string name(sKeyValueName);
    registry::Value stored;
    if (isStringKind(kind) || kind == ValueKind::Binary) {
      int code = handle.key.read(sKeyValueName, kValueBufferSize, stored);
      if (code != registry::kOk) {
        showError("Ошибка №" + std::to_string(code) +
                  " при вызове функции RegQueryStringValue (lGetValue): sKeyValueName = " + name);
        return 0;
      }
      std::string& bytes = stored.data;
      // Without a NUL, find gives npos and min turns it into the length, so nothing is erased;
      // passing npos itself would throw. The bytes "ab", NUL, "cd" become "ab", while binary data
      // keeps its NULs.
      if (kind != ValueKind::Binary) bytes.erase(std::min(bytes.find('\0'), bytes.size()));
      value = std::move(bytes);
    } else if (isNumberKind(kind)) {
      int code = handle.key.read(sKeyValueName, kValueBufferSize, stored);
      // The loop below reads four bytes by index, so another length has to be refused first.
      if (code == registry::kOk && stored.data.size() != 4) code = registry::kInvalidParameter;
      if (code != registry::kOk) {
        showError("Ошибка №" + std::to_string(code) +
                  " при вызове функции RegQueryNumericValue (lGetValue): sKeyValueName = " + name);
        return 0;
      }
      // The four bytes as they lie, whichever order the kind names.
      uint32_t n = 0;
      // The first byte is the lowest: 2C 01 00 00 gives 44 + 1 * 256 = 300, and FF FF FF FF gives
      // -1. The cast to unsigned char stops a byte above 7F from spreading its sign over the
      // higher bits.
      for (std::size_t i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(stored.data[i])) << (8 * i);
      value = static_cast<int32_t>(n);
    } else {
      showError("Ошибка несоответствия типов при чтении из реестра: sKeyValueName = " + name);
    }
    return 0;
  });
}

bool clsRegistry::lPutValue(const KeyHandle& handle, std::string_view sKeyValueName,
                            const ValueHolder& value) {
  return guarded("lPutValue: ", false, [&] {
    const auto* text = std::get_if<std::string>(&value);
    registry::Value stored =
        text ? registry::Value::text(*text) : registry::Value::number(std::get<int32_t>(value));
    // The hive gets this rule along with the store, so no separate query is needed beforehand. A
    // text may replace the two string kinds, a number the two number kinds; a refusal comes back
    // as kDataTypeMismatch. The captured pointer looks into value, which outlives the call.
    registry::Hive::ReplaceRule fits = [text](const registry::Value& existing) {
      return text ? isStringKind(existing.kind) : isNumberKind(existing.kind);
    };
    // The write goes by path through a hive object of its own, so handle.key still holds what was
    // read at the opening.
    int code = hive().setValue(handle.key.path(), sKeyValueName, stored, fits);
    if (code == registry::kOk) return true;
    const std::string name(sKeyValueName);
    if (code == registry::kDataTypeMismatch) {
      showError("Ошибка несоответствия типов при записи в реестр: sKeyValueName = " + name);
    } else {
      showError("Ошибка №" + std::to_string(code) + " при вызове функции " +
                (text ? "RegSetStringValue" : "RegSetNumericValue") +
                " (lPutValue): sKeyValueName=" + name + ", sKeyValue=" + (text ? *text : ""));
    }
    return false;
  });
}

}  // namespace ostrel
