#pragma once
// What any D-Bus service of ours needs: owning its bus name, objects that answer only the
// connection that created them, replies sent later than the call, and the end of the process
// once its last object is gone. It knows no class of the component: what an object offers is
// its subclass's business.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusServiceWatcher;

namespace ostrel::automation {

// Error names of the bus's own vocabulary.
namespace errors {
inline constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
inline constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
inline constexpr const char* kUnknownInterface = "org.freedesktop.DBus.Error.UnknownInterface";
inline constexpr const char* kUnknownProperty = "org.freedesktop.DBus.Error.UnknownProperty";
inline constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr const char* kFailed = "org.freedesktop.DBus.Error.Failed";
}  // namespace errors

inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";

// A bus that a client starts for itself (ostrel-view's private bus) passes the address of the
// desktop's session bus, when there is one, to the processes it starts in this variable.
inline constexpr char kDesktopBusVariable[] = "OSTREL_DESKTOP_BUS_ADDRESS";

// For a process started by such a bus: makes the desktop's bus its session bus, so that what
// lives there (the accessibility bus of screen readers, the desktop's portals) is found, and
// returns the address of the bus that started it, to be served on. "" for any other process,
// whose session bus stays as it is. Call it before the application object is made.
QString adoptDesktopSessionBus();

// The bus to serve on: the one adoptDesktopSessionBus() returned, else the session bus.
QDBusConnection serviceBus(const QString& starterAddress);

// Tries to own the name without queueing and without letting it be taken over; false when
// another connection owns it or the bus refuses.
bool acquireBusName(const QDBusConnection& connection, const QString& name);

// Introspection texts: the <interface> element of that name cut out of an interface
// description ("" when it has none), and the standard Properties and Introspectable elements.
QString interfaceElement(const QString& description, const QString& name);
const QString& propertiesInterfaceXml();
const QString& introspectableInterfaceXml();

// A method call to be answered later, on the connection it came from; the first answer counts.
class DelayedReply {
public:
  DelayedReply() = default;
  DelayedReply(const QDBusConnection& connection, const QDBusMessage& call);
  bool pending() const { return m_pending; }
  void send(const QList<QVariant>& arguments = {});
  void sendError(const QString& name, const QString& text);

private:
  QDBusConnection m_connection{QString()};
  QDBusMessage m_call;
  bool m_pending = false;
};

// An object on the bus that answers only the connection that created it: calls of others get
// AccessDenied, calls after the object let go get UnknownObject, Introspect is answered from
// introspect(), and whatever handleCall() does not take gets UnknownInterface. A call that
// throws gets Failed. When the creator leaves the bus, creatorLeft() is called.
class CreatorBoundObject : public QDBusVirtualObject {
  Q_OBJECT
public:
  CreatorBoundObject(const QDBusConnection& connection, QString path, QString creator);
  ~CreatorBoundObject() override;

  const QString& path() const { return m_path; }
  const QString& creator() const { return m_creator; }
  const QDBusConnection& connection() const { return m_connection; }

  // Starts watching the creator; false when it has already left the bus.
  bool watchCreator();

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) final;

protected:
  // Whether the object still serves calls.
  virtual bool live() const = 0;
  // Handles a call of the creator; false for an interface the object does not offer.
  virtual bool handleCall(const QDBusMessage& message) = 0;
  virtual void creatorLeft() = 0;

  void reply(const QDBusMessage& message, const QList<QVariant>& arguments = {});
  void replyError(const QDBusMessage& message, const QString& name, const QString& text);
  // Keeps the call for an answer later (the object must not reply to it now).
  DelayedReply delayReply(const QDBusMessage& message);

private:
  QDBusConnection m_connection;
  QString m_path;
  QString m_creator;
  QDBusServiceWatcher* m_watcher = nullptr;
};

// Ends the process a while after its last object is gone, unless a new object came meanwhile,
// and at once when the bus connection is lost. beforeQuit runs just before the event loop is
// asked to quit (closing the windows that are still open, for instance).
//
// With a bus name given, the end gives the name up first and waits for the bus's answer: every
// call that the bus routed to the name before that answer has been delivered by then and is
// served, and a client's next call goes to a new process. An object created by such a late
// call keeps the process alive until it is gone too; clients reach it at the unique name that
// answered its creation. So no call is lost to a process that is ending.
class IdleEnd : public QObject {
  Q_OBJECT
public:
  IdleEnd(std::function<int()> liveObjects, std::function<void()> beforeQuit, int delayMs,
          QObject* parent = nullptr);

  // The last object is gone: look again after the delay.
  void lastObjectGone();
  // Polls the connection now and then: QtDBus has no signal for a lost connection.
  void watchConnection(const QDBusConnection& connection);
  // The bus name that the process gives up before it ends.
  void releaseNameFirst(const QDBusConnection& connection, const QString& name);

private:
  void endIfIdle();
  void quit();

  std::function<int()> m_liveObjects;
  std::function<void()> m_beforeQuit;
  int m_delayMs;
  QDBusConnection m_connection{QString()};
  QString m_busName;
  bool m_releasing = false;
  bool m_nameReleased = false;
};

}  // namespace ostrel::automation
