#include "platform/registry/hive.h"

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_reading.h"
#include "platform/registry/hive_p.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <tuple>

namespace ostrel::registry {

using Json = nlohmann::ordered_json;

namespace {

// A hive file larger than this is not one this program wrote; it is treated as unreadable.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// The hive nests four levels deep; anything much deeper is not a hive.
constexpr int kMaxNesting = 64;

// Takes the errno of a failed open; missing rights and missing memory are told apart, and the rest
// becomes kCannotOpen.
int readErrorCode(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kCannotOpen;
  }
}

int writeErrorCode(int err) { return err == ENOMEM ? kOutOfMemory : kCannotWrite; }

// Works on the text alone: "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/". "."
// and "/" come back as themselves, which is what stops makeFolders from climbing further.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file as read: a document, nothing (a missing or empty file), or a reason why not.
struct Loaded {
  int code = kOk;
  bool corrupt = false;      // read, but not a hive
  bool badDatabase = false;  // not a hive, and it could not be kept aside
  Json doc = Json::object();
  // What fstat told of the file that was read; firstReport tells versions apart by it. It stays
  // zeroed when no file was opened.
  struct stat identity {};
};

Loaded load(const std::string& path) {
  Loaded result;
  try {
    fs::UniqueFd fd;
    std::size_t size = 0;
    if (int err = fs::openRegularFile(path, fd, &size); err != 0) {
      // No file (or no folder) yet: an empty hive.
      if (err == EISDIR || err == EINVAL)
        result.code = kCannotOpen;
      else if (err != ENOENT && err != ENOTDIR)
        result.code = readErrorCode(err);
      return result;
    }
    if (::fstat(fd.get(), &result.identity) != 0 || size > static_cast<std::size_t>(kMaxFileSize)) {
      result.corrupt = size > static_cast<std::size_t>(kMaxFileSize);
      if (!result.corrupt) result.code = kCannotRead;
      return result;
    }
    std::string bytes;
    if (int err = fs::readToEnd(fd.get(), bytes, size); err != 0) {
      result.code = err == ENOMEM ? kOutOfMemory : kCannotRead;
      return result;
    }
    if (bytes.empty()) return result;
    if (bytes.size() > static_cast<std::size_t>(kMaxFileSize) ||
        detail::nestingDepth(bytes) > kMaxNesting) {
      result.corrupt = true;
      return result;
    }
    Json doc = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!detail::isHiveDocument(doc)) {
      result.corrupt = true;
      return result;
    }
    result.doc = std::move(doc);
  } catch (const std::bad_alloc&) {
    result.code = kOutOfMemory;
  } catch (const std::exception&) {
    result.code = kCannotRead;
  }
  return result;
}

// An exclusive lock on the lock file beside the hive, held while the object lives.
class HiveLock {
public:
  // Waits until the lock is free. flock belongs to the open file description and each HiveLock
  // opens its own, so threads of one process exclude each other too. For the same reason, a thread
  // that already holds the lock of this hive would wait for itself.
  explicit HiveLock(const std::string& hivePath) {
    std::string lockPath = hivePath + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
      m_error = errno;
      return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      m_error = errno;
      ::close(m_fd);
      m_fd = -1;
      return;
    }
  }
  // Closing the descriptor releases the lock. The lock file stays: if it were removed, a newcomer
  // could lock a fresh file of that name while another process still held the old one.
  ~HiveLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

  bool held() const { return m_fd >= 0; }
  int error() const { return m_error; }

private:
  int m_fd = -1;
  int m_error = 0;
};

// Makes the folder and every missing folder above it (mode 0700, as for the configuration
// folder). 0 or the errno of the failure.
int makeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = folderOf(folder);
  // Parents come first: with only /a present, a call for /a/b/c makes /a/b and then /a/b/c. The
  // recursion ends at a folder that exists or at a path that is its own parent.
  if (parent != folder) {
    if (int err = makeFolders(parent); err != 0) return err;
  }
  if (::mkdir(folder.c_str(), 0700) == 0) return 0;
  // Another process may have made the folder since the stat above; that counts as success if it is
  // a folder.
  if (errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return errno;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
  return buffer;
}

// Renames the file to a name that is not taken; the new name, or "" when it failed.
std::string keepAside(const std::string& path) {
  const std::string base = path + ".corrupt-" + utcStamp();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    struct stat st {};
    // A taken name leads to the next: base, then base-2, base-3 and so on up to base-100. lstat
    // makes a dangling link count as taken as well, because rename would replace it.
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return std::string();
    if (::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
    return std::string();
  }
  return std::string();
}

// The versions of files that were reported as not kept aside, so that each is reported once.
using FileVersion = std::tuple<std::string, dev_t, ino_t, off_t, long long>;

bool firstReport(const std::string& path, const struct stat& st) {
  static std::mutex mutex;
  static std::set<FileVersion> reported;
  // The modification time counts in nanoseconds (2 s and 5 ns give 2000000005), so a damaged file
  // that is edited and still damaged is reported again. The set lasts as long as the process.
  FileVersion version{
      path, st.st_dev, st.st_ino, st.st_size,
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  std::lock_guard<std::mutex> guard(mutex);
  return reported.insert(version).second;
}

// A file found not to be a hive: kept aside and reported, then an empty hive. The caller holds
// the lock when it can.
void recover(const std::string& path, Loaded& loaded) {
  // With corrupt cleared and an empty document in place, callers can go on as with a new hive.
  // badDatabase then decides: modify refuses to write when it is set, while openKey does not look
  // at it and reads an empty hive.
  loaded.corrupt = false;
  loaded.doc = Json::object();
  std::string aside = keepAside(path);
  if (!aside.empty()) {
    ui::showMessage(detail::keptAsideMessage(path, aside), ui::Icon::Warning);
    return;
  }
  loaded.badDatabase = true;
  if (firstReport(path, loaded.identity))
    ui::showMessage(detail::notKeptAsideMessage(path), ui::Icon::Warning);
}

// The stored name of the key at a path of parts, or nullptr.
const std::string* findKeyName(const Json& keys, const std::string& path) {
  // The exact spelling is tried first, so it wins if the file holds two paths that differ only in
  // case. The pointer returned leads into keys, so copy the name before adding a record.
  auto exact = keys.find(path);
  if (exact != keys.end()) return &exact.key();
  const std::string folded = text::foldCase(path);
  for (auto it = keys.begin(); it != keys.end(); ++it)
    if (text::foldCase(it.key()) == folded) return &it.key();
  return nullptr;
}

// Searches like findKeyName, exact spelling before folded, and gives end() when neither matches.
Json::iterator findValue(Json& values, std::string_view name) {
  auto exact = values.find(std::string(name));
  if (exact != values.end()) return exact;
  const std::string folded = text::foldCase(name);
  for (auto it = values.begin(); it != values.end(); ++it)
    if (text::foldCase(it.key()) == folded) return it;
  return values.end();
}

// Splits a key path into its parts. A final "\" is allowed; an empty part, or a path that is
// not UTF-8, is refused.
int splitKeyPath(std::string_view keyPath, std::vector<std::string>& parts) {
  // "Software\Ostrel\" gives two parts, while "" and "\" give none, which names the root. "\A" and
  // "A\\B" are refused for their empty part.
  parts.clear();
  if (!text::isValidUtf8(keyPath)) return kInvalidParameter;
  if (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  if (keyPath.empty()) return kOk;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = keyPath.find('\\', start);
    std::string_view part =
        keyPath.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return kInvalidParameter;
    parts.emplace_back(part);
    if (end == std::string_view::npos) return kOk;
    start = end + 1;
  }
}

std::string joinParts(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '\\';
    path += parts[i];
  }
  return path;
}

Json& keysOf(Json& doc) {
  if (!doc.contains("keys")) doc["keys"] = Json::object();
  return doc["keys"];
}

// The stored path of the key, made with every missing key on the way; changed tells whether
// anything was added. Parts that exist keep their stored spelling.
std::string makeKeys(Json& doc, const std::vector<std::string>& parts, bool& changed) {
  // Each level has a record of its own under its full path. With "Software" and "Software\Ostrel"
  // stored, "SOFTWARE\ostrel\Main" finds both and adds "Software\Ostrel\Main", so a new key takes
  // over the spelling of its parents.
  Json& keys = keysOf(doc);
  std::string stored;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = i == 0 ? parts[i] : stored + "\\" + parts[i];
    if (const std::string* found = findKeyName(keys, candidate)) {
      stored = *found;
    } else {
      keys[candidate] = Json::object();
      stored = candidate;
      changed = true;
    }
  }
  // The root keeps its values under the empty path. The loop does not run for it, so its record is
  // made here.
  if (parts.empty() && !keys.contains("")) {
    keys[""] = Json::object();
    changed = true;
  }
  return stored;
}

void fillKey(const Json& doc, const std::string& storedPath, std::string& keyPath,
             std::vector<std::pair<std::string, Value>>& values) {
  // If "keys" or the record is missing, the key still gets its path but no values; this is how the
  // root of an empty hive opens.
  keyPath = storedPath;
  values.clear();
  auto keys = doc.find("keys");
  if (keys == doc.end()) return;
  auto record = keys->find(storedPath);
  if (record == keys->end()) return;
  for (auto it = record->begin(); it != record->end(); ++it)
    values.emplace_back(it.key(), detail::decodeValue(it.value()));
}

// The file a write replaces: the target of a hive file that is a symbolic link (a settings
// folder kept elsewhere stays linked), else the file itself.
std::string replacedFile(const std::string& path) {
  // Renaming a new file over a link would replace the link, so the path of its target is needed. A
  // link that cannot be resolved, such as a dangling one, gives back its own path.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* target = ::realpath(path.c_str(), nullptr);
  if (!target) return path;
  std::string resolved = target;
  // realpath allocated the buffer with malloc because it was given a null one.
  std::free(target);
  return resolved;
}

// Read-modify-write under the lock. change gets the document and says whether it changed it;
// its result is the operation's result, and the file is written when it is kOk and something
// changed.
int modify(const std::string& path, const std::function<int(Json&, bool&)>& change) {
  try {
    // defaultFilePath gives an empty path when there is no home folder.
    if (path.empty()) return kCannotWrite;
    if (int err = makeFolders(folderOf(path)); err != 0) return writeErrorCode(err);
    HiveLock lock(path);
    if (!lock.held()) return writeErrorCode(lock.error());
    // The order matters: the lock file needs its folder, and the load must follow the lock. A
    // document read before it could miss another writer's change and then overwrite it.
    Loaded loaded = load(path);
    if (loaded.corrupt) recover(path, loaded);
    // Leaving here keeps a damaged file that could not be renamed from being overwritten.
    if (loaded.badDatabase) return kBadDatabase;
    if (loaded.code != kOk) return loaded.code;
    bool changed = false;
    int result = change(loaded.doc, changed);
    // The callback edits only the document in memory, so returning here drops whatever it did
    // before it failed.
    if (result != kOk || !changed) return result;
    // A hive without a version gets 1 on its first write. An existing version is kept, as are
    // other members that this code does not know.
    if (!loaded.doc.contains("version")) loaded.doc["version"] = 1;
    // dump throws on a string that is not UTF-8, and the handler below turns that into
    // kCannotWrite. Key paths, value names and text are checked before they enter the document.
    std::string bytes = loaded.doc.dump(2) + "\n";
    if (int err = fs::writeFileAtomically(replacedFile(path), bytes); err != 0)
      return writeErrorCode(err);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::exception&) {
    return kCannotWrite;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace detail {

std::string keptAsideMessage(const std::string& path, const std::string& aside) {
  return "Файл настроек " + path + " повреждён и не может быть прочитан. Он сохранён под именем " +
         aside + ", настройки начаты заново.";
}

std::string notKeptAsideMessage(const std::string& path) {
  return "Файл настроек " + path +
         " повреждён и не может быть прочитан, а переименовать его не удалось. Настройки не "
         "будут сохраняться, пока этот файл не исправлен или не удалён.";
}

// Counts brackets outside strings: {"a":[1,{"b":"]"}]} gives 3. Whether they match is not checked,
// so malformed bytes get a number too and are left to the parser.
int nestingDepth(std::string_view bytes) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : bytes) {
    if (inString) {
      // The character after a backslash is skipped, so \" does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) deepest = depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// Checks just the shape that lookups rely on: an object whose "keys", if present, is an object of
// objects. Single values are not examined; decodeValue handles a bad one by itself, so it does not
// condemn the whole file.
bool isHiveDocument(const Json& doc) {
  if (!doc.is_object()) return false;
  auto keys = doc.find("keys");
  if (keys == doc.end()) return true;
  if (!keys->is_object()) return false;
  for (const auto& record : *keys)
    if (!record.is_object()) return false;
  return true;
}

namespace {

// These names are part of the file format, and decodeValue must accept the same spellings. It does
// not list "other", so a value written under that name reads back as Other without bytes.
const char* kindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::String:
      return "string";
    case ValueKind::ExpandString:
      return "expandable-string";
    case ValueKind::Binary:
      return "binary";
    case ValueKind::Number:
      return "number";
    case ValueKind::NumberBigEndian:
      return "number-big-endian";
    case ValueKind::Other:
      break;
  }
  return "other";
}

bool isStringKind(ValueKind kind) {
  return kind == ValueKind::String || kind == ValueKind::ExpandString;
}
bool isNumberKind(ValueKind kind) {
  return kind == ValueKind::Number || kind == ValueKind::NumberBigEndian;
}

std::string toHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses an odd length or a character that is not a hex digit. bytes may by then hold the pairs
// already decoded, so use it only when the result is true. "3f" gives one byte, 3 * 16 + 15 = 63.
bool fromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = hexDigit(hex[i]);
    int low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// data must hold at least four bytes. 01 00 00 00 gives 1 as little-endian and 16777216 as
// big-endian. The step through unsigned char keeps bytes from 0x80 up from spreading their sign
// into the higher bits.
uint32_t fourBytes(std::string_view data, bool bigEndian) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) {
    auto byte =
        static_cast<uint32_t>(static_cast<unsigned char>(data[static_cast<std::size_t>(i)]));
    n |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
  }
  return n;
}

// The inverse of fourBytes: 258 gives 02 01 00 00, or 00 00 01 02 when bigEndian is set.
std::string bytesOf(uint32_t n, bool bigEndian) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i)
    data[static_cast<std::size_t>(i)] =
        static_cast<char>((n >> (bigEndian ? 8 * (3 - i) : 8 * i)) & 0xff);
  return data;
}

}  // namespace

// A record that does not fit the format gives Other without bytes instead of an error, so one odd
// value does not keep its key from opening.
Value decodeValue(const Json& record) {
  Value other{ValueKind::Other, std::string()};
  if (!record.is_object()) return other;
  auto kindField = record.find("kind");
  if (kindField == record.end() || !kindField->is_string()) return other;
  const std::string& name = kindField->get_ref<const std::string&>();
  Value value;
  if (name == "string") {
    value.kind = ValueKind::String;
  } else if (name == "expandable-string") {
    value.kind = ValueKind::ExpandString;
  } else if (name == "binary") {
    value.kind = ValueKind::Binary;
  } else if (name == "number") {
    value.kind = ValueKind::Number;
  } else if (name == "number-big-endian") {
    value.kind = ValueKind::NumberBigEndian;
  } else {
    return other;
  }
  // "hex" is accepted for every known kind and goes before the other fields, since encodeValue
  // falls back on it for strings and numbers whose bytes do not have the usual form.
  if (auto hex = record.find("hex"); hex != record.end()) {
    if (!hex->is_string() || !fromHex(hex->get_ref<const std::string&>(), value.data)) return other;
    return value;
  }
  if (auto textField = record.find("text"); textField != record.end() && isStringKind(value.kind)) {
    if (!textField->is_string()) return other;
    value.data = textField->get_ref<const std::string&>();
    // The file leaves out the terminating NUL; with it restored, "abc" takes 4 bytes.
    value.data += '\0';
    return value;
  }
  if (auto number = record.find("number"); number != record.end() && isNumberKind(value.kind)) {
    if (!number->is_number_integer()) return other;
    int64_t n = number->get<int64_t>();
    // The range is checked before narrowing to 32 bits: 4294967295 is refused, while -1 gives ff
    // ff ff ff.
    if (n < INT32_MIN || n > INT32_MAX) return other;
    value.data = bytesOf(static_cast<uint32_t>(static_cast<int32_t>(n)),
                         value.kind == ValueKind::NumberBigEndian);
    return value;
  }
  return other;
}

// Uses the readable form where decodeValue can rebuild the same bytes from it, and hex otherwise.
Json encodeValue(const Value& value) {
  Json record = Json::object();
  record["kind"] = kindName(value.kind);
  const std::string& data = value.data;
  // Text needs one NUL, at the very end, and valid UTF-8 before it. A string "ab" with its NUL is
  // written as text, but without the NUL it becomes hex "6162", because decoding text would add a
  // byte.
  if (isStringKind(value.kind) && !data.empty() && data.back() == '\0') {
    std::string_view body(data.data(), data.size() - 1);
    if (body.find('\0') == std::string_view::npos && text::isValidUtf8(body)) {
      record["text"] = std::string(body);
      return record;
    }
  }
  if (isNumberKind(value.kind) && data.size() == 4) {
    // The signed form matches the range decodeValue accepts: ff ff ff ff is written as -1.
    record["number"] =
        static_cast<int32_t>(fourBytes(data, value.kind == ValueKind::NumberBigEndian));
    return record;
  }
  record["hex"] = toHex(data);
  return record;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------

Value Value::text(std::string_view text, ValueKind kind) {
  // The NUL counts towards the size, so empty text is one byte long.
  Value value{kind, std::string(text)};
  value.data += '\0';
  return value;
}

Value Value::number(int32_t number) {
  Value value{ValueKind::Number, std::string(4, '\0')};
  auto n = static_cast<uint32_t>(number);
  // Shifts put the low byte first whatever the machine's byte order, the layout that
  // ValueKind::Number calls for.
  for (std::size_t i = 0; i < 4; ++i) value.data[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return value;
}

const Value* Key::find(std::string_view name) const {
  // All names are compared exactly before any are folded, so an exact match late in the list beats
  // an earlier one that differs in case.
  for (const auto& entry : m_values)
    if (entry.first == name) return &entry.second;
  const std::string folded = text::foldCase(name);
  for (const auto& entry : m_values)
    if (text::foldCase(entry.first) == folded) return &entry.second;
  return nullptr;
}

// A 4-byte value with bufferSize 3 gives kMoreData and size 4, which tells the caller how much
// room to offer. On kNotFound, kind and size are left as they were.
int Key::query(std::string_view name, std::size_t bufferSize, ValueKind& kind,
               std::size_t& size) const {
  const Value* value = find(name);
  if (!value) return kNotFound;
  kind = value->kind;
  size = value->data.size();
  return size > bufferSize ? kMoreData : kOk;
}

int Key::read(std::string_view name, std::size_t bufferSize, Value& value) const {
  const Value* found = find(name);
  if (!found) return kNotFound;
  // A value of exactly bufferSize bytes still fits.
  if (found->data.size() > bufferSize) return kMoreData;
  value = *found;
  return kOk;
}

Hive::Hive(std::string filePath) : m_path(std::move(filePath)) {}

// A relative XDG_CONFIG_HOME or HOME is passed over, and the last resort is the home folder of the
// effective user's passwd entry. Trailing slashes are cut and "/" becomes empty before joining, so
// HOME=/home/u/ gives /home/u/.config/Ostrel/registry.json and HOME=/ gives
// /.config/Ostrel/registry.json.
std::string Hive::defaultFilePath() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home;
    if (const char* fromEnvironment = std::getenv("HOME");
        fromEnvironment && fromEnvironment[0] == '/') {
      home = fromEnvironment;
    } else {
      struct passwd entry {};
      struct passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
          found->pw_dir && found->pw_dir[0] == '/')
        home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    config = (home == "/" ? std::string() : home) + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return (config == "/" ? std::string() : config) + "/Ostrel/registry.json";
}

// Each call reads the file anew, so a Key opened earlier does not follow later changes.
int Hive::openKey(std::string_view keyPath, Key& key) const {
  try {
    std::vector<std::string> parts;
    if (int code = splitKeyPath(keyPath, parts); code != kOk) return code;
    // With kNotFound here, createKey goes on to modify, which answers an empty path with
    // kCannotWrite.
    if (m_path.empty()) return kNotFound;
    Loaded loaded = load(m_path);
    if (loaded.corrupt) {
      HiveLock lock(m_path);  // when it can be had: a folder we may not write still gets a report
      // Between the first load and the lock, another process may have moved the damaged file away
      // and written a new one. Without this second load, recover would rename that good hive.
      loaded = load(m_path);
      if (loaded.corrupt) recover(m_path, loaded);
    }
    if (loaded.code != kOk) return loaded.code;
    std::string stored;
    if (!parts.empty()) {
      auto keys = loaded.doc.find("keys");
      if (keys == loaded.doc.end()) return kNotFound;
      const std::string* found = findKeyName(*keys, joinParts(parts, parts.size()));
      if (!found) return kNotFound;
      stored = *found;
    }
    fillKey(loaded.doc, stored, key.m_path, key.m_values);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::exception&) {
    return kCannotRead;
  }
}

// Looks without the lock first, so opening a key that exists writes nothing. Only kNotFound leads
// on to modify. If another process creates the key in between, makeKeys finds it, changed stays
// false and the file is left alone.
int Hive::createKey(std::string_view keyPath, Key& key) const {
  int opened = openKey(keyPath, key);
  if (opened != kNotFound) return opened;
  std::vector<std::string> parts;
  if (int code = splitKeyPath(keyPath, parts); code != kOk) return code;
  return modify(m_path, [&](Json& doc, bool& changed) {
    std::string stored = makeKeys(doc, parts, changed);
    // This runs before the file is written, so what key holds counts only when createKey returns
    // kOk.
    fillKey(doc, stored, key.m_path, key.m_values);
    return kOk;
  });
}

int Hive::setValue(std::string_view keyPath, std::string_view name, const Value& value,
                   const ReplaceRule& mayReplace) const {
  std::vector<std::string> parts;
  if (int code = splitKeyPath(keyPath, parts); code != kOk) return code;
  if (!text::isValidUtf8(name)) return kInvalidParameter;
  return modify(m_path, [&](Json& doc, bool& changed) {
    std::string stored = makeKeys(doc, parts, changed);
    // makeKeys has found or made this record, so the index does not add one.
    Json& values = keysOf(doc)[stored];
    auto existing = findValue(values, name);
    if (existing != values.end()) {
      // The rule sees the decoded value; a record that cannot be decoded reaches it as Other
      // without bytes. An empty rule allows every replacement.
      if (mayReplace && !mayReplace(detail::decodeValue(existing.value())))
        return kDataTypeMismatch;
      // Assigning through the iterator keeps the stored name and its place in the file.
      existing.value() = detail::encodeValue(value);
    } else {
      values[std::string(name)] = detail::encodeValue(value);
    }
    // Set even if the new value equals the old one, so an accepted setValue rewrites the file.
    changed = true;
    return kOk;
  });
}

}  // namespace ostrel::registry
