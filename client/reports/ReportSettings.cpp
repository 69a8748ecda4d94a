#include "ReportSettings.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>

QString reportSettingsFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Relatorios.ini"));
}

ReportValues readReportValues(const QString &arquivo, const QString &secao, int colunasPadrao,
                              const QString &fontePadrao)
{
    const IniFile ini(arquivo);
    const ReportValues p;
    ReportValues v;
    v.lin = ini.leInteiro(secao, QStringLiteral("LIN"), p.lin);
    v.col = ini.leInteiro(secao, QStringLiteral("COL"), colunasPadrao);
    v.linIni = ini.leInteiro(secao, QStringLiteral("LIN_INI"), p.linIni);
    v.colIni = ini.leInteiro(secao, QStringLiteral("COL_INI"), p.colIni);
    v.lpp = ini.leTexto(secao, QStringLiteral("LPP"), p.lpp);
    v.tf = ini.leTexto(secao, QStringLiteral("TF"), fontePadrao);
    v.acento = ini.leTexto(secao, QStringLiteral("ACENTO"), p.acento);
    v.preview = ini.leTexto(secao, QStringLiteral("PREVIEW"), p.preview);
    v.rimalina = ini.leTexto(secao, QStringLiteral("RIMALINA"), p.rimalina);
    v.zebrada = ini.leTexto(secao, QStringLiteral("ZEBRADA"), p.zebrada);
    v.rodape = ini.leTexto(secao, QStringLiteral("RODAPE"), p.rodape);
    v.cabecalho = ini.leTexto(secao, QStringLiteral("CABECALHO"), p.cabecalho);
    v.grafico =
        ini.leTexto(secao, QStringLiteral("PGFRAFICO"), QStringLiteral("Sim")) == QLatin1String("Sim");
    return v;
}

bool writeReportValues(const QString &arquivo, const QString &secao, const ReportValues &v, QString &erro)
{
    IniFile ini(arquivo);
    ini.escreve(secao, QStringLiteral("LIN"), QString::number(v.lin));
    ini.escreve(secao, QStringLiteral("COL"), QString::number(v.col));
    ini.escreve(secao, QStringLiteral("LIN_INI"), QString::number(v.linIni));
    ini.escreve(secao, QStringLiteral("COL_INI"), QString::number(v.colIni));
    ini.escreve(secao, QStringLiteral("LPP"), v.lpp);
    ini.escreve(secao, QStringLiteral("TF"), v.tf);
    ini.escreve(secao, QStringLiteral("ACENTO"), v.acento);
    ini.escreve(secao, QStringLiteral("PREVIEW"), v.preview);
    ini.escreve(secao, QStringLiteral("RIMALINA"), v.rimalina);
    ini.escreve(secao, QStringLiteral("ZEBRADA"), v.zebrada);
    ini.escreve(secao, QStringLiteral("RODAPE"), v.rodape);
    ini.escreve(secao, QStringLiteral("CABECALHO"), v.cabecalho);
    ini.escreve(secao, QStringLiteral("PGFRAFICO"),
                v.grafico ? QStringLiteral("Sim") : QStringLiteral("Não"));
    return ini.grava(erro);
}
