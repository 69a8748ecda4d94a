#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Pages of fixed-pitch text: what a report places, before any printer or screen sees it.

enum class FontPitch
{
    S05cpp,
    S10cpp,
    S12cpp,
    S17cpp,
    S20cpp,
};

enum class LinesPerInch
{
    Seis,
    Oito,
};

enum class AccentMode
{
    Transliterate, // accented letters printed as they are
    SemAcento,     // accents dropped when the text is placed
};

// Printer models: Grafico draws through the system's driver; the others take the job as text with their
// own control codes.
enum class PrinterModel
{
    Epson,
    Grafico,
    Rima,
    HP,
    Bobina,
};

// Characters per inch of a pitch (the two condensed ones as printers make them).
double charsPerInch(FontPitch fonte);
int linesPerInchValue(LinesPerInch lpp);

struct PageText
{
    int linha = 1;  // from 1
    int coluna = 1; // from 1
    QString texto;
    bool negrito = false;
};

// One line of a page laid out on the column grid: one character and one bold flag per column.
struct GridLine
{
    QString texto;
    QList<bool> negrito;
};

struct TextPage
{
    QList<PageText> textos;

    // The page on a grid of linhas x colunas; later texts overwrite earlier ones, and what falls outside the
    // grid is cut.
    QList<GridLine> grade(int linhas, int colunas) const;
};

struct TextJob
{
    QString titulo;
    int linhas = 66;
    int colunas = 80;
    FontPitch fonte = FontPitch::S10cpp;
    LinesPerInch lpp = LinesPerInch::Seis;
    AccentMode acentuacao = AccentMode::Transliterate;
    PrinterModel modelo = PrinterModel::Epson;
    bool remalina = false;
    bool zebrada = false;
    QList<TextPage> paginas;
    // The report's rows behind the pages, one per record listed, under their column titles: what a
    // spreadsheet gets. Empty for a job that placed text only.
    QStringList colunasDados;
    QList<QStringList> dados;

    // Every page as plain text: a line "<<< pagina N >>>", then the page's lines with trailing blanks
    // dropped. What tests compare with their golden files.
    QString comoTexto() const;
};
