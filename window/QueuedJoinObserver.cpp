/*
 * Forwards the run's reports to the receiver's thread by queuing each callback there, so they
 * arrive in the order they were made.
 */
#include "QueuedJoinObserver.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

QueuedJoinObserver::QueuedJoinObserver(QObject* receiver, std::function<void(const QString&)> spreadStarted,
                                       std::function<void()> spreadWritten)
    : receiver(receiver), started(std::move(spreadStarted)), written(std::move(spreadWritten)) {}

void QueuedJoinObserver::SpreadStarted(std::size_t, const std::string& tmpFileName) {
    // The file name is copied into the lambda because the queued call runs after this one returns.
    // The lambda uses this, so the observer must outlive every queued call.
    QMetaObject::invokeMethod(
        receiver, [this, name = QString::fromStdString(tmpFileName)] { started(name); },
        Qt::QueuedConnection);
}

void QueuedJoinObserver::SpreadWritten(std::size_t) {
    QMetaObject::invokeMethod(
        receiver, [this] { written(); }, Qt::QueuedConnection);
}
