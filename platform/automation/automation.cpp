#include "platform/automation/automation.h"

#include "platform/automation/automation_p.h"
#include "platform/automation/interface_xml.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <string>
#include <vector>

namespace ostrel::automation {
namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kErrUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kErrUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kErrUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kErrUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kErrInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kErrAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString kErrFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

// The <interface> element of that name, cut out of the interface description.
QString interfaceElement(const char* name) {
  const QString xml = QString::fromUtf8(kInterfaceDescription);
  const QString open = QStringLiteral("<interface name=\"%1\">").arg(QString::fromLatin1(name));
  const qsizetype begin = xml.indexOf(open);
  if (begin < 0) return {};
  const QString close = QStringLiteral("</interface>");
  const qsizetype end = xml.indexOf(close, begin);
  if (end < 0) return {};
  return xml.mid(begin, end + close.size() - begin) + QLatin1Char('\n');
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

const QString& introspectableInterfaceXml() {
  static const QString xml = QStringLiteral(
      "<interface name=\"org.freedesktop.DBus.Introspectable\">\n"
      "  <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/>"
      "</method>\n"
      "</interface>\n");
  return xml;
}

std::string toStd(const QString& s) { return s.toStdString(); }
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- ComponentServer ----------------------------------------------------------------------

ComponentServer::ComponentServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
  // The last object gone: close what is still open and end 100 ms later, unless a client has
  // created a new object meanwhile.
  clsXMLViewerSrv::setLastObjectHandler([this] {
    QTimer::singleShot(100, this, [] {
      if (clsXMLViewerSrv::InstanceCount() > 0) return;
      if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::closeAllWindows();
      QCoreApplication::quit();
    });
  });
  // A bus that went away takes every client with it: nothing is left to serve. QtDBus has no
  // signal for a lost connection, so look now and then.
  auto* busCheck = new QTimer(this);
  connect(busCheck, &QTimer::timeout, this, [this] {
    if (m_connection.isConnected()) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::closeAllWindows();
    QCoreApplication::quit();
  });
  busCheck->start(1000);
}

ComponentServer::~ComponentServer() {
  clsXMLViewerSrv::setLastObjectHandler({});
  const auto objects = m_objects;
  m_objects.clear();
  for (XMLViewerObject* object : objects) {
    m_connection.unregisterObject(object->path());
    delete object;
  }
  if (m_factory) m_connection.unregisterObject(QString::fromLatin1(kFactoryPath));
  delete m_factory;
}

bool ComponentServer::registerObjects() {
  if (!m_connection.isConnected()) return false;
  if (!m_factory) m_factory = new Factory(*this);
  return m_connection.registerObject(QString::fromLatin1(kFactoryPath), m_factory,
                                     QDBusConnection::ExportScriptableSlots);
}

bool ComponentServer::acquireName() {
  if (!m_connection.isConnected() || !m_connection.interface()) return false;
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      m_connection.interface()->registerService(QString::fromLatin1(kBusName),
                                                QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

QString ComponentServer::createObject(const QString& creator) {
  if (creator.isEmpty()) return {};
  const QString path = QString::fromLatin1(kObjectPathPrefix) + QString::number(++m_lastNumber);
  auto* object = new XMLViewerObject(*this, m_connection, path, creator);
  if (!m_connection.registerVirtualObject(path, object, QDBusConnection::SingleNode)) {
    delete object;
    return {};
  }
  m_objects.insert(path, object);
  if (!object->start()) {  // the creator left before its object was ready
    object->release();
    return {};
  }
  return path;
}

void ComponentServer::releaseObject(const QString& path) {
  XMLViewerObject* object = m_objects.take(path);
  if (!object) return;
  m_connection.unregisterObject(path);
  object->deleteLater();
}

// ---- Factory ------------------------------------------------------------------------------

QDBusObjectPath Factory::CreateObject() {
  const QString path = m_server.createObject(message().service());
  if (path.isEmpty()) {
    sendErrorReply(kErrFailed, QStringLiteral("The object could not be created"));
    return QDBusObjectPath(QStringLiteral("/"));
  }
  return QDBusObjectPath(path);
}

// ---- XMLViewerObject ----------------------------------------------------------------------

XMLViewerObject::XMLViewerObject(ComponentServer& server, const QDBusConnection& connection,
                                 QString path, QString creator)
    : m_server(server),
      m_connection(connection),
      m_path(std::move(path)),
      m_creator(std::move(creator)),
      m_srv(std::make_unique<clsXMLViewerSrv>()) {}

XMLViewerObject::~XMLViewerObject() = default;

bool XMLViewerObject::start() {
  m_watcher = new QDBusServiceWatcher(m_creator, m_connection,
                                      QDBusServiceWatcher::WatchForUnregistration, this);
  connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { release(); });
  QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(m_creator);
  return registered.isValid() && registered.value();
}

void XMLViewerObject::release() {
  if (!m_srv) return;
  m_srv.reset();  // the object is gone for the count; the last one ends the process
  QMetaObject::invokeMethod(
      &m_server, [server = &m_server, path = m_path] { server->releaseObject(path); },
      Qt::QueuedConnection);
}

QString XMLViewerObject::introspect(const QString&) const {
  return interfaceElement(kViewerInterface) + propertiesInterfaceXml();
}

bool XMLViewerObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  try {
    if (!m_srv) {
      replyError(message, kErrUnknownObject, QStringLiteral("No such object path '%1'").arg(m_path));
    } else if (message.service() != m_creator) {
      replyError(message, kErrAccessDenied,
                 QStringLiteral("The object answers only the connection that created it"));
    } else if (message.interface() == kPropertiesInterface) {
      handleProperties(message);
    } else if (message.interface() == kIntrospectableInterface &&
               message.member() == QLatin1String("Introspect") && message.signature().isEmpty()) {
      reply(message, {QStringLiteral(
                          "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                          "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/"
                          "introspect.dtd\">\n<node>\n") +
                          introspect(m_path) + introspectableInterfaceXml() +
                          QStringLiteral("</node>\n")});
    } else if (message.interface().isEmpty() ||
               message.interface() == QLatin1String(kViewerInterface)) {
      handleViewer(message);
    } else {
      replyError(message, kErrUnknownInterface,
                 QStringLiteral("No such interface '%1'").arg(message.interface()));
    }
  } catch (...) {
    replyError(message, kErrFailed, QStringLiteral("The call failed"));
  }
  return true;
}

void XMLViewerObject::handleProperties(const QDBusMessage& message) {
  const QString member = message.member();
  const QString signature = message.signature();
  const QList<QVariant> args = message.arguments();
  const auto interfaceOk = [&](const QString& name) {
    return name.isEmpty() || name == QLatin1String(kViewerInterface);
  };
  const auto unknownProperty = [&](const QString& name) {
    replyError(message, kErrUnknownProperty, QStringLiteral("No such property '%1'").arg(name));
  };

  if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
    const QString iface = args.at(0).toString();
    const QString name = args.at(1).toString();
    if (!interfaceOk(iface)) return unknownProperty(name);
    if (name == QLatin1String("XSDSchemesDir"))
      return reply(message, {QVariant::fromValue(QDBusVariant(fromStd(m_srv->XSDSchemesDir())))});
    if (name == QLatin1String("HTMLTemplatesDir"))
      return reply(message, {QVariant::fromValue(QDBusVariant(fromStd(m_srv->HTMLTemplatesDir())))});
    return unknownProperty(name);
  }
  if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
    const QString iface = args.at(0).toString();
    const QString name = args.at(1).toString();
    const QVariant value = qvariant_cast<QDBusVariant>(args.at(2)).variant();
    if (!interfaceOk(iface)) return unknownProperty(name);
    if (name != QLatin1String("XSDSchemesDir") && name != QLatin1String("HTMLTemplatesDir"))
      return unknownProperty(name);
    if (value.metaType().id() != QMetaType::QString)
      return replyError(message, kErrInvalidArgs,
                        QStringLiteral("Property '%1' is of type s").arg(name));
    if (name == QLatin1String("XSDSchemesDir"))
      m_srv->XSDSchemesDir(toStd(value.toString()));
    else
      m_srv->HTMLTemplatesDir(toStd(value.toString()));
    return reply(message);
  }
  if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
    QVariantMap values;
    if (interfaceOk(args.at(0).toString())) {
      values.insert(QStringLiteral("XSDSchemesDir"), fromStd(m_srv->XSDSchemesDir()));
      values.insert(QStringLiteral("HTMLTemplatesDir"), fromStd(m_srv->HTMLTemplatesDir()));
    }
    return reply(message, {values});
  }
  replyError(message, kErrUnknownMethod,
             QStringLiteral("No such method '%1' with signature '%2' in interface '%3'")
                 .arg(member, signature, kPropertiesInterface));
}

void XMLViewerObject::handleViewer(const QDBusMessage& message) {
  const QString member = message.member();
  const QString signature = message.signature();
  const QList<QVariant> args = message.arguments();

  struct Method {
    const char* name;
    const char* signature;
  };
  static const Method methods[] = {
      {"SetEventsHandler", "o"}, {"ReadXSDInfo", "s"},     {"ReadXMLFiles", "as"},
      {"CheckXMLFile", "s"},     {"CheckResultSummary", ""}, {"Release", ""},
  };
  bool known = false;
  for (const Method& m : methods) {
    if (member != QLatin1String(m.name)) continue;
    known = true;
    if (signature != QLatin1String(m.signature))
      return replyError(message, kErrInvalidArgs,
                        QStringLiteral("Method '%1' takes the signature '%2', not '%3'")
                            .arg(member, QLatin1String(m.signature), signature));
  }
  if (!known)
    return replyError(message, kErrUnknownMethod,
                      QStringLiteral("No such method '%1' in interface '%2'")
                          .arg(member, QLatin1String(kViewerInterface)));

  if (member == QLatin1String("SetEventsHandler")) {
    setEventsHandlerPath(qvariant_cast<QDBusObjectPath>(args.at(0)).path());
    return reply(message);
  }
  if (member == QLatin1String("ReadXSDInfo")) {
    m_srv->ReadXSDInfo(toStd(args.at(0).toString()));
    return reply(message);
  }
  if (member == QLatin1String("ReadXMLFiles")) {
    FileList files;
    for (const QString& f : args.at(0).toStringList()) files.push_back(toStd(f));
    return reply(message, {m_srv->ReadXMLFiles(files)});
  }
  if (member == QLatin1String("CheckXMLFile")) {
    bool bCheckResult = false;
    const bool ok = m_srv->CheckXMLFile(toStd(args.at(0).toString()), bCheckResult);
    return reply(message, {ok, bCheckResult});
  }
  if (member == QLatin1String("CheckResultSummary")) {
    std::string sSummary;
    uint32_t color = 0;
    const bool ok = m_srv->CheckResultSummary(sSummary, color);
    return reply(message, {ok, fromStd(sSummary), QVariant::fromValue(uint(color))});
  }
  // Release: answer first, then let go.
  reply(message);
  release();
}

void XMLViewerObject::setEventsHandlerPath(const QString& handlerPath) {
  if (handlerPath.isEmpty() || handlerPath == QLatin1String("/")) {
    m_srv->SetEventsHandler({});
    return;
  }
  // Calls on the creator's connection that expect no reply: a slow or gone host never
  // holds up the component.
  m_srv->SetEventsHandler([connection = m_connection, creator = m_creator,
                           handlerPath](const std::string& sStatus) mutable {
    QDBusMessage call = QDBusMessage::createMethodCall(
        creator, handlerPath, QLatin1String(kEventsInterface), QStringLiteral("OnStatusChanged"));
    call << QString::fromStdString(sStatus);
    call.setAutoStartService(false);
    connection.send(call);
  });
}

void XMLViewerObject::reply(const QDBusMessage& message, const QList<QVariant>& arguments) {
  if (message.isReplyRequired()) m_connection.send(message.createReply(arguments));
}

void XMLViewerObject::replyError(const QDBusMessage& message, const QString& name,
                                 const QString& text) {
  if (message.isReplyRequired()) m_connection.send(message.createErrorReply(name, text));
}

}  // namespace ostrel::automation
