// OstrelXMLViewer: the component process. It refuses a second copy and a start by hand, then
// serves object requests on the session bus until 100 ms after its last object is released.

#include "display_probe.h"
#include "platform/automation/automation.h"
#include "platform/process/allocator.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/accessible_tool_button.h"
#include "platform/ui/qt/qt_translations.h"
#include "platform/ui/qt/qt_ui.h"
#include "server/dbus_adaptor.h"
#include "server/mdlMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

// The platform facts of the start-up rules, read from the session bus and the environment.
class BusStartupProbe : public ostrel::StartupProbe {
public:
  BusStartupProbe(ostrel::server::ComponentServer* server, bool busConnected)
      : m_server(server), m_busConnected(busConnected) {}

  // Another copy owns the bus name: owning it here fails. Without a bus there is no other copy
  // to find (and the process cannot have been started for a client).
  bool anotherCopyRunning() override {
    if (!m_busConnected || !m_server) return false;
    return !m_server->acquireName();
  }

  // The bus sets DBUS_STARTER_BUS_TYPE for the processes it starts.
  bool startedForClient() override {
    const char* starter = std::getenv("DBUS_STARTER_BUS_TYPE");
    return m_busConnected && starter && *starter;
  }

private:
  ostrel::server::ComponentServer* m_server;
  bool m_busConnected;
};

}  // namespace

int main(int argc, char** argv) {
  ostrel::process::tuneAllocatorForTrees();
  // Without a display, windows are made offscreen and messages go to standard error; a modal
  // box that nobody can see must never wait for an answer. Probed before Qt starts, which
  // would end the process on a display that is not there.
  const bool display = ostrel::component::prepareDisplay();
  // Started on ostrel-view's private bus: serve there, and be seen on the desktop's session bus.
  const QString starterAddress = ostrel::automation::adoptDesktopSessionBus();

  // The browser engine's sandbox cannot run for root, and the engine would end the process at
  // the first view: for root the views go without it (their pages run no script and reach no
  // file but their own).
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(ostrel::ui::kApplicationTitle));
  QApplication::setQuitOnLastWindowClosed(false);
  // The standard dialogs and menus in Russian, as the program's own texts are.
  ostrel::ui::installQtTranslations();
  // A screen reader's press on a tool button is answered before the command runs.
  ostrel::ui::installAccessibleToolButtons();

  ostrel::ui::QtPrompter qtPrompter;
  ostrel::ui::HeadlessPrompter headlessPrompter;
  const bool windowsSeen = display && ostrel::ui::displayAvailable();
  if (windowsSeen)
    ostrel::ui::setProcessPrompter(&qtPrompter);
  else
    ostrel::ui::setProcessPrompter(&headlessPrompter);
  ostrel::ui::QtWaitCursor waitCursor;
  ostrel::ui::setWaitCursor(&waitCursor);

  QDBusConnection bus = ostrel::automation::serviceBus(starterAddress);
  std::unique_ptr<ostrel::server::ComponentServer> server;
  bool busConnected = bus.isConnected();
  if (busConnected) {
    server = std::make_unique<ostrel::server::ComponentServer>(
        bus, [] { QApplication::closeAllWindows(); });
    server->setDisplayAvailable(windowsSeen);
    // Objects first, then the name: a call that comes with the name finds the factory.
    busConnected = server->registerObjects();
  }

  BusStartupProbe probe(server.get(), busConnected);
  int status = 1;
  if (ostrel::startup(probe)) status = QApplication::exec();

  // Windows still there (the bus went away under an open viewer) go before the engines that
  // they show.
  QList<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!window->parentWidget()) windows.append(window);
  for (const QPointer<QWidget>& window : windows) delete window.data();
  server.reset();
  ostrel::ui::setWaitCursor(nullptr);
  ostrel::ui::setProcessPrompter(nullptr);
  return status;
}
