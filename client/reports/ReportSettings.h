#pragma once

#include <QString>
#include <QStringList>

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

// The integer keys and the values the settings window accepts for them (lines and columns of a page, the
// offsets): decimal digits only, within these limits. Anything beyond would make a page no printer has.
struct IntegerKey
{
    const char *chave;
    int minimo;
    int maximo;
};
inline constexpr IntegerKey kLin{"LIN", 1, 255};
inline constexpr IntegerKey kCol{"COL", 1, 255};
inline constexpr IntegerKey kLinIni{"LIN_INI", 0, 255};
inline constexpr IntegerKey kColIni{"COL_INI", 0, 255};
// The value of texto when the window accepts it for the key.
bool acceptedValue(const IntegerKey &chave, const QString &texto, int &valor);

// Relatorios.ini in the folder of the running executable.
QString reportSettingsFile();

// The section's values; each absent key gives its default, COL and TF defaulting to the report's own. An
// integer key the window would refuse gives its default too, and a line naming it is added to problemas:
// 'Relatorios.ini, [REL_AUTORIZACOES] COL_INI: "-1" não é válido; usado 0.'
ReportValues readReportValues(const QString &arquivo, const QString &secao, int colunasPadrao,
                              const QString &fontePadrao, QStringList *problemas = nullptr);

// Writes the keys in their fixed order (LIN, COL, LIN_INI, COL_INI, LPP, TF, ACENTO, PREVIEW, RIMALINA,
// ZEBRADA, RODAPE, CABECALHO, PGFRAFICO); the first save creates the file. False with the reason in erro.
bool writeReportValues(const QString &arquivo, const QString &secao, const ReportValues &valores,
                       QString &erro);
