#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The system's printer queues, for jobs sent as raw bytes (the printer's own control codes, no driver).
class PrintQueues
{
public:
    virtual ~PrintQueues() = default;
    // Queue names; empty when no printer is installed or the print service is not running.
    virtual QStringList names() = 0;
    // The default queue, or "" when there is none.
    virtual QString defaultName() = 0;
    // Sends data to queue as one raw job titled title. False with the system's reason in error.
    virtual bool sendRaw(const QString &queue, const QString &title, const QByteArray &data,
                         QString &error) = 0;
};

// The system's print service.
PrintQueues &systemPrintQueues();

} // namespace platform
