#pragma once

#include "run/JoinRun.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class QObject;

// Hands the run's reports, made on the run's thread, to the receiver's thread in
// the order they were made.
class QueuedJoinObserver final : public vornalis::JoinObserver {
public:
    QueuedJoinObserver(QObject* receiver, std::function<void(const QString&)> spreadStarted,
                       std::function<void()> spreadWritten);

    void SpreadStarted(std::size_t, const std::string& tmpFileName) override;
    void SpreadWritten(std::size_t) override;

private:
    QObject* receiver;
    std::function<void(const QString&)> started;
    std::function<void()> written;
};
