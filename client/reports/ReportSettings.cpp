/*
 * Checks, reads and writes each report's layout settings in Relatorios.ini. acceptedValue is the
 * one test for the four integer keys. readReportValues uses it to fall back to defaults and list
 * problems, while checkedValue and writeReportValues use it to refuse a bad value with
 * SettingsError. Keys that are not numbers pass through as text, unchecked.
 */
#include "client/reports/ReportSettings.h"

#include "client/reports/IniFile.h"
#include "common/uFuncoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// value is written only on success, so a caller can preload it with a fallback: with kCol, "300"
// and "abc" both return false and leave it untouched.
bool acceptedValue(const IntegerKey &key, const QString &text, int &value)
{
    qint32 read = 0;
    if (!InteiroDecimal(text, read) || read < key.minimum || read > key.maximum)
        return false;
    value = read;
    return true;
}

int checkedValue(const IntegerKey &key, const QString &text)
{
    int value = 0;
    if (acceptedValue(key, text, value))
        return value;
    // Parsing again tells the two messages apart: kLin with "0" gives 'Quantidade Linhas: "0" não
    // é válido (de 1 a 255).', and with "x" gives the not-an-integer message.
    const QString label = QString::fromUtf8(key.label);
    qint32 any = 0;
    if (!InteiroDecimal(text, any))
        throw SettingsError(QStringLiteral("%1 \"%2\" não é um número inteiro válido.").arg(label, text));
    throw SettingsError(QStringLiteral("%1 \"%2\" não é válido (de %3 a %4).")
                            .arg(label, text)
                            .arg(key.minimum)
                            .arg(key.maximum));
}

QString reportSettingsFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Relatorios.ini"));
}

ReportValues readReportValues(const QString &file, const QString &section, int defaultColumns,
                              const QString &defaultPitch, QStringList *problems)
{
    const IniFile ini(file);
    const ReportValues defaults;
    ReportValues v;
    const auto integer = [&](const IntegerKey &key, int fallback) {
        // An absent key reads as empty and gives the fallback with no problem line; only a present
        // text that is refused is reported.
        const QString text = ini.readText(section, QLatin1String(key.key), QString());
        int value = fallback;
        if (!text.isEmpty() && !acceptedValue(key, text, value) && problems)
            problems->append(QStringLiteral("%1, [%2] %3: \"%4\" não é válido; usado %5.")
                                 .arg(QFileInfo(file).fileName(), section, QLatin1String(key.key), text)
                                 .arg(fallback));
        // Returned as text, because ReportValues keeps its numbers as texts; the result is always
        // the accepted value or the fallback.
        return QString::number(value);
    };
    v.lines = integer(kLin, defaults.lines.toInt());
    v.columns = integer(kCol, defaultColumns);
    v.firstLine = integer(kLinIni, defaults.firstLine.toInt());
    v.firstColumn = integer(kColIni, defaults.firstColumn.toInt());
    // These keys are copied as found, unchecked; an absent one takes its default.
    v.lpp = ini.readText(section, QStringLiteral("LPP"), defaults.lpp);
    v.pitch = ini.readText(section, QStringLiteral("TF"), defaultPitch);
    v.accents = ini.readText(section, QStringLiteral("ACENTO"), defaults.accents);
    v.preview = ini.readText(section, QStringLiteral("PREVIEW"), defaults.preview);
    v.sideStrips = ini.readText(section, QStringLiteral("RIMALINA"), defaults.sideStrips);
    v.zebra = ini.readText(section, QStringLiteral("ZEBRADA"), defaults.zebra);
    v.footer = ini.readText(section, QStringLiteral("RODAPE"), defaults.footer);
    v.header = ini.readText(section, QStringLiteral("CABECALHO"), defaults.header);
    // Only the exact text "Sim" means graphic; an absent key counts as "Sim", and any other
    // present text, "sim" included, gives false.
    v.graphic =
        ini.readText(section, QStringLiteral("PGFRAFICO"), QStringLiteral("Sim")) == QLatin1String("Sim");
    return v;
}

bool writeReportValues(const QString &file, const QString &section, const ReportValues &v, QString &error)
{
    // All four numbers are checked before the file is opened, so a SettingsError leaves the file
    // untouched.
    const int lines = checkedValue(kLin, v.lines);
    const int columns = checkedValue(kCol, v.columns);
    const int firstLine = checkedValue(kLinIni, v.firstLine);
    const int firstColumn = checkedValue(kColIni, v.firstColumn);
    IniFile ini(file);
    ini.write(section, QStringLiteral("LIN"), QString::number(lines));
    ini.write(section, QStringLiteral("COL"), QString::number(columns));
    ini.write(section, QStringLiteral("LIN_INI"), QString::number(firstLine));
    ini.write(section, QStringLiteral("COL_INI"), QString::number(firstColumn));
    ini.write(section, QStringLiteral("LPP"), v.lpp);
    ini.write(section, QStringLiteral("TF"), v.pitch);
    ini.write(section, QStringLiteral("ACENTO"), v.accents);
    ini.write(section, QStringLiteral("PREVIEW"), v.preview);
    ini.write(section, QStringLiteral("RIMALINA"), v.sideStrips);
    ini.write(section, QStringLiteral("ZEBRADA"), v.zebra);
    ini.write(section, QStringLiteral("RODAPE"), v.footer);
    ini.write(section, QStringLiteral("CABECALHO"), v.header);
    ini.write(section, QStringLiteral("PGFRAFICO"),
              v.graphic ? QStringLiteral("Sim") : QStringLiteral("Não"));
    return ini.save(error);
}
