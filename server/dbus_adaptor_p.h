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
#include <string>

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
  // A method of an interface: a call of that name must have that signature, and is handled so.
  struct Method {
    const char* name;
    const char* signature;
    void (XMLViewerObject::*handle)(const QDBusMessage& message);
  };
  // A read and write property of org.ostrel.IXMLViewer, of type s.
  struct Property {
    const char* name;
    std::string (clsXMLViewerSrv::*get)() const noexcept;
    void (clsXMLViewerSrv::*set)(const std::string& value) noexcept;
  };
  static const Method kViewerMethods[];
  static const Method kPropertiesMethods[];
  static const Property kProperties[];

  void handleProperties(const QDBusMessage& message);
  void handleViewer(const QDBusMessage& message);
  // The property of that name in that interface ("" for any); nullptr after the error reply.
  const Property* findProperty(const QDBusMessage& message, const QString& interface,
                               const QString& name);

  // org.freedesktop.DBus.Properties.
  void getProperty(const QDBusMessage& message);
  void setProperty(const QDBusMessage& message);
  void getAllProperties(const QDBusMessage& message);
  // org.ostrel.IXMLViewer.
  void setHandler(const QDBusMessage& message);
  void readSchemaInfo(const QDBusMessage& message);
  void readFiles(const QDBusMessage& message);
  void checkFile(const QDBusMessage& message);
  void checkSummary(const QDBusMessage& message);
  void showViewer(const QDBusMessage& message);
  void releaseCall(const QDBusMessage& message);

  void setEventsHandlerPath(const QString& handlerPath);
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
