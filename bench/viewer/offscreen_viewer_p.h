#pragma once
// The viewer window over one file, its messages recorded, for the benchmarks of bench/viewer.
// The application (on the offscreen platform) is made first.

#include "driver/check_settings.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "viewer/qt/XMLViewForm.h"

#include <QCoreApplication>

#include <string>

namespace ostrel::bench {

struct OffscreenViewer {
  OffscreenViewer(std::string schemes, const std::string& file) : form(engine) {
    if (!schemes.empty() && schemes.back() != '/') schemes += '/';
    engine.sSchemesDir = schemes;
    // The check as the component sets it up: with the validator, unless the hive says not.
    applyCheckSettings(engine);
    form.sInitialFile = file;
  }

  // Loads the window, which displays the file, and waits until the display has finished.
  void display() {
    form.Load();
    while (form.isBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope{prompter};
  clsXMLViewer engine;
  viewer::XMLViewForm form;
};

}  // namespace ostrel::bench
