#pragma once
// The component on the session bus: its bus name, the object factory and one D-Bus object per
// clsXMLViewerSrv, each answering only its creator and released by Release() or when its
// creator leaves the bus. The process gives its bus name up 100 ms after the last object is
// gone, serves the calls that reached it before that, then quits. The adaptors only translate
// org.ostrel.IXMLViewer calls; the work is clsXMLViewerSrv's and the viewer window's.
//
// ShowXMLViewer opens the viewer over the object's engine and answers when the window has
// closed; meanwhile the process serves its other objects, and the object's own calls other
// than Release() get org.ostrel.IXMLViewer.Error.Busy. Release() and the creator leaving the
// bus take effect when the window has closed. Without a display the call answers at once.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace ostrel::automation {
class IdleEnd;
}

namespace ostrel::server {

inline constexpr const char* kBusName = "org.ostrel.OstrelXMLViewer";
inline constexpr const char* kFactoryPath = "/org/ostrel/OstrelXMLViewer";
inline constexpr const char* kFactoryInterface = "org.ostrel.OstrelXMLViewer.Factory";
inline constexpr const char* kObjectPathPrefix = "/org/ostrel/OstrelXMLViewer/clsXMLViewerSrv/";
inline constexpr const char* kViewerInterface = "org.ostrel.IXMLViewer";
inline constexpr const char* kEventsInterface = "org.ostrel.IXMLViewerEvents";
inline constexpr const char* kBusyError = "org.ostrel.IXMLViewer.Error.Busy";
// The line written to standard error when ShowXMLViewer has no display to show the window on.
inline constexpr const char* kNoDisplayLine =
    "OstrelXMLViewer: ShowXMLViewer: no display can be reached; the viewer window is not shown";

class XMLViewerObject;
class Factory;

class ComponentServer : public QObject {
  Q_OBJECT
public:
  // closeWindows runs when the process is about to end (empty: nothing to close).
  ComponentServer(const QDBusConnection& connection, std::function<void()> closeWindows,
                  QObject* parent = nullptr);
  ~ComponentServer() override;
  ComponentServer(const ComponentServer&) = delete;
  ComponentServer& operator=(const ComponentServer&) = delete;

  // Registers the factory object; do this before the bus name is owned, so that no call
  // arriving with the name finds an empty tree. False when the path is taken.
  bool registerObjects();
  // Tries to own the bus name without queueing; false when another process owns it or the
  // bus refuses.
  bool acquireName();

  // Creates one object for the connection with that unique name; its path, or "" on failure.
  QString addObject(const QString& creator);
  // Releases the object at that path (nothing when there is none).
  void releaseObject(const QString& path);
  int objectCount() const { return static_cast<int>(m_objects.size()); }

  // Whether windows can be shown to someone; without, ShowXMLViewer answers at once. Off
  // until the process says otherwise.
  void setDisplayAvailable(bool available) { m_displayAvailable = available; }
  bool displayAvailable() const { return m_displayAvailable; }

private:
  QDBusConnection m_connection;
  bool m_displayAvailable = false;
  automation::IdleEnd* m_idleEnd = nullptr;  // a child of this object
  std::unique_ptr<Factory> m_factory;
  std::map<QString, std::unique_ptr<XMLViewerObject>> m_objects;
  quint64 m_lastNumber = 0;
};

}  // namespace ostrel::server
