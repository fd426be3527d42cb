#pragma once
// Permissions mean nothing to root: a test that relies on them runs its body in a child process
// as the user nobody then (as the same user otherwise), and gets back the text the body wrote.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ostrel::testing {

inline constexpr uid_t kNobody = 65534;

// The body's text, or a line that says why the child could not give it.
inline std::string runUnprivileged(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "no fork";
  }
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      out = "the user could not be changed";
    else
      out = body();
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    out += "\nthe child did not end well";
  return out;
}

}  // namespace ostrel::testing
