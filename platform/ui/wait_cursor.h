#pragma once
// The wait-cursor seam: the application-wide busy pointer. Sets do not nest: one reset ends
// any number of sets. The default form does nothing; the Qt form uses the override cursor.

namespace ostrel::ui {

class WaitCursor {
public:
  virtual ~WaitCursor() = default;
  virtual void set() = 0;
  virtual void reset() = 0;
};

// Counts calls; for tests.
class RecordingWaitCursor : public WaitCursor {
public:
  void set() override {
    ++sets;
    shown = true;
  }
  void reset() override {
    ++resets;
    shown = false;
  }
  int sets = 0;
  int resets = 0;
  bool shown = false;
};

// Installs the process-wide form (nullptr: none). Not owned.
void setWaitCursor(WaitCursor* cursor);
// Installs a form for the calling thread only (nullptr: fall back). Not owned.
void setThreadWaitCursor(WaitCursor* cursor);
WaitCursor* waitCursor();

}  // namespace ostrel::ui
