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
double charsPerInch(FontPitch pitch);
int linesPerInchValue(LinesPerInch lpp);

struct PageText
{
    int line = 1;   // from 1
    int column = 1; // from 1
    QString text;
    bool bold = false;
};

// One line of a page laid out on the column grid: one character and one bold flag per column.
struct GridLine
{
    QString text;
    QList<bool> bold;
};

struct TextPage
{
    QList<PageText> texts;

    // The page on a grid of lines x columns; later texts overwrite earlier ones, and what falls outside the
    // grid is cut.
    QList<GridLine> grid(int lines, int columns) const;
};

struct TextJob
{
    QString title;
    int lines = 66;
    int columns = 80;
    FontPitch pitch = FontPitch::S10cpp;
    LinesPerInch lpp = LinesPerInch::Seis;
    AccentMode accents = AccentMode::Transliterate;
    PrinterModel model = PrinterModel::Epson;
    bool sideStrips = false;
    bool zebra = false;
    QList<TextPage> pages;
    // The report's rows behind the pages, one per record listed, under their column titles: what a
    // spreadsheet gets. Empty for a job that placed text only.
    QStringList dataColumns;
    QList<QStringList> dataRows;

    // Every page as plain text: a line "<<< pagina N >>>", then the page's lines with trailing blanks
    // dropped. What tests compare with their golden files.
    QString asText() const;
};
