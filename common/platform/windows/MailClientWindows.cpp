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

// An answer of newer MAPI versions that MinGW's mapi.h does not name.
constexpr ULONG kAttachmentTooLarge = 28;

const QString kNoMailProgram = QStringLiteral("nenhum programa de e-mail padrão está configurado neste "
                                              "computador; escolha um nos Aplicativos padrão do "
                                              "Windows");

// What the operator can do about each answer of the mail program.
QString reasonOf(ULONG result, const QString &path)
{
    switch (result) {
    case MAPI_E_NOT_SUPPORTED:
    case MAPI_E_LOGIN_FAILURE:
        return kNoMailProgram;
    case MAPI_E_FAILURE:
        // Also the answer of a mail program built for the other architecture (a 32-bit Outlook beside this
        // 64-bit program), which the system's MAPI cannot load.
        return QStringLiteral(
                   "o programa de e-mail padrão não atendeu ao pedido (MAPI %1); verifique se ele está "
                   "instalado e configurado como padrão e se é da mesma versão, 32 ou 64 bits, que "
                   "este programa")
            .arg(result);
    case MAPI_E_ATTACHMENT_NOT_FOUND:
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
    case MAPI_E_ATTACHMENT_WRITE_FAILURE:
        return QStringLiteral("o programa de e-mail não conseguiu abrir o arquivo %1").arg(path);
    case kAttachmentTooLarge:
        return QStringLiteral("o arquivo %1 é grande demais para o programa de e-mail").arg(path);
    case MAPI_E_DISK_FULL:
        return QStringLiteral("o disco está cheio");
    case MAPI_E_INSUFFICIENT_MEMORY:
        return QStringLiteral("falta memória ao programa de e-mail; feche outros programas e tente de novo");
    case MAPI_E_ACCESS_DENIED:
        return QStringLiteral("o programa de e-mail negou o acesso");
    case MAPI_E_TOO_MANY_SESSIONS:
    case MAPI_E_INVALID_SESSION:
    case MAPI_E_MESSAGE_IN_USE:
        return QStringLiteral(
            "o programa de e-mail está ocupado; feche as mensagens abertas nele e tente de novo");
    case MAPI_E_NETWORK_FAILURE:
        return QStringLiteral("o programa de e-mail não conseguiu falar com o servidor de e-mail");
    default:
        return QStringLiteral("o programa de e-mail recusou a mensagem (MAPI %1)").arg(result);
    }
}

// Simple MAPI through mapi32.dll, loaded when needed: the one hand-off that attaches a file (a mailto: link
// cannot). MAPISendMailW where the system has it, else MAPISendMail with texts in the ANSI code page. The
// mail program shows its compose window (MAPI_DIALOG), modal to the owner, and the operator addresses and
// sends the message; the call returns when that window closes.
class MapiMailClient final : public MailClient
{
public:
    bool compose(const QString &subject, const QString &attachment, quintptr owner, QString &error) override
    {
        QLibrary mapi(QStringLiteral("mapi32"));
        if (!mapi.load()) {
            error = kNoMailProgram;
            return false;
        }
        const QString path = QDir::toNativeSeparators(QFileInfo(attachment).absoluteFilePath());
        const QString name = QFileInfo(attachment).fileName();
        const auto uiParam = static_cast<ULONG_PTR>(owner);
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
            result = sendW(0, uiParam, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0);
        } else if (auto sendA = reinterpret_cast<SendMailA>(mapi.resolve("MAPISendMail"))) {
            QByteArray subjectA = subject.toLocal8Bit();
            QByteArray pathA = path.toLocal8Bit();
            QByteArray nameA = name.toLocal8Bit();
            MapiFileDesc file{0, 0, ULONG(-1), pathA.data(), nameA.data(), nullptr};
            MapiMessage message{};
            message.lpszSubject = subjectA.data();
            message.nFileCount = 1;
            message.lpFiles = &file;
            result = sendA(0, uiParam, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0);
        }
        // The operator closing the compose window is no fault.
        if (result == SUCCESS_SUCCESS || result == MAPI_E_USER_ABORT)
            return true;
        error = reasonOf(result, path);
        return false;
    }
};

} // namespace

MailClient &systemMailClient()
{
    static MapiMailClient instance;
    return instance;
}

} // namespace platform
