// ostrel-view: opens the component's viewer window on a file or folder, as a host application
// would. It reaches the component through the session bus, or through a private bus of its
// own when there is no session bus or the session bus cannot start the component, sets the
// folders, calls ShowXMLViewer with no timeout and prints the folder last shown. The schema
// folder is --schemes (kept for the next start and for ostrel-xmlcheck), else
// $OSTREL_SCHEMES_DIR, else the one kept; the templates folder is --templates (kept), else the
// one kept. A start that knows no schema folder opens the folders window (with a display), as
// --folders does.
//
//   ostrel-view [--schemes DIR] [--templates DIR] [--folders] [FILE|DIR]

#include "apps/OstrelXMLViewer/display_probe.h"
#include "apps/ostrel-view/component_link.h"
#include "apps/ostrel-view/folders_window.h"
#include "apps/ostrel-view/view_folders.h"
#include "platform/automation/automation.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/qt_translations.h"
#include "platform/ui/qt/qt_ui.h"
#include "services/clsRegistry.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kUsageError = 64;   // a wrong command line
constexpr int kNoInput = 66;      // the file or folder is not there
constexpr int kUnavailable = 69;  // the component cannot be reached

// How long a component that is slow to start is waited for.
constexpr std::chrono::minutes kStartPatience{10};

const QString kViewerInterface = QStringLiteral("org.ostrel.IXMLViewer");

const char* const kUsage =
    "usage: ostrel-view [--schemes DIR] [--templates DIR] [--folders] [FILE|DIR]\n"
    "Opens the OstrelXMLViewer window on the XML files of DIR, or of FILE's folder with FILE\n"
    "shown; without either, on the folder shown last. Prints the folder last shown when the\n"
    "window closes.\n"
    "  --schemes DIR    the folder of the document schemas, kept for the next start and for\n"
    "                   ostrel-xmlcheck (default: $OSTREL_SCHEMES_DIR, then the one kept)\n"
    "  --templates DIR  the folder of the HTML templates, kept for the next start\n"
    "  --folders        the window in which both folders are chosen (it opens by itself when\n"
    "                   no schema folder is known)\n"
    "  --version        prints the program's name and version\n";

bool g_windowsSeen = false;

// A failure or a notice: on standard error, and in a message box when someone sees windows
// (started from the desktop, nobody reads the terminal).
void say(const QString& text, bool inWindow = false) {
  std::fprintf(stderr, "ostrel-view: %s\n", text.toLocal8Bit().constData());
  if (inWindow && g_windowsSeen)
    QMessageBox::warning(nullptr, QString::fromUtf8(ostrel::ui::kApplicationTitle), text);
}

struct Request {
  QString schemesDir;
  QString templatesDir;
  QString target;  // a file or a folder; empty for none
  bool folders = false;
};

enum class Info { None, Help, Version };

// The request, or nothing after a message for a wrong command line.
std::optional<Request> parse(const QStringList& args, Info& info) {
  Request request;
  bool targetGiven = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      info = Info::Help;
      return request;
    }
    if (arg == QLatin1String("--version")) {
      info = Info::Version;
      return request;
    }
    if (arg == QLatin1String("--folders")) {
      request.folders = true;
      continue;
    }
    if (arg == QLatin1String("--schemes") || arg == QLatin1String("--templates")) {
      if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
        say(QStringLiteral("после ") + arg + QStringLiteral(" нужен каталог"));
        return std::nullopt;
      }
      (arg == QLatin1String("--schemes") ? request.schemesDir : request.templatesDir) =
          args.at(++i);
      continue;
    }
    if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
      say(QStringLiteral("неизвестный параметр ") + arg);
      return std::nullopt;
    }
    if (targetGiven) {
      say(QStringLiteral("можно указать только один ФАЙЛ или КАТАЛОГ"));
      return std::nullopt;
    }
    targetGiven = true;
    request.target = arg;
  }
  return request;
}

// Whether the bus can reach the component: it runs, or the bus can start it.
bool busHasComponent(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusReply<bool> owned = bus.interface()->isServiceRegistered(ostrel::view::kBusName);
  if (owned.isValid() && owned.value()) return true;
  QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(ostrel::view::kBusName);
}

// The private bus configuration beside the program: the build tree's, then the installed one.
QString privateBusConfig() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
      programDir + QStringLiteral("/../dbus/session.conf"),
      programDir + QStringLiteral("/" OSTREL_VIEW_INSTALLED_BUS_CONFIG),
  };
  for (const QString& candidate : candidates)
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  return {};
}

// A bus daemon of our own, which ends with this process.
class PrivateBus {
public:
  ~PrivateBus() {
    if (m_daemon.state() == QProcess::NotRunning) return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
    m_daemon.waitForFinished();
  }

  // The address of the started bus, or "" after a message.
  QString start() {
    const QString config = privateBusConfig();
    if (config.isEmpty()) {
      say(QStringLiteral("компонент недоступен: нет шины сеанса, а рядом с программой нет "
                         "настройки собственной шины"),
          true);
      return {};
    }
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--config-file=") + config,
                           QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The component started here keeps the desktop's session bus for what lives there: the
    // accessibility bus of screen readers, for one.
    if (QDBusConnection::sessionBus().isConnected()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QString::fromLatin1(ostrel::automation::kDesktopBusVariable),
                         environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
      m_daemon.setProcessEnvironment(environment);
    }
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start();
    if (!m_daemon.waitForStarted()) {
      say(QStringLiteral("компонент недоступен: не удалось запустить dbus-daemon"), true);
      return {};
    }
    while (!m_daemon.canReadLine())
      if (!m_daemon.waitForReadyRead(30000)) {
        say(QStringLiteral("компонент недоступен: dbus-daemon не сообщил свой адрес"), true);
        return {};
      }
    return QString::fromUtf8(m_daemon.readLine()).trimmed();
  }

private:
  QProcess m_daemon;
};

int show(QDBusConnection bus, const ostrel::view::Folders& folders, const QString& initialDir,
         const QString& initialFile) {
  const QDBusMessage created = ostrel::view::createViewerObject(bus, kStartPatience);
  if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
    say(QStringLiteral("компонент недоступен: ") + ostrel::view::failureReason(created), true);
    return kUnavailable;
  }
  // The object lives in the process that answered: address it there.
  const QString owner = created.service();
  const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().at(0)).path();
  const auto setFolder = [&](const QString& name, const QString& what, const QString& folder) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        owner, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kViewerInterface << name << QVariant::fromValue(QDBusVariant(folder));
    const QDBusMessage answer = bus.call(set);
    if (answer.type() == QDBusMessage::ErrorMessage)
      say(what + QStringLiteral(" не передан компоненту: ") + ostrel::view::failureReason(answer),
          true);
  };
  if (!folders.schemesDir.isEmpty())
    setFolder(QStringLiteral("XSDSchemesDir"), QStringLiteral("каталог схем"), folders.schemesDir);
  if (!folders.templatesDir.isEmpty())
    setFolder(QStringLiteral("HTMLTemplatesDir"), QStringLiteral("каталог шаблонов"),
              folders.templatesDir);

  QDBusMessage showCall = QDBusMessage::createMethodCall(owner, path, kViewerInterface,
                                                         QStringLiteral("ShowXMLViewer"));
  showCall << initialDir << initialFile << false;
  // A person may keep the window open for hours.
  const QDBusMessage shown = bus.call(showCall, QDBus::Block, INT_MAX);
  int status = 0;
  if (shown.type() == QDBusMessage::ReplyMessage && shown.arguments().size() == 2) {
    std::printf("%s\n", shown.arguments().at(1).toString().toLocal8Bit().constData());
    std::fflush(stdout);
    if (!shown.arguments().at(0).toBool()) status = 1;
  } else {
    say(QStringLiteral("окно просмотра не удалось показать: ") + ostrel::view::failureReason(shown),
        true);
    status = kUnavailable;
  }
  bus.call(
      QDBusMessage::createMethodCall(owner, path, kViewerInterface, QStringLiteral("Release")));
  return status;
}

const char* const kNoSchemes =
    "не задан каталог схем: укажите --schemes КАТАЛОГ, задайте OSTREL_SCHEMES_DIR или сохраните "
    "каталог, указав его один раз с --schemes КАТАЛОГ (XSDSchemesDir в "
    "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR)";

// The folders of this start: those given (kept) or kept; the folders window when none is known
// or when asked for, and someone sees it. Without any schema folder, a message says how to give
// one, and the window opens without one.
ostrel::view::Folders folders(const Request& request) {
  ostrel::clsRegistry& registry = ostrel::clsRegistry::shared();
  bool notKept = false;
  const char* environment = std::getenv("OSTREL_SCHEMES_DIR");
  ostrel::view::Folders folders = ostrel::view::resolveFolders(
      request.schemesDir, request.templatesDir,
      environment ? QString::fromLocal8Bit(environment) : QString(), registry, notKept);
  if (notKept) say(QStringLiteral("каталоги не удалось сохранить для следующего запуска"));
  const bool noSchemes = folders.schemesDir.isEmpty();
  if (g_windowsSeen && (noSchemes || request.folders)) {
    ostrel::view::FoldersWindow window(folders, noSchemes);
    if (window.exec() == QDialog::Accepted) {
      folders = window.folders();
      if (!ostrel::view::keepFolders(folders, registry))
        say(QStringLiteral("каталоги не удалось сохранить для следующего запуска"), true);
    }
  } else if (request.folders) {
    say(QStringLiteral("окно каталогов не показано: нет экрана"));
  }
  if (folders.schemesDir.isEmpty()) say(QString::fromUtf8(kNoSchemes));
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the program runs on the offscreen platform and speaks on standard error
  // alone; probed before Qt starts, which would end the process on a display not there.
  const bool display = ostrel::component::prepareDisplay();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ostrel-view"));
  g_windowsSeen = display && ostrel::ui::displayAvailable();
  ostrel::ui::installQtTranslations();
  Info info = Info::None;
  std::optional<Request> request = parse(QCoreApplication::arguments().mid(1), info);
  if (info == Info::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (info == Info::Version) {
    std::printf("ostrel-view %s\n", OSTREL_VERSION);
    return 0;
  }
  if (!request) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }

  QString initialDir;
  QString initialFile;
  if (!request->target.isEmpty()) {
    const QFileInfo target(request->target);
    if (target.isDir()) {
      initialDir = ostrel::view::absoluteFolder(request->target);
    } else if (target.isFile()) {
      initialFile = QDir::cleanPath(target.absoluteFilePath());
      initialDir = ostrel::view::absoluteFolder(target.absolutePath());
    } else {
      say(request->target + QStringLiteral(": нет такого файла или каталога"), true);
      return kNoInput;
    }
  }
  const ostrel::view::Folders chosen = folders(*request);

  QDBusConnection session = QDBusConnection::sessionBus();
  if (busHasComponent(session)) return show(session, chosen, initialDir, initialFile);

  PrivateBus privateBus;
  const QString address = privateBus.start();
  if (address.isEmpty()) return kUnavailable;
  const QString name = QStringLiteral("ostrel-view");
  int status = kUnavailable;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (bus.isConnected())
      status = show(bus, chosen, initialDir, initialFile);
    else
      say(QStringLiteral("компонент недоступен: собственная шина не отвечает"), true);
  }
  QDBusConnection::disconnectFromBus(name);
  return status;
}
