#pragma once

#include "client/reports/TextPage.h"

#include <QByteArray>
#include <optional>

// The text mode: a job as the byte stream a dot-matrix (or PCL) printer takes, with its control codes for
// pitch, lines per inch, page length and bold, and a form feed after every page. Text is Windows-1252 when
// the job prints accents, plain ASCII otherwise ("?" for what ASCII lacks).
QByteArray textModeBytes(const TextJob &textJob);

// The printer-name mapping list: the mode of the first pair, in order, whose fragment the printer's name
// contains (letters compared without case); nothing when none matches.
std::optional<PrinterModel> modelForName(const QString &printerName);
