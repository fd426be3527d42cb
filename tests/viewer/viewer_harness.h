#pragma once
// A viewer window over a folder of a temporary root, for window tests on the offscreen platform:
// its own settings, temporary and documents folders, the example schemas, a recording prompter.

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "viewer/qt/XMLViewForm.h"
#include "viewer/qt/tree_list_views.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace ostrel::viewer::test {

class ViewerHarness {
public:
  static inline const std::string kExamples = OSTREL_SOURCE_DIR "/examples/";

  ViewerHarness() : m_scope(recorder) {
    const std::string base = root();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "config"));
    qputenv("TMPDIR", QByteArray::fromStdString(base + "tmp"));
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(base + "docs"));
    std::filesystem::create_directories(base + "tmp");
  }

  // The root folder, with "/".
  std::string root() const { return m_root.path().toStdString() + "/"; }
  // A new folder under the root, with "/".
  std::string folder(const std::string& name) const {
    const std::string path = root() + name + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  static inline const std::string kAlbum = OSTREL_SOURCE_DIR "/tests/fixtures/fts-album-5.23.0/";

  // A new window over a fresh engine with a schema folder (the examples' by default), showing
  // file (in its folder); false when the display did not finish with a tree. The window's first
  // activation is waited for too: it asks for the activation once more, and a window opened
  // before that request is handled would lose the focus to it.
  bool open(const std::string& file, const std::string& schemes = kExamples + "schemes/") {
    form.reset();
    engine = std::make_unique<clsXMLViewer>();
    engine->sSchemesDir = schemes;
    form = std::make_unique<XMLViewForm>(*engine);
    form->sInitialFile = file;
    form->Load();
    form->show();
    form->activateWindow();
    return QTest::qWaitFor([this] { return !form->isBusy() && form->isActiveWindow(); }) &&
           form->views().treeModel().nodeCount() > 0;
  }

  template <typename T>
  T* child(const char* name) const {
    return form->findChild<T*>(QLatin1String(name));
  }

  ui::RecordingPrompter recorder;
  std::unique_ptr<clsXMLViewer> engine;
  std::unique_ptr<XMLViewForm> form;

private:
  QTemporaryDir m_root;
  ui::ScopedPrompter m_scope;
};

}  // namespace ostrel::viewer::test
