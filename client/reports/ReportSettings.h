#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// One report's layout settings as the settings window shows them and Relatorios.ini keeps them (one section
// per report). The four numbers are texts as typed, so that one that is not a number reaches whoever applies
// it; yes/no values stay texts too: whoever uses them compares with "Sim" exactly. The fields follow the keys
// in their order: LIN, COL, LIN_INI, COL_INI, LPP, TF, ACENTO, PREVIEW, RIMALINA, ZEBRADA, RODAPE, CABECALHO,
// PGFRAFICO.
struct ReportValues
{
    QString lines = QStringLiteral("66");
    QString columns = QStringLiteral("80");
    QString firstLine = QStringLiteral("0");
    QString firstColumn = QStringLiteral("0");
    QString lpp = QStringLiteral("Seis");
    QString pitch = QStringLiteral("S10cpp");
    QString accents = QStringLiteral("Não");
    QString preview = QStringLiteral("Sim");
    QString sideStrips = QStringLiteral("Sim");
    QString zebra = QStringLiteral("Não");
    QString footer = QStringLiteral("Sim");
    QString header = QStringLiteral("Sim");
    bool graphic = true;

    bool operator==(const ReportValues &) const = default;
};

// A settings value that is not what it must be; the message names the field.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The integer keys, the label of their field in the settings window, and the values the window accepts for
// them (lines and columns of a page, the offsets): decimal digits only, within these limits. Anything beyond
// would make a page no printer has.
struct IntegerKey
{
    const char *key;
    const char *label;
    int minimum;
    int maximum;
};
inline constexpr IntegerKey kLin{"LIN", "Quantidade Linhas:", 1, 255};
inline constexpr IntegerKey kCol{"COL", "Quantidade Colunas:", 1, 255};
inline constexpr IntegerKey kLinIni{"LIN_INI", "Linha Inicial:", 0, 255};
inline constexpr IntegerKey kColIni{"COL_INI", "Coluna Inicial:", 0, 255};
// The value of text when the window accepts it for the key.
bool acceptedValue(const IntegerKey &key, const QString &text, int &value);
// The value of text for the key; otherwise SettingsError naming the field by its label:
// 'Quantidade Colunas: "noventa" não é um número inteiro válido.'
int checkedValue(const IntegerKey &key, const QString &text);

// Relatorios.ini in the folder of the running executable.
QString reportSettingsFile();

// The section's values; each absent key gives its default, COL and TF defaulting to the report's own. An
// integer key the window would refuse gives its default too, and a line naming it is added to problems:
// 'Relatorios.ini, [REL_AUTORIZACOES] COL_INI: "-1" não é válido; usado 0.'
ReportValues readReportValues(const QString &file, const QString &section, int defaultColumns,
                              const QString &defaultPitch, QStringList *problems = nullptr);

// Writes the keys in their fixed order (LIN, COL, LIN_INI, COL_INI, LPP, TF, ACENTO, PREVIEW, RIMALINA,
// ZEBRADA, RODAPE, CABECALHO, PGFRAFICO); the first save creates the file. Every number is checked first
// (checkedValue; SettingsError), so a bad field never leaves half the keys saved. False with the reason in
// error when the file cannot be written.
bool writeReportValues(const QString &file, const QString &section, const ReportValues &values,
                       QString &error);
