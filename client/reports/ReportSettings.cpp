#include "client/reports/ReportSettings.h"

#include "client/reports/IniFile.h"

#include "common/uFuncoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool acceptedValue(const IntegerKey &chave, const QString &texto, int &valor)
{
    qint32 lido = 0;
    if (!InteiroDecimal(texto, lido) || lido < chave.minimo || lido > chave.maximo)
        return false;
    valor = lido;
    return true;
}

QString reportSettingsFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Relatorios.ini"));
}

ReportValues readReportValues(const QString &arquivo, const QString &secao, int colunasPadrao,
                              const QString &fontePadrao, QStringList *problemas)
{
    const IniFile ini(arquivo);
    const ReportValues p;
    ReportValues v;
    const auto inteiro = [&](const IntegerKey &chave, int padrao) {
        const QString texto = ini.leTexto(secao, QLatin1String(chave.chave), QString());
        int valor = padrao;
        if (!texto.isEmpty() && !acceptedValue(chave, texto, valor) && problemas)
            problemas->append(
                QStringLiteral("%1, [%2] %3: \"%4\" não é válido; usado %5.")
                    .arg(QFileInfo(arquivo).fileName(), secao, QLatin1String(chave.chave), texto)
                    .arg(padrao));
        return valor;
    };
    v.lin = inteiro(kLin, p.lin);
    v.col = inteiro(kCol, colunasPadrao);
    v.linIni = inteiro(kLinIni, p.linIni);
    v.colIni = inteiro(kColIni, p.colIni);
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
