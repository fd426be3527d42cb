/*
 * Serves objects on D-Bus by answering raw messages, and ends the process once nothing is left to
 * serve. The address taken from the environment at startup selects the bus that the later steps
 * use. An incoming call enters handleMessage(), which checks it and then either answers it or
 * passes it to the subclass; the answer leaves at once, or later through a DelayedReply. IdleEnd
 * moves from a delay to giving up the bus name to quitting, and its two flags record how far it
 * has come.
 */
#include "platform/automation/automation.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace ostrel::automation {

// Both variables must be set and non-empty; otherwise the environment stays untouched. A second
// call returns an empty string, because the first one removes the desktop variable.
QString adoptDesktopSessionBus() {
  const char* desktop = std::getenv(kDesktopBusVariable);
  const char* starter = std::getenv("DBUS_STARTER_ADDRESS");
  if (!desktop || !*desktop || !starter || !*starter) return {};
  // Copied before the environment changes, since setenv and unsetenv may invalidate what getenv
  // returned.
  const QString starterAddress = QString::fromLocal8Bit(starter);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", desktop, 1);
  ::unsetenv(kDesktopBusVariable);
  return starterAddress;
}

// Qt keeps connections by name, so the fixed name makes later calls share the first connection.
QDBusConnection serviceBus(const QString& starterAddress) {
  if (starterAddress.isEmpty()) return QDBusConnection::sessionBus();
  return QDBusConnection::connectToBus(starterAddress, QStringLiteral("ostrel-starter-bus"));
}

bool acquireBusName(const QDBusConnection& connection, const QString& name) {
  if (!connection.isConnected() || !connection.interface()) return false;
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      connection.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
  // A valid reply is not enough: when another connection owns the name, the bus answers without an
  // error but with a different value.
  return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

// This is a plain text search: the opening tag must match exactly, with double quotes and no
// further attribute.
QString interfaceElement(const QString& description, const QString& name) {
  const QString open = QStringLiteral("<interface name=\"%1\">").arg(name);
  const qsizetype begin = description.indexOf(open);
  if (begin < 0) return {};
  const QString close = QStringLiteral("</interface>");
  const qsizetype end = description.indexOf(close, begin);
  if (end < 0) return {};
  // The length includes the closing tag: with begin 10, end 50 and its 12 characters, 52
  // characters are taken.
  return description.mid(begin, end + close.size() - begin) + QLatin1Char('\n');
}

const QString& propertiesInterfaceXml() {
  static const QString xml = QStringLiteral(
      "<interface name=\"org.freedesktop.DBus.Properties\">\n"
      "  <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"property_name\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
      "  <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"property_name\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
      "  <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
      "</interface>\n");
  return xml;
}

// handleMessage() appends this element itself, so a subclass's introspect() should leave it out.
const QString& introspectableInterfaceXml() {
  static const QString xml = QStringLiteral(
      "<interface name=\"org.freedesktop.DBus.Introspectable\">\n"
      "  <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/>"
      "</method>\n"
      "</interface>\n");
  return xml;
}

// ---- DelayedReply -------------------------------------------------------------------------

DelayedReply::DelayedReply(const QDBusConnection& connection, const QDBusMessage& call)
    : m_connection(connection), m_call(call), m_pending(call.isReplyRequired()) {}

// A call that wanted no reply starts out not pending, so nothing is sent for it. The flag belongs
// to this copy: a copy made earlier stays pending.
void DelayedReply::send(const QList<QVariant>& arguments) {
  if (!m_pending) return;
  m_pending = false;
  m_connection.send(m_call.createReply(arguments));
}

void DelayedReply::sendError(const QString& name, const QString& text) {
  if (!m_pending) return;
  m_pending = false;
  m_connection.send(m_call.createErrorReply(name, text));
}

// ---- CreatorBoundObject -------------------------------------------------------------------

CreatorBoundObject::CreatorBoundObject(const QDBusConnection& connection, QString path,
                                       QString creator)
    : m_connection(connection), m_path(std::move(path)), m_creator(std::move(creator)) {}

CreatorBoundObject::~CreatorBoundObject() = default;

// Watching starts before the question is asked, so a creator that leaves between the two steps is
// still noticed. A failed query counts as having left.
bool CreatorBoundObject::watchCreator() {
  m_watcher = new QDBusServiceWatcher(m_creator, m_connection,
                                      QDBusServiceWatcher::WatchForUnregistration, this);
  connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { creatorLeft(); });
  QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(m_creator);
  return registered.isValid() && registered.value();
}

// Every method call ends in true, even a refused one, so QtDBus adds no answer of its own. The
// order of the checks matters: a released object answers UnknownObject to everyone, and strangers
// are refused before they can introspect.
bool CreatorBoundObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  try {
    if (!live()) {
      replyError(message, QLatin1String(errors::kUnknownObject),
                 QStringLiteral("No such object path '%1'").arg(m_path));
    } else if (message.service() != m_creator) {
      replyError(message, QLatin1String(errors::kAccessDenied),
                 QStringLiteral("The object answers only the connection that created it"));
    } else if (message.interface() == QLatin1String(kIntrospectableInterface) &&
               message.member() == QLatin1String("Introspect") && message.signature().isEmpty()) {
      reply(
          message,
          {QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                          "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/"
                          "introspect.dtd\">\n<node>\n") +
           introspect(m_path) + introspectableInterfaceXml() + QStringLiteral("</node>\n")});
    } else if (!handleCall(message)) {
      // Reached when handleCall() returns false, so it must not have replied in that case.
      replyError(message, QLatin1String(errors::kUnknownInterface),
                 QStringLiteral("No such interface '%1'").arg(message.interface()));
    }
  } catch (...) {
    // Stops exceptions here, as they must not unwind into Qt's event delivery.
    replyError(message, QLatin1String(errors::kFailed), QStringLiteral("The call failed"));
  }
  return true;
}

void CreatorBoundObject::reply(const QDBusMessage& message, const QList<QVariant>& arguments) {
  if (message.isReplyRequired()) m_connection.send(message.createReply(arguments));
}

void CreatorBoundObject::replyError(const QDBusMessage& message, const QString& name,
                                    const QString& text) {
  if (message.isReplyRequired()) m_connection.send(message.createErrorReply(name, text));
}

// The mark keeps QtDBus from generating an automatic reply. handleCall() must still return true
// afterwards, or the caller gets UnknownInterface before the real answer.
DelayedReply CreatorBoundObject::delayReply(const QDBusMessage& message) {
  message.setDelayedReply(true);
  return DelayedReply(m_connection, message);
}

// ---- IdleEnd ------------------------------------------------------------------------------

IdleEnd::IdleEnd(std::function<int()> liveObjects, std::function<void()> beforeQuit, int delayMs,
                 QObject* parent)
    : QObject(parent),
      m_liveObjects(std::move(liveObjects)),
      m_beforeQuit(std::move(beforeQuit)),
      m_delayMs(delayMs) {}

// Each call starts its own timer and cancels no earlier one. With a delay of 5 s, an object gone
// at 0 s and another living from 3 s to 4 s, the check at 5 s already finds none and begins the
// end.
void IdleEnd::lastObjectGone() {
  QTimer::singleShot(m_delayMs, this, [this] { endIfIdle(); });
}

void IdleEnd::releaseNameFirst(const QDBusConnection& connection, const QString& name) {
  m_connection = connection;
  m_busName = name;
}

void IdleEnd::endIfIdle() {
  // While a release is under way, a check from another timer must not send a second one. Without a
  // counting function, the process counts as idle.
  if (m_releasing || (m_liveObjects && m_liveObjects() > 0)) return;
  if (m_nameReleased || m_busName.isEmpty() || !m_connection.isConnected()) {
    quit();
    return;
  }
  // The bus answers in order: the calls it routed here before it took the name away arrive
  // ahead of its answer, and each is delivered to its object before the answer is.
  m_releasing = true;
  QDBusMessage release = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
  release << m_busName;
  // Sent asynchronously so that the event loop keeps running while the answer is awaited.
  auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(release), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    m_releasing = false;
    // Set whatever the bus answered, so an error cannot hold up the end. The next idle check then
    // quits directly, also after a late object has gone.
    m_nameReleased = true;
    // Let what those calls queued run first; an object they created keeps the process.
    QMetaObject::invokeMethod(
        this, [this] { endIfIdle(); }, Qt::QueuedConnection);
  });
}

// A loss is noticed at the next tick, about a second later at most, and ends the process even
// while objects are live.
void IdleEnd::watchConnection(const QDBusConnection& connection) {
  auto* check = new QTimer(this);
  connect(check, &QTimer::timeout, this, [this, connection] {
    if (connection.isConnected()) return;
    quit();
  });
  check->start(1000);
}

void IdleEnd::quit() {
  if (m_beforeQuit) m_beforeQuit();
  QCoreApplication::quit();
}

}  // namespace ostrel::automation
