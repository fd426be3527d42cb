#include "server/dbus_adaptor.h"

#include "server/dbus_adaptor_p.h"
#include "server/interface_xml.h"
#include "viewer/qt/show_viewer.h"

#include <QDBusVariant>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <string>
#include <utility>

namespace ostrel::server {
namespace {

using automation::errors::kFailed;
using automation::errors::kInvalidArgs;
using automation::errors::kUnknownMethod;
using automation::errors::kUnknownProperty;

std::string toStd(const QString& s) { return s.toStdString(); }
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- ComponentServer ----------------------------------------------------------------------

ComponentServer::ComponentServer(const QDBusConnection& connection,
                                 std::function<void()> closeWindows, QObject* parent)
    : QObject(parent), m_connection(connection) {
  // The last object gone: close what is still open and end 100 ms later, unless a client has
  // created a new object meanwhile. A bus that went away takes every client with it.
  m_idleEnd = new automation::IdleEnd([] { return int(clsXMLViewerSrv::InstanceCount()); },
                                      std::move(closeWindows), 100, this);
  // The handler is process-wide and captures this: a second ComponentServer would take it over
  // from the first, and the destructor has to clear it.
  clsXMLViewerSrv::setLastObjectHandler([this] { m_idleEnd->lastObjectGone(); });
  m_idleEnd->watchConnection(m_connection);
}

ComponentServer::~ComponentServer() {
  // Goes first: clearing m_objects destroys the clsXMLViewerSrv objects, and a count reaching zero
  // would otherwise call lastObjectGone in the middle of the teardown.
  clsXMLViewerSrv::setLastObjectHandler({});
  for (const auto& [path, object] : m_objects) m_connection.unregisterObject(path);
  m_objects.clear();
  if (m_factory) m_connection.unregisterObject(QString::fromLatin1(kFactoryPath));
}

bool ComponentServer::registerObjects() {
  if (!m_connection.isConnected()) return false;
  // Kept between calls, so a repeated registration uses the same factory. A non-null m_factory is
  // also what makes the destructor unregister the factory path.
  if (!m_factory) m_factory = std::make_unique<Factory>(*this);
  return m_connection.registerObject(QString::fromLatin1(kFactoryPath), m_factory.get(),
                                     QDBusConnection::ExportScriptableSlots);
}

bool ComponentServer::acquireName() {
  if (!automation::acquireBusName(m_connection, QString::fromLatin1(kBusName))) return false;
  // Arranged only once the name is owned, so a process that failed to get the name has none to
  // give up.
  m_idleEnd->releaseNameFirst(m_connection, QString::fromLatin1(kBusName));
  return true;
}

QString ComponentServer::addObject(const QString& creator) {
  if (creator.isEmpty()) return {};
  const QString path = QString::fromLatin1(kObjectPathPrefix) + QString::number(++m_lastNumber);
  auto owned = std::make_unique<XMLViewerObject>(*this, m_connection, path, creator);
  if (!m_connection.registerVirtualObject(path, owned.get(), QDBusConnection::SingleNode))
    return {};
  XMLViewerObject* object = owned.get();
  m_objects.emplace(path, std::move(owned));
  if (!object->watchCreator()) {  // the creator left before its object was ready
    object->release();
    return {};
  }
  return path;
}

void ComponentServer::releaseObject(const QString& path) {
  // A path that was already released is not found, so a repeated release does nothing.
  auto found = m_objects.find(path);
  if (found == m_objects.end()) return;
  // Unregistered before the deletion is scheduled, so no new message is routed to an object that
  // only waits to be deleted.
  m_connection.unregisterObject(path);
  // The object may be in the middle of handling the call that released it: Qt deletes it once
  // that is over.
  found->second.release()->deleteLater();
  // The entry holds a null pointer by now, so erasing it deletes nothing.
  m_objects.erase(found);
}

// ---- Factory ------------------------------------------------------------------------------

QDBusObjectPath Factory::CreateObject() {
  const QString path = m_server.addObject(message().service());
  if (path.isEmpty()) {
    sendErrorReply(QLatin1String(kFailed), QStringLiteral("The object could not be created"));
    return QDBusObjectPath(QStringLiteral("/"));
  }
  return QDBusObjectPath(path);
}

// ---- XMLViewerObject ----------------------------------------------------------------------

XMLViewerObject::XMLViewerObject(ComponentServer& server, const QDBusConnection& connection,
                                 QString path, QString creator)
    : CreatorBoundObject(connection, std::move(path), std::move(creator)),
      m_server(server),
      m_srv(std::make_unique<clsXMLViewerSrv>()) {}

XMLViewerObject::~XMLViewerObject() = default;

void XMLViewerObject::release() {
  // A null m_srv marks an object that was already released, so a creator leaving right after its
  // Release() neither uncounts it twice nor queues a second releaseObject.
  if (!m_srv) return;
  m_srv.reset();  // the object is gone for the count; the last one ends the process
  QMetaObject::invokeMethod(
      &m_server, [server = &m_server, objectPath = path()] { server->releaseObject(objectPath); },
      Qt::QueuedConnection);
}

QString XMLViewerObject::introspect(const QString&) const {
  return automation::interfaceElement(QString::fromUtf8(kInterfaceDescription),
                                      QLatin1String(kViewerInterface)) +
         automation::propertiesInterfaceXml();
}

// True means that the message was answered here or its reply is delayed; false leaves it
// unhandled. A message without an interface counts as a viewer call, so a Get sent that way ends
// as an unknown viewer method.
bool XMLViewerObject::handleCall(const QDBusMessage& message) {
  // While the viewer is open the engine is the viewer's: only Release() is taken, for later.
  if (m_viewerOpen &&
      !(message.member() == QLatin1String("Release") && message.signature().isEmpty() &&
        (message.interface().isEmpty() ||
         message.interface() == QLatin1String(kViewerInterface)))) {
    // This covers property reads as well, and also a Release with arguments, which gets the
    // signature error only when no window is open.
    replyError(message, QLatin1String(kBusyError),
               QStringLiteral("The viewer window of this object is open"));
    return true;
  }
  if (message.interface() == QLatin1String(automation::kPropertiesInterface)) {
    handleProperties(message);
    return true;
  }
  if (message.interface().isEmpty() || message.interface() == QLatin1String(kViewerInterface)) {
    handleViewer(message);
    return true;
  }
  return false;
}

const XMLViewerObject::Method XMLViewerObject::kViewerMethods[] = {
    {"SetEventsHandler", "o", &XMLViewerObject::setHandler},
    {"ReadXSDInfo", "s", &XMLViewerObject::readSchemaInfo},
    {"ReadXMLFiles", "as", &XMLViewerObject::readFiles},
    {"CheckXMLFile", "s", &XMLViewerObject::checkFile},
    {"CheckResultSummary", "", &XMLViewerObject::checkSummary},
    {"ShowXMLViewer", "ssb", &XMLViewerObject::showViewer},
    {"Release", "", &XMLViewerObject::releaseCall},
};

const XMLViewerObject::Method XMLViewerObject::kPropertiesMethods[] = {
    {"Get", "ss", &XMLViewerObject::getProperty},
    {"Set", "ssv", &XMLViewerObject::setProperty},
    {"GetAll", "s", &XMLViewerObject::getAllProperties},
};

const XMLViewerObject::Property XMLViewerObject::kProperties[] = {
    {"XSDSchemesDir", &clsXMLViewerSrv::XSDSchemesDir, &clsXMLViewerSrv::XSDSchemesDir},
    {"HTMLTemplatesDir", &clsXMLViewerSrv::HTMLTemplatesDir, &clsXMLViewerSrv::HTMLTemplatesDir},
};

void XMLViewerObject::handleProperties(const QDBusMessage& message) {
  // A standard method is known by its name and signature together.
  for (const Method& method : kPropertiesMethods)
    if (message.member() == QLatin1String(method.name) &&
        message.signature() == QLatin1String(method.signature))
      return (this->*method.handle)(message);
  replyError(message, QLatin1String(kUnknownMethod),
             QStringLiteral("No such method '%1' with signature '%2' in interface '%3'")
                 .arg(message.member(), message.signature(),
                      QLatin1String(automation::kPropertiesInterface)));
}

void XMLViewerObject::handleViewer(const QDBusMessage& message) {
  for (const Method& method : kViewerMethods) {
    if (message.member() != QLatin1String(method.name)) continue;
    if (message.signature() != QLatin1String(method.signature))
      return replyError(
          message, QLatin1String(kInvalidArgs),
          QStringLiteral("Method '%1' takes the signature '%2', not '%3'")
              .arg(message.member(), QLatin1String(method.signature), message.signature()));
    return (this->*method.handle)(message);
  }
  replyError(message, QLatin1String(kUnknownMethod),
             QStringLiteral("No such method '%1' in interface '%2'")
                 .arg(message.member(), QLatin1String(kViewerInterface)));
}

const XMLViewerObject::Property* XMLViewerObject::findProperty(const QDBusMessage& message,
                                                               const QString& interface,
                                                               const QString& name) {
  if (interface.isEmpty() || interface == QLatin1String(kViewerInterface))
    for (const Property& property : kProperties)
      if (name == QLatin1String(property.name)) return &property;
  replyError(message, QLatin1String(kUnknownProperty),
             QStringLiteral("No such property '%1'").arg(name));
  return nullptr;
}

void XMLViewerObject::getProperty(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (const Property* property =
          findProperty(message, args.at(0).toString(), args.at(1).toString()))
    reply(message, {QVariant::fromValue(QDBusVariant(fromStd((m_srv.get()->*property->get)())))});
}

void XMLViewerObject::setProperty(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  const Property* property = findProperty(message, args.at(0).toString(), args.at(1).toString());
  if (!property) return;
  const QVariant value = qvariant_cast<QDBusVariant>(args.at(2)).variant();
  if (value.metaType().id() != QMetaType::QString)
    return replyError(message, QLatin1String(kInvalidArgs),
                      QStringLiteral("Property '%1' is of type s").arg(args.at(1).toString()));
  (m_srv.get()->*property->set)(toStd(value.toString()));
  reply(message);
}

void XMLViewerObject::getAllProperties(const QDBusMessage& message) {
  const QString interface = message.arguments().at(0).toString();
  QVariantMap values;
  if (interface.isEmpty() || interface == QLatin1String(kViewerInterface))
    for (const Property& property : kProperties)
      values.insert(QLatin1String(property.name), fromStd((m_srv.get()->*property.get)()));
  reply(message, {values});
}

void XMLViewerObject::setHandler(const QDBusMessage& message) {
  setEventsHandlerPath(qvariant_cast<QDBusObjectPath>(message.arguments().at(0)).path());
  reply(message);
}

void XMLViewerObject::readSchemaInfo(const QDBusMessage& message) {
  m_srv->ReadXSDInfo(toStd(message.arguments().at(0).toString()));
  reply(message);
}

void XMLViewerObject::readFiles(const QDBusMessage& message) {
  FileList files;
  for (const QString& f : message.arguments().at(0).toStringList()) files.push_back(toStd(f));
  reply(message, {m_srv->ReadXMLFiles(files)});
}

void XMLViewerObject::checkFile(const QDBusMessage& message) {
  bool checkResult = false;
  const bool loaded = m_srv->CheckXMLFile(toStd(message.arguments().at(0).toString()), checkResult);
  reply(message, {loaded, checkResult});
}

void XMLViewerObject::checkSummary(const QDBusMessage& message) {
  std::string summary;
  uint32_t color = 0;
  const bool ok = m_srv->CheckResultSummary(summary, color);
  reply(message, {ok, fromStd(summary), QVariant::fromValue(uint(color))});
}

void XMLViewerObject::releaseCall(const QDBusMessage& message) {
  // Answer first, then let go; with the viewer open, once it has closed.
  reply(message);
  if (m_viewerOpen) {
    m_releaseWhenClosed = true;
    return;
  }
  release();
}

void XMLViewerObject::creatorLeft() {
  if (m_viewerOpen) {
    m_releaseWhenClosed = true;  // the person at the window decides about its edits first
    return;
  }
  release();
}

void XMLViewerObject::showViewer(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  viewer::ViewerOptions options;
  options.sInitialDir = toStd(args.at(0).toString());
  options.sInitialFile = toStd(args.at(1).toString());
  options.bDisplayCheckResultsOnInitialFileLoad = args.at(2).toBool();
  // Decided before m_viewerOpen is set, so the object does not become busy; the caller gets its
  // own initial folder back.
  if (!m_server.displayAvailable()) {
    std::fprintf(stderr, "%s\n", kNoDisplayLine);
    std::fflush(stderr);
    return reply(message, {true, args.at(0)});
  }
  // Set before the window opens: a window that closes at once answers at once.
  m_viewerOpen = true;
  // The answer is held back until viewerClosed sends it, so this handler can return to the event
  // loop while the client waits.
  m_viewerReply = delayReply(message);
  // The window's callbacks can come after this object was deleted, for example when the server is
  // destroyed; the pointer is null by then and they do nothing.
  QPointer<XMLViewerObject> self(this);
  try {
    viewer::openViewer(
        m_srv->engine(), options,
        [self](const std::string& status) {
          // m_srv is tested as well, because release() empties it before the object itself is
          // deleted.
          if (self && self->m_srv) self->m_srv->NotifyStatus(status);
        },
        [self](const std::string& initialDir) {
          if (self) self->viewerClosed(initialDir);
        });
  } catch (...) {
    // If the window had reported its closing before the exception, m_viewerOpen is already false
    // and viewerClosed returns without a second reply.
    viewerClosed(options.sInitialDir);  // the result is True also when nothing was shown
  }
}

void XMLViewerObject::viewerClosed(const std::string& initialDir) {
  if (!m_viewerOpen) return;
  m_viewerOpen = false;
  m_viewerReply.send({true, fromStd(initialDir)});
  // Set when Release() or the creator's leaving came while the window was open. Otherwise the
  // object lives on and can show the viewer again.
  if (!m_releaseWhenClosed) return;
  // The window may still be on its way out: its engine goes once that is over.
  QMetaObject::invokeMethod(
      this, [this] { release(); }, Qt::QueuedConnection);
}

void XMLViewerObject::setEventsHandlerPath(const QString& handlerPath) {
  // An object path on the bus cannot be empty, so "/" is how a client takes its handler away.
  if (handlerPath.isEmpty() || handlerPath == QLatin1String("/")) {
    m_srv->SetEventsHandler({});
    return;
  }
  // Calls on the creator's connection that expect no reply: a slow or gone host never
  // holds up the component.
  m_srv->SetEventsHandler([connection = connection(), creator = creator(),
                           handlerPath](const std::string& status) mutable {
    // Uses the closure's own copies of the connection, creator and path, so the sink does not
    // depend on this adaptor.
    QDBusMessage call = QDBusMessage::createMethodCall(
        creator, handlerPath, QLatin1String(kEventsInterface), QStringLiteral("OnStatusChanged"));
    call << QString::fromStdString(status);
    // Keeps the bus from starting a service just to deliver a status text.
    call.setAutoStartService(false);
    connection.send(call);
  });
}

}  // namespace ostrel::server
