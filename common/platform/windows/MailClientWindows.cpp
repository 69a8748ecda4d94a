#include "common/platform/MailClient.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <windows.h>

#include <mapi.h>

#include <string>

namespace platform {
namespace {

// Simple MAPI's Unicode structures (Windows 8 and later), which MinGW's mapi.h does not declare.
struct MapiFileDescW
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    PVOID lpFileType;
};

struct MapiMessageW
{
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    FLAGS flFlags;
    PVOID lpOriginator;
    ULONG nRecipCount;
    PVOID lpRecips;
    ULONG nFileCount;
    MapiFileDescW *lpFiles;
};

using SendMailW = ULONG(WINAPI *)(LHANDLE, ULONG_PTR, MapiMessageW *, FLAGS, ULONG);
using SendMailA = ULONG(WINAPI *)(LHANDLE, ULONG_PTR, MapiMessage *, FLAGS, ULONG);

// Simple MAPI through mapi32.dll, loaded when needed: the one hand-off that attaches a file (a mailto: link
// cannot). MAPISendMailW where the system has it, else MAPISendMail with texts in the ANSI code page. The
// mail program shows its compose window (MAPI_DIALOG) and the operator addresses and sends the message.
class MapiMailClient final : public MailClient
{
public:
    bool compose(const QString &subject, const QString &attachment, QString &error) override
    {
        QLibrary mapi(QStringLiteral("mapi32"));
        if (!mapi.load()) {
            error = QStringLiteral("Nenhum programa de e-mail está configurado neste computador.");
            return false;
        }
        const QString path = QDir::toNativeSeparators(QFileInfo(attachment).absoluteFilePath());
        const QString name = QFileInfo(attachment).fileName();
        ULONG result = MAPI_E_NOT_SUPPORTED;
        if (auto sendW = reinterpret_cast<SendMailW>(mapi.resolve("MAPISendMailW"))) {
            std::wstring subjectW = subject.toStdWString();
            std::wstring pathW = path.toStdWString();
            std::wstring nameW = name.toStdWString();
            MapiFileDescW file{0, 0, ULONG(-1), pathW.data(), nameW.data(), nullptr};
            MapiMessageW message{};
            message.lpszSubject = subjectW.data();
            message.nFileCount = 1;
            message.lpFiles = &file;
            result = sendW(0, 0, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0);
        } else if (auto sendA = reinterpret_cast<SendMailA>(mapi.resolve("MAPISendMail"))) {
            QByteArray subjectA = subject.toLocal8Bit();
            QByteArray pathA = path.toLocal8Bit();
            QByteArray nameA = name.toLocal8Bit();
            MapiFileDesc file{0, 0, ULONG(-1), pathA.data(), nameA.data(), nullptr};
            MapiMessage message{};
            message.lpszSubject = subjectA.data();
            message.nFileCount = 1;
            message.lpFiles = &file;
            result = sendA(0, 0, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0);
        }
        switch (result) {
        case SUCCESS_SUCCESS:
        case MAPI_E_USER_ABORT: // the operator closed the compose window: nothing to report
            return true;
        case MAPI_E_NOT_SUPPORTED:
        case MAPI_E_LOGIN_FAILURE:
        case MAPI_E_FAILURE:
            error = QStringLiteral("Nenhum programa de e-mail está configurado neste computador.");
            return false;
        case MAPI_E_ATTACHMENT_NOT_FOUND:
        case MAPI_E_ATTACHMENT_OPEN_FAILURE:
            error = QStringLiteral("O programa de e-mail não conseguiu abrir o arquivo %1.").arg(path);
            return false;
        default:
            error = QStringLiteral("O programa de e-mail recusou a mensagem (MAPI %1).").arg(result);
            return false;
        }
    }
};

} // namespace

MailClient &systemMailClient()
{
    static MapiMailClient instance;
    return instance;
}

} // namespace platform
