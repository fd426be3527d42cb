#pragma once
// The clock seam of the dialogs: today's date. SystemClock reads the local date; tests fix
// the date with FixedClock.

#include "engine/dates.h"

namespace ostrel::dialogs {

class Clock {
public:
  virtual ~Clock() = default;
  virtual CalendarDate today() const = 0;
};

class SystemClock : public Clock {
public:
  CalendarDate today() const override;
};

class FixedClock : public Clock {
public:
  explicit FixedClock(CalendarDate date) : m_date(date) {}
  CalendarDate today() const override { return m_date; }

private:
  CalendarDate m_date;
};

// The clock the dialogs use (SystemClock until another is installed).
const Clock& clock();
// Installs a process-wide clock (nullptr: the system clock). Not owned.
void setClock(const Clock* clock);

}  // namespace ostrel::dialogs
