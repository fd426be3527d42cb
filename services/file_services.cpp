#include "services/file_services.h"

#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "services/file_services_p.h"
#include "services/messages.h"
#include "services/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace ostrel {
namespace {

// Identical failures of one step that are put to the user in a row before the step gives up.
constexpr int kMaxPromptsForSameFailure = 3;

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The path without spaces around it and without its final separators; "/" stays "/".
std::string withoutFinalSeparators(std::string_view path) {
  // Spaces go first, so that separators in front of them are reached: " /a/b// " becomes "/a/b".
  // RemoveDir needs this form because lstat on "link/" would follow the link.
  std::string t(trimSpaces(path));
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return t;
}

// Owns one descriptor and closes it on leaving the scope; copying is deleted because two owners
// would close the same number twice.
class Fd {
public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }

private:
  int m_fd;
};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A listing of the folder behind fd, from a duplicate so that fd stays usable.
DirHandle listFolder(int fd) {
  // closedir also closes the descriptor it was given, hence the duplicate. Both share one read
  // position, so a second listing from the same fd would begin at the end; the callers open a
  // fresh fd for each listing.
  int copy = ::dup(fd);
  if (copy < 0) return nullptr;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return nullptr;
  }
  return DirHandle(d);
}

bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

bool emptyFolderAt(int fd);

// Removes the subfolder name of the folder behind parentFd with all it holds. The subfolder is
// opened without following a link, so a link that took its place is removed itself.
bool removeFolderAt(int parentFd, const std::string& name) {
  Fd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    if (errno == ENOENT) return true;
    // A link or a plain file fails to open with one of these codes; unlinkat then takes away the
    // entry itself and leaves a link's target alone.
    if (errno == ELOOP || errno == ENOTDIR) return ::unlinkat(parentFd, name.c_str(), 0) == 0;
    return false;
  }
  if (!emptyFolderAt(folder.get())) return false;
  // If emptyFolderAt left a file it could not delete, the folder is not empty and the removal
  // fails here.
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Deletes the files (links included) of the folder behind fd in listing order, failures
// ignored, then removes its subfolders in the same order; False at the first that stays.
bool emptyFolderAt(int fd) {
  // Subfolders are noted first and entered after the listing is closed, so the descent holds one
  // descriptor per level instead of two.
  std::vector<std::string> subfolders;
  {
    DirHandle listing = listFolder(fd);
    if (!listing) return false;
    while (const dirent* entry = ::readdir(listing.get())) {
      if (isDotEntry(entry->d_name)) continue;
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        subfolders.emplace_back(entry->d_name);
      } else {
        ::unlinkat(fd, entry->d_name, 0);
      }
    }
  }
  for (const std::string& name : subfolders) {
    if (!removeFolderAt(fd, name)) return false;
  }
  return true;
}

// Creates every missing folder of the path without asking anything; 0 or the errno value.
int makeFoldersQuietly(const std::string& path) {
  std::string t = withoutFinalSeparators(path);
  if (t.empty() || t.front() != '/') return ENOENT;
  // Makes a folder at each separator and at the end: "/a/b" gives "/a" at pos 2 and "/a/b" at pos
  // 4. EEXIST is accepted because upper levels normally exist already; the stat after the loop
  // catches a plain file of that name.
  for (std::size_t pos = 1; pos <= t.size(); ++pos) {
    if (pos != t.size() && t[pos] != '/') continue;
    std::string level = t.substr(0, pos);
    if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(t.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: "$HOME/..." or an absolute path.
std::string documentsFromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    // Lines that do not fit are skipped, and a later good line replaces an earlier one, since the
    // loop runs to the end of the file. A file that cannot be opened gives an empty result.
    if (l.substr(0, key.size()) != key) continue;
    l.remove_prefix(key.size());
    if (l.empty() || l.front() != '"') continue;
    l.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (l[i] == '\\' && i + 1 < l.size()) {
        value += l[++i];
      } else if (l[i] == '"') {
        closed = true;
        break;
      } else {
        value += l[i];
      }
    }
    if (!closed) continue;
    constexpr std::string_view homeVar = "$HOME";
    // $HOME must be the whole value or be followed by a slash: with home "/home/u", "$HOME/Docs"
    // gives "/home/u/Docs", while "$HOMEX" matches neither branch. With no home known the line is
    // skipped.
    if (value.compare(0, homeVar.size(), homeVar) == 0 &&
        (value.size() == homeVar.size() || value[homeVar.size()] == '/')) {
      if (home.empty()) continue;
      found = home + value.substr(homeVar.size());
    } else if (!value.empty() && value.front() == '/') {
      found = value;
    }
  }
  return found;
}

// The environment variable wins, then the user-dirs.dirs file, then "Documents" under the home
// folder. The folder returned need not exist.
std::string documentsFolder() {
  const char* fromEnvironment = std::getenv("XDG_DOCUMENTS_DIR");
  if (fromEnvironment && fromEnvironment[0] == '/') return fromEnvironment;
  std::string home = homeFolder();
  std::string config;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') {
    config = configHome;
  } else if (!home.empty()) {
    config = home + "/.config";
  }
  if (!config.empty()) {
    std::string found = documentsFromUserDirs(config + "/user-dirs.dirs", home);
    if (!found.empty()) return found;
  }
  if (home.empty()) return std::string();
  return home + "/Documents";
}

// The executable's file name without extension; it does not change while the process runs.
std::string readExecutableName() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  std::string name;
  if (n > 0) name = GetFileName(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

const std::string& executableName() {
  static const std::string name = readExecutableName();
  return name;
}

}  // namespace

std::string GetTempDir() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  // A relative value would make the work area depend on the current folder.
  if (fromEnvironment && fromEnvironment[0] == '/') {
    std::string path = fromEnvironment;
    if (DirExists(path)) return path;
  }
  std::string path = "/tmp";
  if (DirExists(path)) return path;
  return std::string();
}

namespace {

// The private area's name under the temporary folder, whether or not it is usable.
std::string privateTempDirName(const std::string& temp) {
  // No separator is added, so temp must end in one: "/tmp/" and user number 1000 give
  // "/tmp/ostrel-1000".
  return temp + "ostrel-" + std::to_string(::geteuid());
}

// The work folder's name below a root.
std::string workDirBelow(const std::string& root, std::string_view subfolder,
                         std::string_view applicationName) {
  std::string application(applicationName);
  if (application.empty()) application = executableName();
  std::string path = root + "Ostrel_" + text::toUpper(application) + "/";
  if (!subfolder.empty()) {
    path += subfolder;
    path += "/";
  }
  return path;
}

}  // namespace

std::string privateTempDir() {
  std::string temp = GetTempDir();
  if (temp.empty()) return std::string();
  const uid_t uid = ::geteuid();
  std::string dir = privateTempDirName(temp);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::string();
  // Other users may share the temporary folder and could have made this name first. The entry must
  // therefore be a real folder, which lstat tells without following a link, belong to the
  // effective user and give group and others no rights: mode 0700 passes, 0755 is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) return std::string();
  return dir + "/";
}

std::string GetWorkDirName(std::string_view subfolder, std::string_view applicationName) {
  std::string root = privateTempDir();
  if (root.empty()) return std::string();
  return workDirBelow(root, subfolder, applicationName);
}

bool CreateWorkDir(std::string_view subfolder, bool emptyIt, std::string& path,
                   std::string_view applicationName) {
  path = GetWorkDirName(subfolder, applicationName);
  if (path.empty()) {
    // The private area is missing or refused: the message names the folder that could not be
    // made, as the user would look for it.
    const std::string temp = GetTempDir();
    const std::string intended =
        temp.empty() ? std::string()
                     : workDirBelow(privateTempDirName(temp) + "/", subfolder, applicationName);
    ui::showMessage("Ошибка при создании каталога " + intended, ui::Icon::Error);
    return false;
  }
  return CreateDirWithMsg(path, emptyIt);
}

bool CreateDirWithMsg(std::string& path, bool emptyIt) {
  // ForceDir takes the path by reference and a failure clears it, so the name for the message is
  // kept here.
  const std::string copy = path;
  if (!path.empty() && !ForceDir(path, emptyIt)) path.clear();
  if (path.empty()) {
    ui::showMessage("Ошибка при создании каталога " + copy, ui::Icon::Error);
    return false;
  }
  return true;
}

// Makes the folder and what is missing above it. "/a/b/" is cut to "/a/b", and its parent "/a/"
// goes through the same function first, until a level exists or nothing is left above. Parents are
// passed false, so emptyIt touches the last folder alone.
bool ForceDir(std::string& path, bool emptyIt) {
  bool success = DirExists(path);
  if (!success) {
    std::string t(trimSpaces(path));
    while (!t.empty() && t.back() == '/') t = std::string(trimSpaces(t.substr(0, t.size() - 1)));
    if (t.empty()) return false;
    const std::size_t pos = t.rfind('/');
    if (pos == std::string::npos) return false;  // a relative name with nothing above it
    std::string parent = t.substr(0, pos + 1);
    if (!ForceDir(parent, false)) return false;
    int lastFailure = 0;
    int prompts = 0;
    for (;;) {
      if (::mkdir(t.c_str(), 0777) == 0) break;
      const int failure = errno;
      // Something already there, or the level above gone: DirExists below tells.
      if (failure == EEXIST || failure == ENOTDIR || failure == ENOENT) break;
      // The counter runs per kind of failure: three questions for the same errno, and the fourth
      // such failure in a row gives up without asking. A different errno starts it again.
      if (failure != lastFailure) prompts = 0;
      if (prompts >= kMaxPromptsForSameFailure) return false;
      lastFailure = failure;
      ++prompts;
      setCurrentErrorFromErrno(failure, ErrnoSubject::Path);
      if (AskFileErrorAction("при создании каталога " + path, false) != ui::Answer::Retry) {
        return false;
      }
    }
    success = DirExists(t);
  }
  // The outcome of emptying is not passed on: true means that the folder exists.
  if (success) ClearDir(path, emptyIt);
  return success;
}

// Empties the folder but keeps it. With doIt false or an empty path nothing happens and the answer
// is true; otherwise path is rewritten by AddBackslash. Files that could not be deleted do not
// make the answer false, subfolders that stay do.
bool ClearDir(std::string& path, bool doIt) {
  if (!doIt || path.empty()) return true;
  path = AddBackslash(path);
  if (path.empty()) return true;
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return false;
  return emptyFolderAt(folder.get());
}

bool RemoveDir(std::string_view path) {
  // A link is removed as a link and its target kept. This must come before ClearDir, which would
  // follow the link and empty the target.
  const std::string bare = withoutFinalSeparators(path);
  struct stat st {};
  if (!bare.empty() && ::lstat(bare.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return ::unlink(bare.c_str()) == 0;
  }
  std::string folder(path);
  if (!DirExists(folder)) return true;
  if (!ClearDir(folder, true)) return false;
  return ::rmdir(folder.c_str()) == 0;
}

void RemoveDirIfSet(std::string_view path) {
  if (!path.empty()) RemoveDir(path);
}

void ClearDirFiles(std::string_view folder) {
  // An empty name must stop here, since DeleteFiles reads a pattern without a folder as the
  // current folder. Subfolders stay, as DeleteFiles skips them.
  if (!folder.empty()) DeleteFiles(AddBackslash(folder) + "*.*");
}

void DeleteFiles(std::string_view pattern, LetterCase letterCase) {
  if (trimSpaces(pattern).empty()) return;
  const std::string name = GetFileName(pattern);
  if (name.empty()) return;
  std::string dir = GetFileDir(pattern);
  if (dir.empty()) dir = ".";
  Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return;
  std::vector<std::string> matches;
  if (name.find_first_of("*?") == std::string::npos && letterCase == LetterCase::Counts) {
    matches.push_back(name);
  } else {
    DirHandle listing = listFolder(folder.get());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing.get())) {
      if (isDotEntry(entry->d_name)) continue;
      if (nameMatchesPattern(name, entry->d_name, letterCase)) matches.emplace_back(entry->d_name);
    }
  }
  for (const std::string& match : matches) {
    struct stat st {};
    if (::fstatat(folder.get(), match.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) ::unlinkat(folder.get(), match.c_str(), 0);
  }
}

bool CanWriteToDir(std::string_view folder, bool showMessage) {
  // No folder: nothing to probe, and the current folder is not the one asked about.
  if (trimSpaces(folder).empty()) return true;
  // Creating a file is the test, since permission bits do not tell of a read-only file system.
  // mkostemp replaces the six X in probe, so the unlink names the file just made.
  std::string probe = AddBackslash(folder) + ".ostrel-probe-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  const int failure = errno;
  std::string message;
  switch (errorNumberFromErrno(failure, ErrnoSubject::Path)) {
    case 70:
      message = "Нет доступа на запись в каталог " + std::string(folder);
      break;
    case 75:
      message = "Недостаточно прав для записи в каталог " + std::string(folder);
      break;
    default:
      // Failures with other numbers do not count against the folder, so true is no proof that a
      // write will succeed.
      return true;
  }
  if (showMessage) ui::showMessage(message, ui::Icon::Warning);
  return false;
}

std::string GetLongFileName(std::string_view path) {
  std::string given(path);
  if (given.empty()) return given;
  // Given no buffer, realpath allocates the result with malloc, hence the free deleter. It
  // resolves links and "..", and fails for a path that does not exist; the given text is then
  // returned after a message.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) {
    const int failure = errno;
    if (failure != 0) {
      setCurrentErrorFromErrno(failure);
      ui::showMessage("Ошибка " + std::to_string(currentError().number) +
                          " при вызове функции GetLongPathNameA",
                      ui::Icon::Error);
    }
    return given;
  }
  return resolved.get();
}

int GetFolderPath(int kind, bool create, std::string& path, bool showMessage) {
  path.clear();
  // EINVAL stands until a known kind clears it. Kind 5, the documents folder, is the one handled;
  // another kind ends with result 3 and an empty path.
  int failure = EINVAL;
  std::string folder;
  if (kind == 5) {
    folder = std::string(trimSpaces(documentsFolder()));
    failure = folder.empty() ? ENOENT : 0;
  }
  if (failure == 0) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
      failure = errno;
      if (failure == ENOENT && create) failure = makeFoldersQuietly(folder);
    } else if (!S_ISDIR(st.st_mode)) {
      failure = ENOTDIR;
    }
  }
  if (failure != 0) {
    setCurrentErrorFromErrno(failure, ErrnoSubject::Path);
    if (showMessage) {
      ui::showMessage("Ошибка " + std::to_string(currentError().number) +
                          " при вызове функции SHGetSpecialFolderPath.",
                      ui::Icon::Error);
    }
    return 3;
  }
  path = AddBackslash(folder);
  return 0;
}

namespace detail {

// Starts xdg-open and returns its process id, which the caller must wait for; on failure the
// result is -1, with the error number in *failure when that pointer is given. The spawn functions
// return their error instead of setting errno.
pid_t spawnOpener(std::string_view file, std::string_view workDir, bool keepOutput, int* failure) {
  int ignored = 0;
  int& error = failure ? *failure : ignored;
  error = 0;
  std::string argument(file);
  // A relative name that starts with "-" would read as an option of the opener.
  if (!argument.empty() && argument.front() == '-') argument = "./" + argument;
  const std::string folder(workDir);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if ((error = posix_spawn_file_actions_init(&actions)) != 0) return -1;
  if ((error = posix_spawnattr_init(&attributes)) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // The child would otherwise inherit this process's blocked and ignored signals; it starts with
  // nothing blocked and default handling.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!keepOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The folder changes in the child alone, so a relative file name is looked up from workDir while
  // this process keeps its current folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = -1;
  error = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace detail

bool OpenWithShell(std::string_view /*verb*/, std::string_view file, std::string_view workDir,
                   bool showShellErrors) {
  int failure = 0;
  std::string target(file);
  // Mirrors the child's folder change for the existence check: "a.xml" with workDir "/d" is looked
  // for in /d, while the opener gets the unjoined name because it starts in that folder.
  if (!target.empty() && target.front() != '/' && !workDir.empty()) {
    target = AddBackslash(workDir) + target;
  }
  struct stat st {};
  if (target.empty()) {
    failure = ENOENT;
  } else if (::stat(target.c_str(), &st) != 0) {
    failure = errno;
  }
  pid_t pid = -1;
  if (failure == 0) pid = detail::spawnOpener(file, workDir, showShellErrors, &failure);
  if (pid < 0) {
    if (failure == 0) failure = EINVAL;
    setCurrentErrorFromErrno(failure);
    ui::showMessage("Ошибка " + std::to_string(currentError().number) + " при выполнении операции.",
                    ui::Icon::Error);
    return false;
  }
  // The opener hands the file on and ends; it is reaped aside so the caller never waits.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  // True tells that the opener was started, not that the file was shown.
  return true;
}

}  // namespace ostrel
