/*
 * Builds the client's settings from an INI file, starting from the defaults and checking each key
 * that is present on its own. A valid value replaces its default; a value that is not valid keeps
 * the default and adds a warning line that names that default. A missing file or key leaves the
 * defaults with no warning. load only returns the values; apply is the step that installs the
 * password addends program-wide.
 */
#include "client/app/ClientSettings.h"

#include "common/PasswordAddends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
// QSettings reads a value with commas as a list; the settings here are plain texts.
QString plainText(const QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    // An unquoted "3,5,7" comes back as a list of three strings; joining them with ',' gives back
    // "3,5,7", so every check below sees the text as written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
} // namespace

QString ClientSettings::fileBesideExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Rodarezuror.ini"));
}

ClientSettings ClientSettings::load(const QString &path)
{
    ClientSettings s;
    // Set before any key is read, so a refused Senha/Adendos keeps these and its warning prints
    // them.
    s.passwordAddends = PasswordAddends::defaults();
    const QSettings ini(path, QSettings::IniFormat);
    // 'Rodarezuror.ini, [Servidor] Porta: "abc" não é válido; usado 540.'
    const auto refuse = [&](const QString &key, const QString &usedDefault) {
        // "Servidor/Porta" splits into section "Servidor" and name "Porta" for the message.
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        s.warnings << QStringLiteral("%1, [%2] %3: \"%4\" não é válido; usado %5.")
                          .arg(QFileInfo(path).fileName(), key.left(slash), key.mid(slash + 1),
                               plainText(ini, key), usedDefault);
    };

    const QString hostKey = QStringLiteral("Servidor/Host");
    if (ini.contains(hostKey)) {
        const QString host = plainText(ini, hostKey).trimmed();
        // The value is trimmed first, so surrounding spaces are allowed; any inner whitespace,
        // '/', '?', '#' or '@' refuses the host.
        if (host.isEmpty() || host.contains(QRegularExpression(QStringLiteral("[\\s/?#@]"))))
            refuse(hostKey, s.host);
        else
            s.host = host;
    }
    const QString portKey = QStringLiteral("Servidor/Porta");
    if (ini.contains(portKey)) {
        bool ok = false;
        // "abc" and "-1" fail toUInt; "0" and "70000" parse but fall outside 1..65535, so each of
        // them gives the warning with "usado 540".
        const uint port = plainText(ini, portKey).trimmed().toUInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            s.port = static_cast<quint16>(port);
        else
            refuse(portKey, QString::number(s.port));
    }
    const QString protocolKey = QStringLiteral("Servidor/Protocolo");
    if (ini.contains(protocolKey)) {
        // Matching ignores case: "HTTPS" is stored as "https".
        const QString protocol = plainText(ini, protocolKey).trimmed().toLower();
        if (protocol == QLatin1String("http") || protocol == QLatin1String("https"))
            s.protocol = protocol;
        else
            refuse(protocolKey, s.protocol);
    }
    // There is no contains() check here: an absent key reads as empty and leaves caFile empty.
    // "ca.pem" resolves to the settings file's folder.
    const QString ca = plainText(ini, QStringLiteral("Servidor/CertificadoCA")).trimmed();
    if (!ca.isEmpty())
        s.caFile = QFileInfo(path).absoluteDir().absoluteFilePath(ca);
    const QString prefixKey = QStringLiteral("Cartao/Prefixo");
    if (ini.contains(prefixKey)) {
        const QString prefix = plainText(ini, prefixKey).trimmed();
        // Six digits starting with 6: "636019" passes; "536019" and "63601" are refused.
        static const QRegularExpression kSixDigits(QStringLiteral("^6[0-9]{5}$"));
        if (kSixDigits.match(prefix).hasMatch())
            s.cardPrefix = prefix;
        else
            refuse(prefixKey, s.cardPrefix);
    }
    const QString addendsKey = QStringLiteral("Senha/Adendos");
    if (ini.contains(addendsKey)) {
        QList<int> addends;
        // addends is copied into the settings only when the whole text parses.
        if (PasswordAddends::parse(plainText(ini, addendsKey), addends))
            s.passwordAddends = addends;
        else
            refuse(addendsKey, PasswordAddends::format(s.passwordAddends));
    }
    return s;
}

void ClientSettings::apply() const
{
    // Only this call changes the process-wide addends; load() leaves them untouched.
    PasswordAddends::set(passwordAddends);
}
