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
        const QString text = ini.leTexto(section, QLatin1String(key.key), QString());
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
    v.lpp = ini.leTexto(section, QStringLiteral("LPP"), defaults.lpp);
    v.tf = ini.leTexto(section, QStringLiteral("TF"), defaultPitch);
    v.acento = ini.leTexto(section, QStringLiteral("ACENTO"), defaults.acento);
    v.preview = ini.leTexto(section, QStringLiteral("PREVIEW"), defaults.preview);
    v.rimalina = ini.leTexto(section, QStringLiteral("RIMALINA"), defaults.rimalina);
    v.zebrada = ini.leTexto(section, QStringLiteral("ZEBRADA"), defaults.zebrada);
    v.rodape = ini.leTexto(section, QStringLiteral("RODAPE"), defaults.rodape);
    v.cabecalho = ini.leTexto(section, QStringLiteral("CABECALHO"), defaults.cabecalho);
    v.grafico =
        ini.leTexto(section, QStringLiteral("PGFRAFICO"), QStringLiteral("Sim")) == QLatin1String("Sim");
    return v;
}

bool writeReportValues(const QString &file, const QString &section, const ReportValues &v, QString &error)
{
    const int lin = checkedValue(kLin, v.lin);
    const int col = checkedValue(kCol, v.col);
    const int linIni = checkedValue(kLinIni, v.linIni);
    const int colIni = checkedValue(kColIni, v.colIni);
    IniFile ini(file);
    ini.escreve(section, QStringLiteral("LIN"), QString::number(lin));
    ini.escreve(section, QStringLiteral("COL"), QString::number(col));
    ini.escreve(section, QStringLiteral("LIN_INI"), QString::number(linIni));
    ini.escreve(section, QStringLiteral("COL_INI"), QString::number(colIni));
    ini.escreve(section, QStringLiteral("LPP"), v.lpp);
    ini.escreve(section, QStringLiteral("TF"), v.tf);
    ini.escreve(section, QStringLiteral("ACENTO"), v.acento);
    ini.escreve(section, QStringLiteral("PREVIEW"), v.preview);
    ini.escreve(section, QStringLiteral("RIMALINA"), v.rimalina);
    ini.escreve(section, QStringLiteral("ZEBRADA"), v.zebrada);
    ini.escreve(section, QStringLiteral("RODAPE"), v.rodape);
    ini.escreve(section, QStringLiteral("CABECALHO"), v.cabecalho);
    ini.escreve(section, QStringLiteral("PGFRAFICO"),
                v.grafico ? QStringLiteral("Sim") : QStringLiteral("Não"));
    return ini.grava(error);
}
