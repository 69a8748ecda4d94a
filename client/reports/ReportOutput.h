#pragma once

#include "client/reports/TextPage.h"

#include <QString>

class QWidget;

// Where a closed job goes besides the preview window: a printer chosen in the print setup, a file, a
// spreadsheet or a mail message.

// Asks for a printer and prints: through the driver in graphic mode, or as raw text with the printer's own
// codes. The printer-name mapping list decides the mode when it knows the name, else the job's model does.
// With no printer installed it says so and prints nothing. A progress window shows the pages as they go
// out; its "Cancelar" stops the job before anything reaches the printer.
void printJob(const TextJob &textJob, QWidget *parent);
// The print setup alone ("&Ok" keeps the choice for the next print). False when there is no printer or the
// operator cancelled.
bool configurePrinting(const TextJob &textJob, QWidget *parent);
// Saves the job: a name ending in ".prn" gets the text-mode bytes, ".pdf" a PDF, anything else the report
// document the preview opens again. False with the reason shown.
bool saveJob(const TextJob &textJob, const QString &file);
// The job's rows as CSV for a spreadsheet. False with the reason shown.
bool saveCsv(const TextJob &textJob, const QString &file);
// Writes the job as PDF and hands it to the system's mail program with the title as subject; where that
// fails, says so and names the PDF written.
void mailJob(const TextJob &textJob, QWidget *parent);
