// ShowXMLViewer through the bus: the component's server runs in this process on a private bus,
// hosts are real client connections to that bus, and the viewer window is found and closed
// here as a person would close it.
#include "viewer_host_test.h"

#include "platform/ui/prompter.h"
#include "server/dbus_adaptor.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <climits>
#include <memory>
#include <optional>

namespace {

using ostrel::server::ComponentServer;

// Interface of the calls made on a viewer object. It is also the first argument of the property
// Get and Set calls, which go to the standard Properties interface and name their target there.
const QString kViewer = QStringLiteral("org.ostrel.IXMLViewer");
const QString kBusy = QStringLiteral("org.ostrel.IXMLViewer.Error.Busy");
// A path belongs to one connection, so the lasting host and a host that leaves can both export the
// same handler object here.
const QString kHandlerPath = QStringLiteral("/org/example/Host/Events");

// The open viewer window of this process, or nullptr.
QWidget* viewerWindow() {
  // The list holds hidden windows too, so the name alone would not tell an open viewer from a
  // closed one that still exists.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("XMLViewForm") && window->isVisible()) return window;
  return nullptr;
}

// Tells one window from two, which viewerWindow() cannot do because it stops at the first match.
int viewerWindowCount() {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("XMLViewForm") && window->isVisible()) ++count;
  return count;
}

}  // namespace

// Looks up a connection by name and opens nothing: initTestCase() must have connected under that
// name first, otherwise the handle is a disconnected one.
QDBusConnection ViewerHostTest::component() { return QDBusConnection(QStringLiteral("component")); }

QDBusConnection ViewerHostTest::host() { return QDBusConnection(QStringLiteral("host")); }

// The trailing slash matters, because the tests compare the folder in the answer with this exact
// string.
QString ViewerHostTest::initialDir() const { return m_folder.path() + QLatin1Char('/'); }

// Waits by running the event loop, not by blocking: the server lives in this process and needs the
// loop to handle the call. After 20 seconds without an answer it returns a default message, whose
// type is not ReplyMessage.
QDBusMessage ViewerHostTest::call(QDBusConnection connection, const QString& path,
                                  const QString& interface, const QString& member,
                                  const QList<QVariant>& args) {
  QDBusPendingCall pending = send(connection, path, interface, member, args);
  if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 20000)) return {};
  return pending.reply();
}

QDBusPendingCall ViewerHostTest::send(QDBusConnection connection, const QString& path,
                                      const QString& interface, const QString& member,
                                      const QList<QVariant>& args) {
  // Addressed to the unique name of the server's connection, so the call reaches this very server
  // without a lookup of its public name.
  QDBusMessage message =
      QDBusMessage::createMethodCall(component().baseService(), path, interface, member);
  message.setArguments(args);
  // ShowXMLViewer is answered when a window closes, so the usual D-Bus timeout of some 25 seconds
  // could end the call with an error first. INT_MAX lifts that limit.
  return connection.asyncCall(message, INT_MAX);
}

// Returns the new object's path, or an empty string on an error, a timeout or a reply without
// arguments; callers check for empty before they use it.
QString ViewerHostTest::createObject(QDBusConnection connection) {
  QDBusMessage answer =
      call(connection, QString::fromLatin1(ostrel::server::kFactoryPath),
           QString::fromLatin1(ostrel::server::kFactoryInterface), QStringLiteral("CreateObject"));
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusObjectPath>(answer.arguments().at(0)).path();
}

// Does not wait. The caller keeps the pending call to see whether the answer has come.
QDBusPendingCall ViewerHostTest::showViewer(QDBusConnection connection, const QString& path,
                                            const QString& dir) {
  return send(connection, path, kViewer, QStringLiteral("ShowXMLViewer"), {dir, QString(), false});
}

std::optional<QDBusPendingCall> ViewerHostTest::openViewer(QDBusConnection connection,
                                                           const QString& path) {
  // The handler is set before the window opens: a status text sent earlier would be missed, and
  // once the viewer is open this call would get Busy.
  const QDBusMessage handlerSet =
      call(connection, path, kViewer, QStringLiteral("SetEventsHandler"),
           {QVariant::fromValue(QDBusObjectPath(kHandlerPath))});
  if (handlerSet.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  // Texts left by an earlier test would end with an empty one and satisfy the wait below too soon.
  m_handler.statuses.clear();
  QDBusPendingCall shown = showViewer(connection, path, initialDir());
  // A visible window is not enough, as it may still be working. With the texts "reading", "" the
  // wait ends; with "reading" alone it goes on. No text at all also keeps it waiting, and the
  // isEmpty() check protects last().
  const bool displayed = QTest::qWaitFor(
      [&] {
        return viewerWindow() && !m_handler.statuses.isEmpty() &&
               m_handler.statuses.last().isEmpty();
      },
      20000);
  if (!displayed) return std::nullopt;
  return shown;
}

// Gives an empty string for anything that is not an error message, so comparing with QString()
// means that no error came back.
QString ViewerHostTest::errorName(const QDBusMessage& answer) {
  return answer.type() == QDBusMessage::ErrorMessage ? answer.errorName() : QString();
}

void ViewerHostTest::initTestCase() {
  QVERIFY(m_config.isValid() && m_folder.isValid());
  // Set before the server is made, so that settings are looked up in the temporary folder and not
  // in the user's own.
  qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
  ostrel::ui::setProcessPrompter(&m_prompter);
  // With --nofork the daemon stays the child process that cleanupTestCase() can kill;
  // --print-address makes it write its address to standard output, where it is read below.
  m_daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=" OSTREL_BINARY_DIR "/dbus/session.conf"),
                  QStringLiteral("--print-address"), QStringLiteral("--nofork")});
  QVERIFY(m_daemon.waitForStarted());
  QVERIFY(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 20000));
  m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  QVERIFY(!m_address.isEmpty());

  // Two named connections to one daemon have separate unique names, so the component and the host
  // are strangers to each other as they would be in two processes.
  QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("component"));
  QVERIFY(bus.isConnected());
  m_server = std::make_unique<ComponentServer>(bus, [] {});
  m_server->setDisplayAvailable(true);
  // The objects are in place before the name is taken, so whoever finds the name finds them too.
  QVERIFY(m_server->registerObjects());
  QVERIFY(m_server->acquireName());

  QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("host"));
  QVERIFY(client.isConnected());
  QVERIFY(client.registerObject(kHandlerPath, &m_handler, QDBusConnection::ExportAllSlots));
}

void ViewerHostTest::cleanupTestCase() {
  // Teardown runs against the order of setup: the host leaves, the server is destroyed while its
  // connection is still open, then that connection and the daemon go.
  QDBusConnection::disconnectFromBus(QStringLiteral("host"));
  m_server.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("component"));
  m_daemon.kill();
  m_daemon.waitForFinished();
  // The prompter was handed over as a plain pointer to a member, so it is withdrawn before this
  // test object is destroyed.
  ostrel::ui::setProcessPrompter(nullptr);
}

// The call is answered when the window has closed, with True and the folder it showed; the
// status texts of the window reach the host's handler, the last one empty.
void ViewerHostTest::answerComesWhenTheWindowCloses() {
  const QString path = createObject(host());
  QVERIFY(!path.isEmpty());
  std::optional<QDBusPendingCall> shown = openViewer(host(), path);
  QVERIFY(shown);  // the status texts came, the last one empty
  // An answer sent when the window opened would have come before this one.
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("CheckResultSummary"))), kBusy);
  QVERIFY(!shown->isFinished());

  // openViewer() has waited for a visible window, so the pointer is not null here.
  viewerWindow()->close();
  QTRY_VERIFY(shown->isFinished());
  const QDBusMessage answer = shown->reply();
  QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
  QCOMPARE(answer.arguments(), (QList<QVariant>{true, initialDir()}));
  QCOMPARE(viewerWindowCount(), 0);

  // The object is the host's again.
  const QDBusMessage summary = call(host(), path, kViewer, QStringLiteral("CheckResultSummary"));
  QCOMPARE(summary.type(), QDBusMessage::ReplyMessage);
  QCOMPARE(summary.arguments().size(), 3);
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("Release"))), QString());
}

// While its viewer is open, every call of that object but Release() and Introspect gets
// Busy; the host's other objects are served as before.
void ViewerHostTest::otherCallsAreBusyWhileTheViewerIsOpen() {
  // Both objects belong to the same connection, which shows that Busy is tied to the object and
  // not to its host.
  const QString path = createObject(host());
  const QString other = createObject(host());
  QVERIFY(!path.isEmpty() && !other.isEmpty());
  std::optional<QDBusPendingCall> shown = openViewer(host(), path);
  QVERIFY(shown);

  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  struct Case {
    const char* what;
    QString interface;
    QString member;
    QList<QVariant> args;
  };
  // The folders are properties, so they are reached through another interface than the methods;
  // both ways must give Busy. Set takes a variant, hence the QDBusVariant around the new value.
  const QList<Case> cases = {
      {"CheckXMLFile", kViewer, QStringLiteral("CheckXMLFile"), {QStringLiteral("/a.xml")}},
      {"ReadXSDInfo", kViewer, QStringLiteral("ReadXSDInfo"), {QStringLiteral("Title")}},
      {"ReadXMLFiles", kViewer, QStringLiteral("ReadXMLFiles"), {QStringList()}},
      {"CheckResultSummary", kViewer, QStringLiteral("CheckResultSummary"), {}},
      {"SetEventsHandler",
       kViewer,
       QStringLiteral("SetEventsHandler"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}},
      {"a second ShowXMLViewer",
       kViewer,
       QStringLiteral("ShowXMLViewer"),
       {initialDir(), QString(), false}},
      {"a folder write",
       properties,
       QStringLiteral("Set"),
       {kViewer, QStringLiteral("XSDSchemesDir"),
        QVariant::fromValue(QDBusVariant(QStringLiteral("/elsewhere")))}},
      {"a folder read",
       properties,
       QStringLiteral("Get"),
       {kViewer, QStringLiteral("HTMLTemplatesDir")}},
  };
  for (const Case& c : cases)
    QVERIFY2(errorName(call(host(), path, c.interface, c.member, c.args)) == kBusy, c.what);
  // The refused second ShowXMLViewer has opened no window of its own.
  QCOMPARE(viewerWindowCount(), 1);

  const QDBusMessage introspection =
      call(host(), path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
           QStringLiteral("Introspect"));
  QCOMPARE(introspection.type(), QDBusMessage::ReplyMessage);
  QVERIFY(introspection.arguments().at(0).toString().contains(
      QLatin1String("<method name=\"ShowXMLViewer\">")));
  QCOMPARE(call(host(), other, properties, QStringLiteral("Get"),
                {kViewer, QStringLiteral("XSDSchemesDir")})
               .type(),
           QDBusMessage::ReplyMessage);

  viewerWindow()->close();
  QTRY_VERIFY(shown->isFinished());
  QCOMPARE(shown->reply().arguments().value(0), QVariant(true));
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("Release"))), QString());
  QCOMPARE(errorName(call(host(), other, kViewer, QStringLiteral("Release"))), QString());
}

// Release() during the viewer is answered at once and takes effect when the window closes.
void ViewerHostTest::releaseTakesEffectWhenTheWindowCloses() {
  const QString keeper = createObject(host());  // keeps the component from ending
  const QString path = createObject(host());
  QVERIFY(!keeper.isEmpty() && !path.isEmpty());
  // Counted after both objects exist and compared relatively, so objects from elsewhere do not
  // matter: with 2 here, 2 are expected while the window is open and 1 after it closes.
  const int objects = m_server->objectCount();
  std::optional<QDBusPendingCall> shown = openViewer(host(), path);
  QVERIFY(shown);

  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("Release"))), QString());
  // Busy, not UnknownObject: the released object is still registered while its window is open.
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("CheckResultSummary"))), kBusy);
  QCOMPARE(m_server->objectCount(), objects);
  QVERIFY(viewerWindow() != nullptr);

  viewerWindow()->close();
  QTRY_VERIFY(shown->isFinished());
  QCOMPARE(shown->reply().arguments(), (QList<QVariant>{true, initialDir()}));
  // Retried, since the object may go a little after the answer has arrived.
  QTRY_COMPARE(m_server->objectCount(), objects - 1);
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("CheckResultSummary"))),
           QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
  QCOMPARE(errorName(call(host(), keeper, kViewer, QStringLiteral("Release"))), QString());
}

// A host that leaves the bus while its viewer is open leaves the window to the person at it;
// its object goes when the window closes.
void ViewerHostTest::aVanishedCreatorTakesEffectWhenTheWindowCloses() {
  const QString keeper = createObject(host());
  QVERIFY(!keeper.isEmpty());
  // connectToBus() hands back the existing connection when a name is already in use, so a fresh
  // number ensures a new one.
  const QString name = QStringLiteral("host%1").arg(++m_hostNumber);
  QString leavingUnique;
  QString path;
  {
    // The connection closes when its last handle is gone.
    QDBusConnection leaving = QDBusConnection::connectToBus(m_address, name);
    QVERIFY(leaving.isConnected());
    QVERIFY(leaving.registerObject(kHandlerPath, &m_handler, QDBusConnection::ExportAllSlots));
    leavingUnique = leaving.baseService();
    path = createObject(leaving);
    QVERIFY(!path.isEmpty());
    // The pending call is dropped at once; this does not cancel it, and the window stays open
    // without anyone waiting for the answer.
    QVERIFY(openViewer(leaving, path));
  }
  const int objects = m_server->objectCount();

  // Qt keeps its own handle under the name. With the local one gone at the end of the block, this
  // drops the last and closes the connection.
  QDBusConnection::disconnectFromBus(name);
  // Asks the bus itself, through the host that stays, until the unique name of the departed one is
  // gone.
  QTRY_VERIFY(!host().interface()->isServiceRegistered(leavingUnique).value());
  // The bus told the component before it answered the host's next call.
  QCOMPARE(call(host(), keeper, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), {kViewer, QStringLiteral("XSDSchemesDir")})
               .type(),
           QDBusMessage::ReplyMessage);
  QVERIFY(viewerWindow() != nullptr);
  QCOMPARE(m_server->objectCount(), objects);

  viewerWindow()->close();
  QTRY_COMPARE(m_server->objectCount(), objects - 1);
  QCOMPARE(errorName(call(host(), keeper, kViewer, QStringLiteral("Release"))), QString());
}

// Without a display the call answers at once: True, the folder as it was given, no window.
void ViewerHostTest::withoutADisplayTheAnswerComesAtOnce() {
  m_server->setDisplayAvailable(false);
  const QString path = createObject(host());
  QVERIFY(!path.isEmpty());
  // A folder that does not exist and has no trailing slash, so any check or tidying of the path
  // would show in the answer.
  const QString absent = QStringLiteral("/no/such/folder");
  QDBusPendingCall shown = showViewer(host(), path, absent);
  QTRY_VERIFY(shown.isFinished());
  // The server is shared by the tests, so the display is switched back before the comparisons,
  // which leave the function when they fail.
  m_server->setDisplayAvailable(true);
  QCOMPARE(shown.reply().arguments(), (QList<QVariant>{true, absent}));
  QCOMPARE(viewerWindowCount(), 0);
  QCOMPARE(errorName(call(host(), path, kViewer, QStringLiteral("Release"))), QString());
}

// Makes the QApplication that the windows need, then runs initTestCase(), the test slots in their
// declared order and cleanupTestCase().
QTEST_MAIN(ViewerHostTest)
