#pragma once
// The message-box seam. Every message box of the component goes through the current Prompter:
// the Qt form shows a modal box, the headless form writes to standard error and answers with
// the default button, tests install a RecordingPrompter with scripted answers.
// The current prompter is per thread (workers of the command-line checker each have their own),
// falling back to a process-wide one, and to the headless form when none is installed.

#include <deque>
#include <string>
#include <vector>

namespace ostrel::ui {

inline constexpr const char* kApplicationTitle = "OstrelXMLViewer";

enum class Icon { None, Error, Warning, Information, Question };
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Numbers as the host platform's message-box results.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Message {
  std::string text;
  Icon icon = Icon::None;
  Buttons buttons = Buttons::Ok;
  Answer defaultAnswer = Answer::Ok;
  std::string title = kApplicationTitle;
};

class Prompter {
public:
  virtual ~Prompter() = default;
  virtual Answer show(const Message& message) = 0;
};

// Writes "OstrelXMLViewer: <icon word>: <text>" to standard error; answers the default.
class HeadlessPrompter : public Prompter {
public:
  Answer show(const Message& message) override;
};

// Keeps every message; answers from a script, then with the default.
class RecordingPrompter : public Prompter {
public:
  Answer show(const Message& message) override;
  void script(Answer answer) { m_script.push_back(answer); }
  const std::vector<Message>& messages() const { return m_messages; }
  std::vector<std::string> texts() const;
  void clear() { m_messages.clear(); }

private:
  std::vector<Message> m_messages;
  std::deque<Answer> m_script;
};

// The prompter in force for the calling thread.
Prompter& prompter();
// Installs a process-wide prompter (nullptr: the headless form). Not owned.
void setProcessPrompter(Prompter* p);

// Installs a thread prompter for a scope.
class ScopedPrompter {
public:
  explicit ScopedPrompter(Prompter& p);
  ~ScopedPrompter();
  ScopedPrompter(const ScopedPrompter&) = delete;
  ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
  Prompter* m_previous;
};

// Shows a message with the application title and the OK button.
Answer showMessage(const std::string& text, Icon icon);

const char* iconName(Icon icon);  // "error", "warning", "information", "question", "none"

}  // namespace ostrel::ui
