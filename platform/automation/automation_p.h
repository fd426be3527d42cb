#pragma once
// Private parts of the D-Bus hosting: the factory object and the per-object message handler.

#include "host/clsXMLViewerSrv.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>

#include <memory>

namespace ostrel::automation {

class ComponentServer;

// /org/ostrel/OstrelXMLViewer: CreateObject() -> o.
class Factory : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.ostrel.OstrelXMLViewer.Factory")
public:
  explicit Factory(ComponentServer& server) : m_server(server) {}

public Q_SLOTS:
  Q_SCRIPTABLE QDBusObjectPath CreateObject();

private:
  ComponentServer& m_server;
};

// One clsXMLViewerSrv on the bus. Messages are handled here rather than by a generated
// adaptor, so that every call, property access included, passes the creator check.
class XMLViewerObject : public QDBusVirtualObject {
  Q_OBJECT
public:
  XMLViewerObject(ComponentServer& server, const QDBusConnection& connection, QString path,
                  QString creator);
  ~XMLViewerObject() override;

  bool start();  // watches the creator; false when it has already left the bus
  void release();
  const QString& path() const { return m_path; }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
  void handleProperties(const QDBusMessage& message);
  void handleViewer(const QDBusMessage& message);
  void reply(const QDBusMessage& message, const QList<QVariant>& arguments = {});
  void replyError(const QDBusMessage& message, const QString& name, const QString& text);
  void setEventsHandlerPath(const QString& handlerPath);

  ComponentServer& m_server;
  QDBusConnection m_connection;
  QString m_path;
  QString m_creator;
  std::unique_ptr<clsXMLViewerSrv> m_srv;
  QDBusServiceWatcher* m_watcher = nullptr;
};

}  // namespace ostrel::automation
