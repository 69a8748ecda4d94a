#include "client/app/ClientSettings.h"

#include "common/PasswordAddends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
// QSettings reads a value with commas as a list; the settings here are plain texts.
QString texto(const QSettings &ini, const QString &chave)
{
    const QVariant valor = ini.value(chave);
    if (valor.typeId() == QMetaType::QStringList)
        return valor.toStringList().join(QLatin1Char(','));
    return valor.toString();
}
} // namespace

QString ClientSettings::fileBesideExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Rodarezuror.ini"));
}

ClientSettings ClientSettings::load(const QString &path)
{
    ClientSettings s;
    s.passwordAddends = PasswordAddends::defaults();
    const QSettings ini(path, QSettings::IniFormat);

    const QString host = texto(ini, QStringLiteral("Servidor/Host")).trimmed();
    if (ini.contains(QStringLiteral("Servidor/Host"))) {
        if (host.isEmpty() || host.contains(QRegularExpression(QStringLiteral("[\\s/?#@]"))))
            s.warnings << QStringLiteral("Servidor/Host");
        else
            s.host = host;
    }
    if (ini.contains(QStringLiteral("Servidor/Porta"))) {
        bool ok = false;
        const uint porta = texto(ini, QStringLiteral("Servidor/Porta")).trimmed().toUInt(&ok);
        if (ok && porta >= 1 && porta <= 65535)
            s.port = static_cast<quint16>(porta);
        else
            s.warnings << QStringLiteral("Servidor/Porta");
    }
    if (ini.contains(QStringLiteral("Servidor/Protocolo"))) {
        const QString protocolo = texto(ini, QStringLiteral("Servidor/Protocolo")).trimmed().toLower();
        if (protocolo == QLatin1String("http") || protocolo == QLatin1String("https"))
            s.protocol = protocolo;
        else
            s.warnings << QStringLiteral("Servidor/Protocolo");
    }
    const QString ca = texto(ini, QStringLiteral("Servidor/CertificadoCA")).trimmed();
    if (!ca.isEmpty())
        s.caFile = QFileInfo(path).absoluteDir().absoluteFilePath(ca);
    if (ini.contains(QStringLiteral("Cartao/Prefixo"))) {
        const QString prefixo = texto(ini, QStringLiteral("Cartao/Prefixo")).trimmed();
        static const QRegularExpression seisDigitos(QStringLiteral("^6[0-9]{5}$"));
        if (seisDigitos.match(prefixo).hasMatch())
            s.cardPrefix = prefixo;
        else
            s.warnings << QStringLiteral("Cartao/Prefixo");
    }
    if (ini.contains(QStringLiteral("Senha/Adendos"))) {
        QList<int> adendos;
        if (PasswordAddends::parse(texto(ini, QStringLiteral("Senha/Adendos")), adendos))
            s.passwordAddends = adendos;
        else
            s.warnings << QStringLiteral("Senha/Adendos");
    }
    return s;
}

void ClientSettings::apply() const
{
    PasswordAddends::set(passwordAddends);
}
