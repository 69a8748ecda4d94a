#include "client/reports/ReportSettings.h"

#include "client/reports/IniFile.h"
#include "common/uFuncoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
        const QString text = ini.readText(section, QLatin1String(key.key), QString());
        int value = fallback;
        if (!text.isEmpty() && !acceptedValue(key, text, value) && problems)
            problems->append(QStringLiteral("%1, [%2] %3: \"%4\" não é válido; usado %5.")
                                 .arg(QFileInfo(file).fileName(), section, QLatin1String(key.key), text)
                                 .arg(fallback));
        return QString::number(value);
    };
    v.lin = integer(kLin, defaults.lin.toInt());
    v.col = integer(kCol, defaultColumns);
    v.linIni = integer(kLinIni, defaults.linIni.toInt());
    v.colIni = integer(kColIni, defaults.colIni.toInt());
    v.lpp = ini.readText(section, QStringLiteral("LPP"), defaults.lpp);
    v.tf = ini.readText(section, QStringLiteral("TF"), defaultPitch);
    v.acento = ini.readText(section, QStringLiteral("ACENTO"), defaults.acento);
    v.preview = ini.readText(section, QStringLiteral("PREVIEW"), defaults.preview);
    v.rimalina = ini.readText(section, QStringLiteral("RIMALINA"), defaults.rimalina);
    v.zebrada = ini.readText(section, QStringLiteral("ZEBRADA"), defaults.zebrada);
    v.rodape = ini.readText(section, QStringLiteral("RODAPE"), defaults.rodape);
    v.cabecalho = ini.readText(section, QStringLiteral("CABECALHO"), defaults.cabecalho);
    v.grafico =
        ini.readText(section, QStringLiteral("PGFRAFICO"), QStringLiteral("Sim")) == QLatin1String("Sim");
    return v;
}

bool writeReportValues(const QString &file, const QString &section, const ReportValues &v, QString &error)
{
    const int lin = checkedValue(kLin, v.lin);
    const int col = checkedValue(kCol, v.col);
    const int linIni = checkedValue(kLinIni, v.linIni);
    const int colIni = checkedValue(kColIni, v.colIni);
    IniFile ini(file);
    ini.write(section, QStringLiteral("LIN"), QString::number(lin));
    ini.write(section, QStringLiteral("COL"), QString::number(col));
    ini.write(section, QStringLiteral("LIN_INI"), QString::number(linIni));
    ini.write(section, QStringLiteral("COL_INI"), QString::number(colIni));
    ini.write(section, QStringLiteral("LPP"), v.lpp);
    ini.write(section, QStringLiteral("TF"), v.tf);
    ini.write(section, QStringLiteral("ACENTO"), v.acento);
    ini.write(section, QStringLiteral("PREVIEW"), v.preview);
    ini.write(section, QStringLiteral("RIMALINA"), v.rimalina);
    ini.write(section, QStringLiteral("ZEBRADA"), v.zebrada);
    ini.write(section, QStringLiteral("RODAPE"), v.rodape);
    ini.write(section, QStringLiteral("CABECALHO"), v.cabecalho);
    ini.write(section, QStringLiteral("PGFRAFICO"),
              v.grafico ? QStringLiteral("Sim") : QStringLiteral("Não"));
    return ini.save(error);
}
