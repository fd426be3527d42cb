#include "display_probe.h"

#include "platform/ui/qt/qt_ui.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef OSTREL_WITH_XCB
#include <xcb/xcb.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrel::component {
namespace {

// A server that accepts the connection and then never answers must not hold the process.
constexpr int kXAnswerTimeoutMs = 3000;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Connects to the X server in a child process, so that a server that does not answer costs a
// bounded wait and nothing else: the child is killed then.
bool xServerAnswers() {
#ifdef OSTREL_WITH_XCB
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const char answer = xcb_connection_has_error(connection) == 0 ? '1' : '0';
    xcb_disconnect(connection);
    (void)!::write(fds[1], &answer, 1);
    ::_exit(0);
  }
  ::close(fds[1]);
  char answer = '0';
  pollfd readable{fds[0], POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&readable, 1, kXAnswerTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || ::read(fds[0], &answer, 1) != 1) answer = '0';
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
  return answer == '1';
#else
  return false;
#endif
}

// The Wayland socket: an absolute WAYLAND_DISPLAY, or a name in XDG_RUNTIME_DIR.
bool waylandSocketAccepts(const std::string& display) {
  std::string path = display;
  if (!path.starts_with('/')) {
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + display;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return accepted;
}

}  // namespace

bool prepareDisplay() {
  const std::string chosen = environment("QT_QPA_PLATFORM");
  if (ui::isHeadlessPlatform(chosen)) return false;
  const std::string x11 = environment("DISPLAY");
  const std::string wayland = environment("WAYLAND_DISPLAY");
  const bool wantsX = chosen.empty() || chosen.starts_with("xcb");
  const bool wantsWayland = chosen.empty() || chosen.starts_with("wayland");
  std::string platform;
  if (wantsX && !x11.empty() && xServerAnswers())
    platform = chosen.empty() ? "xcb" : chosen;
  else if (wantsWayland && !wayland.empty() && waylandSocketAccepts(wayland))
    platform = chosen.empty() ? "wayland" : chosen;
  else if (!wantsX && !wantsWayland)
    platform = chosen;  // another platform of the user's choice: Qt tries it
  // Qt tries the platforms in turn: the offscreen one takes over if the chosen one fails.
  ::setenv("QT_QPA_PLATFORM", (platform.empty() ? "offscreen" : platform + ";offscreen").c_str(),
           1);
  // Without a display the offscreen platform must not reach for the X server named in DISPLAY
  // for OpenGL (the browser engine asks for a context at start): one that never answers would
  // hold the process.
  if (platform.empty()) ::setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 1);
  return !platform.empty();
}

}  // namespace ostrel::component
