#pragma once
// The test of ShowXMLViewer through the bus (viewer_host_test.cpp) and the host's events
// handler that it exports.
#include "platform/ui/prompter.h"
#include "server/dbus_adaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

// The host's events handler: keeps the status texts it is sent.
class EventsHandler : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.ostrel.IXMLViewerEvents")
public:
  QStringList statuses;
public Q_SLOTS:
  Q_NOREPLY void OnStatusChanged(const QString& status) { statuses.append(status); }
};

class ViewerHostTest : public QObject {
  Q_OBJECT

private:
  QProcess m_daemon;
  QString m_address;
  QTemporaryDir m_config;
  QTemporaryDir m_folder;
  std::unique_ptr<ostrel::server::ComponentServer> m_server;
  ostrel::ui::RecordingPrompter m_prompter;
  EventsHandler m_handler;
  int m_hostNumber = 0;

  QDBusConnection component();
  QDBusConnection host();
  QString initialDir() const;

  // Sends the call and waits for its answer, with no timeout of its own: the component runs
  // in this thread, so a blocking call would hold it up.
  QDBusMessage call(QDBusConnection connection, const QString& path, const QString& interface,
                    const QString& member, const QList<QVariant>& args = {});
  QDBusPendingCall send(QDBusConnection connection, const QString& path, const QString& interface,
                        const QString& member, const QList<QVariant>& args = {});
  QString createObject(QDBusConnection connection);
  QDBusPendingCall showViewer(QDBusConnection connection, const QString& path, const QString& dir);
  // Opens the object's viewer with the host's handler set, and waits until the window is
  // shown and its display is over (its last status text is empty); the pending call, or
  // nothing when that does not happen.
  std::optional<QDBusPendingCall> openViewer(QDBusConnection connection, const QString& path);
  static QString errorName(const QDBusMessage& answer);

private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void answerComesWhenTheWindowCloses();
  void otherCallsAreBusyWhileTheViewerIsOpen();
  void releaseTakesEffectWhenTheWindowCloses();
  void aVanishedCreatorTakesEffectWhenTheWindowCloses();
  void withoutADisplayTheAnswerComesAtOnce();
};
