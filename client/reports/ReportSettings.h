#pragma once

#include <QString>

// One report's layout settings as Relatorios.ini keeps them (one section per report). Yes/no values stay
// texts: whoever uses them compares with "Sim" exactly.
struct ReportValues
{
    int lin = 66;
    int col = 80;
    int linIni = 0;
    int colIni = 0;
    QString lpp = QStringLiteral("Seis");
    QString tf = QStringLiteral("S10cpp");
    QString acento = QStringLiteral("Não");
    QString preview = QStringLiteral("Sim");
    QString rimalina = QStringLiteral("Sim");
    QString zebrada = QStringLiteral("Não");
    QString rodape = QStringLiteral("Sim");
    QString cabecalho = QStringLiteral("Sim");
    bool grafico = true;
};

// Relatorios.ini in the folder of the running executable.
QString reportSettingsFile();

// The section's values; each absent key (or integer key without an integer) gives its default, COL and TF
// defaulting to the report's own.
ReportValues readReportValues(const QString &arquivo, const QString &secao, int colunasPadrao,
                              const QString &fontePadrao);

// Writes the keys in their fixed order (LIN, COL, LIN_INI, COL_INI, LPP, TF, ACENTO, PREVIEW, RIMALINA,
// ZEBRADA, RODAPE, CABECALHO, PGFRAFICO); the first save creates the file. False with the reason in erro.
bool writeReportValues(const QString &arquivo, const QString &secao, const ReportValues &valores,
                       QString &erro);
