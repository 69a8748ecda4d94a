#include "common/platform/PrintQueues.h"

#include <QLibrary>

#include <cups/cups.h>

namespace platform {
namespace {

// libcups and what it brings (TLS, Kerberos, Avahi: some twenty libraries, each bound whole at load) is
// opened on the first use of a print queue, not at the program's start: the login window does not need it.
struct Cups
{
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetDest) getDest = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob2 = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    QString error; // why it could not be opened; empty when it was

    static const Cups &get()
    {
        static const Cups cups = load();
        return cups;
    }

private:
    template <typename F> static bool resolve(QLibrary &library, F &f, const char *name)
    {
        f = reinterpret_cast<F>(library.resolve(name));
        return f != nullptr;
    }

    static Cups load()
    {
        Cups c;
        QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load() || !resolve(library, c.getDests2, "cupsGetDests2") ||
            !resolve(library, c.freeDests, "cupsFreeDests") || !resolve(library, c.getDest, "cupsGetDest") ||
            !resolve(library, c.createJob, "cupsCreateJob") ||
            !resolve(library, c.startDocument, "cupsStartDocument") ||
            !resolve(library, c.writeRequestData, "cupsWriteRequestData") ||
            !resolve(library, c.finishDocument, "cupsFinishDocument") ||
            !resolve(library, c.cancelJob2, "cupsCancelJob2") ||
            !resolve(library, c.lastErrorString, "cupsLastErrorString")) {
            c = Cups();
            c.error = library.errorString();
        }
        // Kept loaded for the rest of the run (QLibrary does not unload on destruction).
        return c;
    }
};

// CUPS: queues from the destinations list; raw jobs through the IPP document calls, so the bytes reach the
// printer untouched (no filter runs for application/vnd.cups-raw).
class CupsQueues final : public PrintQueues
{
public:
    QStringList names() override
    {
        const Cups &cups = Cups::get();
        if (!cups.error.isEmpty())
            return {};
        cups_dest_t *dests = nullptr;
        const int count = cups.getDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList out;
        for (int i = 0; i < count; ++i) {
            if (!dests[i].instance)
                out.append(QString::fromUtf8(dests[i].name));
        }
        cups.freeDests(count, dests);
        return out;
    }

    QString defaultName() override
    {
        const Cups &cups = Cups::get();
        if (!cups.error.isEmpty())
            return {};
        cups_dest_t *dests = nullptr;
        const int count = cups.getDests2(CUPS_HTTP_DEFAULT, &dests);
        const cups_dest_t *dest = cups.getDest(nullptr, nullptr, count, dests);
        QString name = dest ? QString::fromUtf8(dest->name) : QString();
        cups.freeDests(count, dests);
        return name;
    }

    bool sendRaw(const QString &queue, const QString &title, const QByteArray &data, QString &error) override
    {
        const Cups &cups = Cups::get();
        if (!cups.error.isEmpty()) {
            error = cups.error;
            return false;
        }
        const QByteArray name = queue.toUtf8();
        const QByteArray jobTitle = title.toUtf8();
        const int job = cups.createJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
        if (job == 0) {
            error = QString::fromUtf8(cups.lastErrorString());
            return false;
        }
        if (cups.startDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(),
                               CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
            cups.writeRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) !=
                HTTP_STATUS_CONTINUE) {
            error = QString::fromUtf8(cups.lastErrorString());
            cups.finishDocument(CUPS_HTTP_DEFAULT, name.constData());
            cups.cancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return false;
        }
        if (cups.finishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
            error = QString::fromUtf8(cups.lastErrorString());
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
