#include "common/platform/PrintQueues.h"

#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

namespace platform {
namespace {

QString lastError()
{
    return qt_error_string(int(::GetLastError()));
}

// The spooler: queues from the local and connected printers; raw jobs with the data type "RAW", so the bytes
// reach the printer untouched (no driver renders them).
class SpoolerQueues final : public PrintQueues
{
public:
    QStringList names() override
    {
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
        std::wstring dataType = L"RAW";
        DOC_INFO_1W doc{docName.data(), nullptr, dataType.data()};
        bool ok = ::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
        if (!ok) {
            error = lastError();
            ::ClosePrinter(printer);
            return false;
        }
        ok = ::StartPagePrinter(printer) != 0;
        qsizetype offset = 0;
        while (ok && offset < data.size()) {
            DWORD written = 0;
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
        if (!::EndDocPrinter(printer)) {
            error = lastError();
            ok = false;
        }
        ::ClosePrinter(printer);
        return ok;
    }
};

} // namespace

PrintQueues &systemPrintQueues()
{
    static SpoolerQueues system;
    return system;
}

} // namespace platform
