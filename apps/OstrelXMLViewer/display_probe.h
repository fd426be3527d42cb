#pragma once
// Whether the component can show windows to someone, found out before Qt starts: Qt ends the
// process when its platform cannot reach a display, so the process must never let it try one
// that is not there.

namespace ostrel::component {

// Probes the display servers named by the environment (an X server must answer the
// connection within a few seconds; a Wayland socket must accept) and sets QT_QPA_PLATFORM so
// that Qt starts on one that answered, falling back to the offscreen platform otherwise.
// True when a display answered. A platform already chosen as "offscreen" or "minimal" counts
// as none. Call before any thread is started.
bool prepareDisplay();

}  // namespace ostrel::component
