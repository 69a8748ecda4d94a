/*
 * Gives Windows callers the spooler's print queues: the local and connected queue names, the
 * default queue, and sending bytes as a raw job. For each job, sendRaw opens the queue, asks its
 * print processor which data types it takes, picks one with rawDataType, then makes the spooler's
 * document, page and write calls in that order, closing the handle on every path.
 * systemPrintQueues hands out one shared instance.
 */
#include "common/platform/PrintQueues.h"
#include "common/platform/windows/PrintDataType.h"

#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Reads the calling thread's last error, so it must run straight after the failed call and before
// ClosePrinter or AbortPrinter, which may overwrite it.
QString lastError()
{
    return qt_error_string(int(::GetLastError()));
}

// The data types the print processor of an open queue takes; empty when the spooler does not say.
QStringList dataTypesOf(HANDLE printer)
{
    // The first call, with no buffer, only reports the size needed; zero means the spooler gave
    // nothing to read.
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> info(needed);
    if (!::GetPrinterW(printer, 2, info.data(), needed, &needed))
        return {};
    // The PRINTER_INFO_2W strings point into info, so details is only read while info is alive.
    const auto *details = reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
    if (!details->pPrintProcessor)
        return {};
    DWORD count = 0;
    needed = 0;
    ::EnumPrintProcessorDatatypesW(details->pServerName, details->pPrintProcessor, 1, nullptr, 0, &needed,
                                   &count);
    if (needed == 0)
        return {};
    std::vector<BYTE> types(needed);
    if (!::EnumPrintProcessorDatatypesW(details->pServerName, details->pPrintProcessor, 1, types.data(),
                                        needed, &needed, &count))
        return {};
    const auto *list = reinterpret_cast<const DATATYPES_INFO_1W *>(types.data());
    QStringList out;
    for (DWORD i = 0; i < count; ++i)
        out.append(QString::fromWCharArray(list[i].pName));
    return out;
}

} // namespace

// Matching ignores letter case and RAW wins when both appear: {"RAW", "XPS_PASS"} gives "RAW",
// {"xps_pass"} gives "XPS_PASS". The spelling returned is the literal here, not the offered one.
QString rawDataType(const QStringList &offered)
{
    const QString raw = QStringLiteral("RAW");
    const QString xpsPass = QStringLiteral("XPS_PASS");
    if (!offered.contains(raw, Qt::CaseInsensitive) && offered.contains(xpsPass, Qt::CaseInsensitive))
        return xpsPass;
    return raw;
}

namespace {

// The spooler: queues from the local and connected printers; raw jobs, so the bytes reach the printer
// untouched (no driver renders them): data type "RAW", or "XPS_PASS" where the queue's print processor does
// not take "RAW" (version 4 drivers).
class SpoolerQueues final : public PrintQueues
{
public:
    QStringList names() override
    {
        // Level 4 holds little more than the names, which is all the list needs; the same
        // size-then-fill pair of calls as in dataTypesOf.
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD count = 0;
        ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
        if (needed == 0)
            return {};
        std::vector<BYTE> buffer(needed);
        if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count))
            return {};
        const auto *printers = reinterpret_cast<const PRINTER_INFO_4W *>(buffer.data());
        QStringList out;
        for (DWORD i = 0; i < count; ++i)
            out.append(QString::fromWCharArray(printers[i].pPrinterName));
        return out;
    }

    QString defaultName() override
    {
        // The size comes back in characters with the terminator counted; reading through c_str
        // stops at that terminator, so it is not carried into the name.
        DWORD size = 0;
        ::GetDefaultPrinterW(nullptr, &size);
        if (size == 0)
            return {};
        std::wstring name(size, L'\0');
        if (!::GetDefaultPrinterW(name.data(), &size))
            return {};
        return QString::fromWCharArray(name.c_str());
    }

    bool sendRaw(const QString &queue, const QString &title, const QByteArray &data, QString &error) override
    {
        std::wstring queueName = queue.toStdWString();
        HANDLE printer = nullptr;
        if (!::OpenPrinterW(queueName.data(), &printer, nullptr)) {
            error = lastError();
            return false;
        }
        std::wstring docName = title.toStdWString();
        const QStringList offered = dataTypesOf(printer);
        const QString chosen = rawDataType(offered);
        std::wstring dataType = chosen.toStdWString();
        DOC_INFO_1W doc{docName.data(), nullptr, dataType.data()};
        bool ok = ::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
        if (!ok) {
            error = lastError();
            // A queue that passes no bytes through: say what it takes.
            if (!offered.isEmpty() && !offered.contains(chosen, Qt::CaseInsensitive))
                error += QStringLiteral(" (a impressora não aceita dados diretos; aceita %1)")
                             .arg(offered.join(QStringLiteral(", ")));
            ::ClosePrinter(printer);
            return false;
        }
        // If the page does not start, ok is false, the loop is skipped and the job is aborted
        // below.
        ok = ::StartPagePrinter(printer) != 0;
        qsizetype offset = 0;
        while (ok && offset < data.size()) {
            DWORD written = 0;
            // Each write is at most 1 MiB so its length fits a DWORD: 2.5 MiB goes as 1, 1 and 0.5
            // MiB. Requiring written > 0 keeps a write that makes no progress from looping
            // forever.
            const auto chunk = static_cast<DWORD>(qMin<qsizetype>(data.size() - offset, 1 << 20));
            ok = ::WritePrinter(printer, const_cast<char *>(data.constData() + offset), chunk, &written) !=
                     0 &&
                 written > 0;
            offset += qsizetype(written);
        }
        if (!ok) {
            // A job cut off halfway is deleted, never printed in part.
            error = lastError();
            ::AbortPrinter(printer);
            ::ClosePrinter(printer);
            return false;
        }
        ::EndPagePrinter(printer);
        // A failed EndDocPrinter still reaches ClosePrinter; its error is read before that call.
        if (!::EndDocPrinter(printer)) {
            error = lastError();
            ok = false;
        }
        ::ClosePrinter(printer);
        return ok;
    }
};

} // namespace

// A function-local static: built on the first call and shared by every later caller.
PrintQueues &systemPrintQueues()
{
    static SpoolerQueues system;
    return system;
}

} // namespace platform
