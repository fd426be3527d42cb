/*
 * Supplies today's date through a replaceable process-wide clock.
 */
#include "dialogs/clock.h"

#include <atomic>
#include <ctime>

namespace ostrel::dialogs {
namespace {

std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

CalendarDate SystemClock::today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

const Clock& clock() {
  static const SystemClock system;
  const Clock* installed = g_clock.load();
  return installed ? *installed : system;
}

// Only the pointer is kept, so the clock must outlive its use.
void setClock(const Clock* clock) { g_clock.store(clock); }

}  // namespace ostrel::dialogs
