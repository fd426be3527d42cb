// ostrel-view: opens the component's viewer window on a file or folder, as a host application
// would. It reaches the component through the session bus, or through a private bus of its
// own when there is no session bus or the session bus cannot start the component, sets the
// folders, calls ShowXMLViewer with no timeout and prints the folder last shown. The schema
// folder is --schemes (kept for the next start and for ostrel-xmlcheck), else
// $OSTREL_SCHEMES_DIR, else the one kept.
//
//   ostrel-view [--schemes DIR] [--templates DIR] [FILE|DIR]

#include "platform/automation/automation.h"
#include "services/schemes_setting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kUsageError = 64;   // a wrong command line
constexpr int kNoInput = 66;      // the file or folder is not there
constexpr int kUnavailable = 69;  // the component cannot be reached

const QString kBusName = QStringLiteral("org.ostrel.OstrelXMLViewer");
const QString kFactoryPath = QStringLiteral("/org/ostrel/OstrelXMLViewer");
const QString kFactoryInterface = QStringLiteral("org.ostrel.OstrelXMLViewer.Factory");
const QString kViewerInterface = QStringLiteral("org.ostrel.IXMLViewer");

const char* const kUsage =
    "usage: ostrel-view [--schemes DIR] [--templates DIR] [FILE|DIR]\n"
    "Opens the OstrelXMLViewer window on the XML files of DIR, or of FILE's folder with FILE\n"
    "shown; without either, on the folder shown last. Prints the folder last shown when the\n"
    "window closes.\n"
    "  --schemes DIR    the folder of the document schemas, kept for the next start and for\n"
    "                   ostrel-xmlcheck (default: $OSTREL_SCHEMES_DIR, then the one kept)\n"
    "  --templates DIR  the folder of the HTML templates\n"
    "  --version        prints the program's name and version\n";

void say(const QString& text) {
  std::fprintf(stderr, "ostrel-view: %s\n", text.toLocal8Bit().constData());
}

struct Request {
  QString schemesDir;
  QString templatesDir;
  QString target;  // a file or a folder; empty for none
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
    if (arg == QLatin1String("--schemes") || arg == QLatin1String("--templates")) {
      if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
        say(arg + QStringLiteral(" needs a folder"));
        return std::nullopt;
      }
      (arg == QLatin1String("--schemes") ? request.schemesDir : request.templatesDir) =
          args.at(++i);
      continue;
    }
    if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
      say(QStringLiteral("unknown option ") + arg);
      return std::nullopt;
    }
    if (targetGiven) {
      say(QStringLiteral("one FILE or DIR only"));
      return std::nullopt;
    }
    targetGiven = true;
    request.target = arg;
  }
  return request;
}

// A folder path as the component takes it: absolute, with a final "/".
QString absoluteFolder(const QString& folder) {
  QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

// Whether the bus can reach the component: it runs, or the bus can start it.
bool busHasComponent(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kBusName);
  if (owned.isValid() && owned.value()) return true;
  QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kBusName);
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
      say(QStringLiteral("no session bus, and no private bus configuration beside the program"));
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
      say(QStringLiteral("dbus-daemon could not be started"));
      return {};
    }
    while (!m_daemon.canReadLine())
      if (!m_daemon.waitForReadyRead(30000)) {
        say(QStringLiteral("dbus-daemon gave no address"));
        return {};
      }
    return QString::fromUtf8(m_daemon.readLine()).trimmed();
  }

private:
  QProcess m_daemon;
};

QString errorText(const QDBusMessage& answer) {
  return answer.errorName() + QStringLiteral(": ") + answer.errorMessage();
}

int show(QDBusConnection bus, const Request& request, const QString& initialDir,
         const QString& initialFile) {
  const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
      kBusName, kFactoryPath, kFactoryInterface, QStringLiteral("CreateObject")));
  if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
    say(QStringLiteral("the component could not be reached: ") + errorText(created));
    return kUnavailable;
  }
  // The object lives in the process that answered: address it there.
  const QString owner = created.service();
  const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().at(0)).path();
  const auto setFolder = [&](const QString& name, const QString& folder) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        owner, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kViewerInterface << name << QVariant::fromValue(QDBusVariant(absoluteFolder(folder)));
    const QDBusMessage answer = bus.call(set);
    if (answer.type() == QDBusMessage::ErrorMessage)
      say(name + QStringLiteral(" was not set: ") + errorText(answer));
  };
  if (!request.schemesDir.isEmpty()) setFolder(QStringLiteral("XSDSchemesDir"), request.schemesDir);
  if (!request.templatesDir.isEmpty())
    setFolder(QStringLiteral("HTMLTemplatesDir"), request.templatesDir);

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
    say(QStringLiteral("the viewer could not be shown: ") + errorText(shown));
    status = kUnavailable;
  }
  bus.call(
      QDBusMessage::createMethodCall(owner, path, kViewerInterface, QStringLiteral("Release")));
  return status;
}

}  // namespace

// The schema folder: the one given, which is kept; else $OSTREL_SCHEMES_DIR; else the one kept.
// Without any, a message names the three, and the window opens without one.
QString schemesDir(const Request& request) {
  if (!request.schemesDir.isEmpty()) {
    const QString folder = absoluteFolder(request.schemesDir);
    if (!ostrel::saveSchemesDir(folder.toStdString()))
      say(QStringLiteral("the schema folder could not be kept for the next start"));
    return folder;
  }
  if (const char* environment = std::getenv("OSTREL_SCHEMES_DIR"); environment && *environment)
    return absoluteFolder(QString::fromLocal8Bit(environment));
  const QString kept = QString::fromStdString(ostrel::savedSchemesDir());
  if (kept.isEmpty())
    say(QStringLiteral(
        "no schema folder: give --schemes DIR, set OSTREL_SCHEMES_DIR, or keep one with "
        "--schemes DIR (XSDSchemesDir under Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR)"));
  return kept;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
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
      initialDir = absoluteFolder(request->target);
    } else if (target.isFile()) {
      initialFile = QDir::cleanPath(target.absoluteFilePath());
      initialDir = absoluteFolder(target.absolutePath());
    } else {
      say(request->target + QStringLiteral(": no such file or folder"));
      return kNoInput;
    }
  }
  request->schemesDir = schemesDir(*request);

  QDBusConnection session = QDBusConnection::sessionBus();
  if (busHasComponent(session)) return show(session, *request, initialDir, initialFile);

  PrivateBus privateBus;
  const QString address = privateBus.start();
  if (address.isEmpty()) return kUnavailable;
  const QString name = QStringLiteral("ostrel-view");
  int status = kUnavailable;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (bus.isConnected())
      status = show(bus, *request, initialDir, initialFile);
    else
      say(QStringLiteral("the private bus could not be reached"));
  }
  QDBusConnection::disconnectFromBus(name);
  return status;
}
