#pragma once
// What ostrel-view says to the component over the bus, beyond single calls: creating the viewer
// object while the component may still be starting, and the reasons of failed calls in words a
// person reads.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <chrono>

namespace ostrel::view {

inline const QString kBusName = QStringLiteral("org.ostrel.OstrelXMLViewer");

// Calls the factory's CreateObject and waits for its answer, however long the component takes
// to start: the call outlasts the bus's own time for a start, and when the bus gives up a start
// (it timed out), the call is made again. Gives up after patience; the answer is then the last
// error.
QDBusMessage createViewerObject(QDBusConnection& bus, std::chrono::milliseconds patience);

// The reason of a failed call, in Russian, with the error's name after it in parentheses.
QString failureReason(const QDBusMessage& answer);

}  // namespace ostrel::view
