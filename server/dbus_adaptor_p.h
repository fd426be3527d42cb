#pragma once
// Private parts of the component's D-Bus adaptor: the factory object and the per-object
// message handler.

#include "platform/automation/automation.h"
#include "server/clsXMLViewerSrv.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <memory>

namespace ostrel::server {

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
class XMLViewerObject : public automation::CreatorBoundObject {
  Q_OBJECT
public:
  XMLViewerObject(ComponentServer& server, const QDBusConnection& connection, QString path,
                  QString creator);
  ~XMLViewerObject() override;

  void release();

  QString introspect(const QString& path) const override;

protected:
  bool live() const override { return m_srv != nullptr; }
  bool handleCall(const QDBusMessage& message) override;
  void creatorLeft() override;

private:
  void handleProperties(const QDBusMessage& message);
  void handleViewer(const QDBusMessage& message);
  void setEventsHandlerPath(const QString& handlerPath);
  void showViewer(const QDBusMessage& message);
  void viewerClosed(const std::string& initialDir);

  ComponentServer& m_server;
  std::unique_ptr<clsXMLViewerSrv> m_srv;
  // While the viewer is open: its pending ShowXMLViewer answer, and whether the object is to
  // be released once the window has closed.
  bool m_viewerOpen = false;
  bool m_releaseWhenClosed = false;
  automation::DelayedReply m_viewerReply;
};

}  // namespace ostrel::server
