#pragma once
// The accessible face of tool buttons, whose "press" returns at once: the button is clicked
// just after the call, from the event loop. A screen reader that presses a button which opens
// a question (a message box, a folder chooser, any modal window) gets its answer before the
// question comes, and can then read it; Qt's own face of a tool button clicks it inside the
// call, which holds the reader until the question is closed. Push buttons need nothing: Qt
// already answers their press before it clicks them.

namespace ostrel::ui {

// Makes every tool button's accessible face the one above; interfaces made before stay as they
// are, so this is called once the QApplication exists and before any window is shown. Calls
// after the first change nothing.
void installAccessibleToolButtons();

}  // namespace ostrel::ui
