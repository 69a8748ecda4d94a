#include "tests/support/ServerPlatform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <QSslCertificate>

#include <windows.h>

#include <wincrypt.h>

#include <string>

// Under Wine the servers are the Linux build's programs. Wine starts them apart from the Windows process
// table (no handle to wait on, no tie to the test), so the test follows and ends them by the Unix process id
// the server writes to its port file, through /proc and kill.
namespace {
template <typename F> F wineFunction(const char *name)
{
    return reinterpret_cast<F>(
        reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

// The Windows name of a Unix path; empty outside Wine.
QString windowsName(const QString &unixPath)
{
    using DosName = wchar_t *(__cdecl *)(const char *);
    static const auto dosName = wineFunction<DosName>("wine_get_dos_file_name");
    if (!dosName)
        return {};
    wchar_t *name = dosName(unixPath.toUtf8().constData());
    if (!name)
        return {};
    const QString out = QString::fromWCharArray(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Whether the Unix process pid is alive (a zombie counts as ended).
bool unixProcessAlive(qint64 pid)
{
    QFile stat(windowsName(QStringLiteral("/proc/%1/stat").arg(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}
} // namespace

bool ServerProcess::launch(const QString &program, const QStringList &args, QString &error)
{
    m_process.setProgram(program);
    m_process.setArguments(args);
    if (!m_process.startDetached()) {
        error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    return true;
}

bool ServerProcess::running()
{
    // Before the port file the server's id is not known: it counts as starting until the time-out.
    return m_pid <= 0 || unixProcessAlive(m_pid);
}

void ServerProcess::stop()
{
    if (m_pid <= 0)
        return;
    const QString pid = QString::number(m_pid);
    for (const QString &signal : {QStringLiteral("-TERM"), QStringLiteral("-KILL")}) {
        if (!unixProcessAlive(m_pid))
            break;
        QProcess::startDetached(QStringLiteral("/bin/kill"), {signal, pid});
        const QDeadlineTimer deadline(10000);
        while (unixProcessAlive(m_pid) && !deadline.hasExpired())
            QThread::msleep(20);
    }
    m_pid = 0;
}

QByteArray ServerProcess::readErrors(int /*ms*/)
{
    return {};
}

bool ServerProcess::passesErrors()
{
    return false;
}

// Wine's kernel32 names the Unix file behind a Windows path; on Windows itself there is no such function and
// the servers are Windows programs.
QString serverPath(const QString &path)
{
    using UnixName = char *(__cdecl *)(const wchar_t *);
    static const auto unixName = wineFunction<UnixName>("wine_get_unix_file_name");
    if (!unixName || path.isEmpty())
        return path;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    char *name = unixName(native.c_str());
    if (!name)
        return path;
    const QString out = QString::fromUtf8(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Wine's ntdll names its version; Windows' has no such function.
bool runsUnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

namespace {
QString lastError()
{
    return qt_error_string(int(::GetLastError()));
}

// The account's trusted roots, open for changes; close with CertCloseStore.
HCERTSTORE openUserRoots()
{
    return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
}
} // namespace

ScopedSystemRoot::ScopedSystemRoot(const QString &pemFile)
{
    if (!runsUnderWine()) {
        error = QStringLiteral("Windows asks the user before a root is added");
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile);
    if (certificates.isEmpty()) {
        error = QStringLiteral("no certificate in %1").arg(pemFile);
        return;
    }
    const QByteArray der = certificates.first().toDer();
    HCERTSTORE store = openUserRoots();
    if (!store) {
        error = lastError();
        return;
    }
    if (::CertAddEncodedCertificateToStore(
            store, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.constData()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
        m_der = der;
    else
        error = lastError();
    ::CertCloseStore(store, 0);
}

ScopedSystemRoot::~ScopedSystemRoot()
{
    if (m_der.isEmpty())
        return;
    HCERTSTORE store = openUserRoots();
    if (!store)
        return;
    PCCERT_CONTEXT own =
        ::CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(m_der.constData()),
                                       static_cast<DWORD>(m_der.size()));
    if (own) {
        PCCERT_CONTEXT found =
            ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, own, nullptr);
        if (found)
            ::CertDeleteCertificateFromStore(found); // frees found
        ::CertFreeCertificateContext(own);
    }
    ::CertCloseStore(store, 0);
}
