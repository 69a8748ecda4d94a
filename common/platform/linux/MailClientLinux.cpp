#include "common/platform/MailClient.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

// xdg-utils: the desktop's mailto handler, asked first so that a machine without a mail program says so
// instead of opening a browser or nothing; then xdg-email hands it the message, detached, since the mail
// program stays open while the operator writes.
class XdgMailClient final : public MailClient
{
public:
    // The desktop places the mail program's window; there is no owner to give it.
    bool compose(const QString &subject, const QString &attachment, quintptr /*owner*/,
                 QString &error) override
    {
        const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (xdgEmail.isEmpty() || xdgMime.isEmpty()) {
            error = QStringLiteral("xdg-email não está instalado (pacote xdg-utils).");
            return false;
        }
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                              QStringLiteral("x-scheme-handler/mailto")});
        if (!query.waitForFinished(10000)) {
            query.kill();
            query.waitForFinished();
            error = QStringLiteral("xdg-mime não respondeu.");
            return false;
        }
        if (QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().isEmpty()) {
            error = QStringLiteral("nenhum programa de e-mail está configurado neste computador.");
            return false;
        }
        if (!QProcess::startDetached(
                xdgEmail, {QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment})) {
            error = QStringLiteral("xdg-email não pôde ser iniciado.");
            return false;
        }
        return true;
    }
};

} // namespace

MailClient &systemMailClient()
{
    static XdgMailClient system;
    return system;
}

} // namespace platform
