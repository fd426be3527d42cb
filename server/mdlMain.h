#pragma once
// The start-up rules of the component process: a second copy and a start by hand are refused
// with a message; otherwise the process goes on serving object requests. The platform facts
// come through a small probe, so the rules run without a bus in tests.

#include <string>

namespace ostrel {

class StartupProbe {
public:
  virtual ~StartupProbe() = default;
  // Another process of the component is running (it owns the component's bus name).
  virtual bool anotherCopyRunning() = 0;
  // The process was started to serve a client's request for an object.
  virtual bool startedForClient() = 0;
};

// Application title + " уже запущен        ." (eight blanks before the full stop).
std::string alreadyRunningText();
// Application title + " не предназначен для запуска в автономном режиме.".
std::string standaloneText();

// The start-up procedure: true to go on serving; false after the information box that says
// why the process must end. The second copy is checked first.
bool startup(StartupProbe& probe) noexcept;

}  // namespace ostrel
