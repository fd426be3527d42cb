/*
 * Finds the message box and wait cursor in force and holds the two prompters that need no window.
 * A thread-local pointer wins over an atomic process-wide one; for prompters a static
 * HeadlessPrompter comes last, while waitCursor may return nullptr. The pointers are not owned, so
 * an installed object must outlive its use.
 */
#include "platform/ui/prompter.h"

#include "platform/ui/wait_cursor.h"

#include <atomic>
#include <cstdio>

namespace ostrel::ui {
namespace {

std::atomic<Prompter*> g_processPrompter{nullptr};
thread_local Prompter* t_threadPrompter = nullptr;

std::atomic<WaitCursor*> g_processCursor{nullptr};
thread_local WaitCursor* t_threadCursor = nullptr;

}  // namespace

const char* iconName(Icon icon) {
  switch (icon) {
    case Icon::Error:
      return "error";
    case Icon::Warning:
      return "warning";
    case Icon::Information:
      return "information";
    case Icon::Question:
      return "question";
    case Icon::None:
      break;
  }
  return "none";
}

Answer HeadlessPrompter::show(const Message& message) {
  std::string line = message.title + ": " + iconName(message.icon) + ": " + message.text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return message.defaultAnswer;
}

Answer RecordingPrompter::show(const Message& message) {
  m_messages.push_back(message);
  // Scripted answers are used up in order; the message is recorded before that, with or without a
  // script.
  if (m_script.empty()) return message.defaultAnswer;
  Answer a = m_script.front();
  m_script.pop_front();
  return a;
}

std::vector<std::string> RecordingPrompter::texts() const {
  std::vector<std::string> out;
  for (const auto& m : m_messages) out.push_back(m.text);
  return out;
}

Prompter& prompter() {
  if (t_threadPrompter) return *t_threadPrompter;
  if (Prompter* p = g_processPrompter.load()) return *p;
  static HeadlessPrompter headless;
  return headless;
}

void setProcessPrompter(Prompter* p) { g_processPrompter.store(p); }

ScopedPrompter::ScopedPrompter(Prompter& p) : m_previous(t_threadPrompter) {
  t_threadPrompter = &p;
}
// Puts back the prompter seen at construction, so scopes nest if they end in reverse order on the
// thread that opened them.
ScopedPrompter::~ScopedPrompter() { t_threadPrompter = m_previous; }

Answer showMessage(const std::string& text, Icon icon) {
  Message m;
  m.text = text;
  m.icon = icon;
  return prompter().show(m);
}

void setWaitCursor(WaitCursor* cursor) { g_processCursor.store(cursor); }
void setThreadWaitCursor(WaitCursor* cursor) { t_threadCursor = cursor; }
WaitCursor* waitCursor() { return t_threadCursor ? t_threadCursor : g_processCursor.load(); }

}  // namespace ostrel::ui
