#include "../PrintQueues.h"

#include <cups/cups.h>

namespace platform {
namespace {

// CUPS: queues from the destinations list; raw jobs through the IPP document calls, so the bytes reach the
// printer untouched (no filter runs for application/vnd.cups-raw).
class CupsQueues final : public PrintQueues
{
public:
    QStringList names() override
    {
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList out;
        for (int i = 0; i < count; ++i) {
            if (!dests[i].instance)
                out.append(QString::fromUtf8(dests[i].name));
        }
        cupsFreeDests(count, dests);
        return out;
    }

    QString defaultName() override
    {
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const cups_dest_t *dest = cupsGetDest(nullptr, nullptr, count, dests);
        QString name = dest ? QString::fromUtf8(dest->name) : QString();
        cupsFreeDests(count, dests);
        return name;
    }

    bool sendRaw(const QString &queue, const QString &title, const QByteArray &data, QString &error) override
    {
        const QByteArray name = queue.toUtf8();
        const QByteArray jobTitle = title.toUtf8();
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
        if (job == 0) {
            error = QString::fromUtf8(cupsLastErrorString());
            return false;
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW,
                              1) != HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) !=
                HTTP_STATUS_CONTINUE) {
            error = QString::fromUtf8(cupsLastErrorString());
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return false;
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
            error = QString::fromUtf8(cupsLastErrorString());
            return false;
        }
        return true;
    }
};

} // namespace

PrintQueues &systemPrintQueues()
{
    static CupsQueues system;
    return system;
}

} // namespace platform
