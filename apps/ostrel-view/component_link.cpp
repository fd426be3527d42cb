#include "apps/ostrel-view/component_link.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <climits>

namespace ostrel::view {
namespace {

const QString kFactoryPath = QStringLiteral("/org/ostrel/OstrelXMLViewer");
const QString kFactoryInterface = QStringLiteral("org.ostrel.OstrelXMLViewer.Factory");

// The bus gave up a start of the component that took longer than it allows.
bool startTimedOut(const QDBusMessage& answer) {
  return answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

int remainingMs(const QDeadlineTimer& deadline) {
  const qint64 left = deadline.remainingTime();
  return left < 0 || left > INT_MAX ? INT_MAX : static_cast<int>(std::max<qint64>(left, 1));
}

}  // namespace

QDBusMessage createViewerObject(QDBusConnection& bus, std::chrono::milliseconds patience) {
  const QDeadlineTimer deadline(patience);
  const QDBusMessage create = QDBusMessage::createMethodCall(
      kBusName, kFactoryPath, kFactoryInterface, QStringLiteral("CreateObject"));
  for (;;) {
    // The call waits as long as the bus gives the component to start, and longer.
    QDBusMessage answer = bus.call(create, QDBus::Block, remainingMs(deadline));
    // A start that the bus gave up on ends that process: the next call starts the component
    // anew, or finds it when it took its name just then.
    if (answer.type() != QDBusMessage::ErrorMessage || !startTimedOut(answer) ||
        deadline.hasExpired())
      return answer;
  }
}

QString failureReason(const QDBusMessage& answer) {
  const QString name = answer.errorName();
  QString reason;
  if (startTimedOut(answer) || name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    reason = QStringLiteral("компонент не ответил");
  } else if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
             name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
             name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
    reason = QStringLiteral("компонент не удалось запустить");
  } else if (name == QLatin1String("org.ostrel.IXMLViewer.Error.Busy")) {
    reason = QStringLiteral("компонент занят: его окно просмотра уже открыто");
  } else if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) {
    reason = QStringLiteral("компонент отказал в доступе");
  } else if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
    reason = QStringLiteral("связь с шиной сеанса прервана");
  } else if (name.isEmpty()) {
    reason = QStringLiteral("компонент дал неожиданный ответ");
  } else {
    reason = QStringLiteral("ошибка компонента");
  }
  return name.isEmpty() ? reason : reason + QStringLiteral(" (") + name + QStringLiteral(")");
}

}  // namespace ostrel::view
