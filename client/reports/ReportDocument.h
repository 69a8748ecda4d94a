#pragma once

#include "client/reports/TextPage.h"

#include <QByteArray>
#include <QString>

// A finished job as a file of its own, so the preview can open it again exactly: title, geometry, pitch,
// accents, model, preview options, every placed text with its style, and the rows behind the pages. JSON:
//   {"formato": "Rodarezuror-relatorio", "versao": 1, "titulo": ..., "linhas": 66, "colunas": 96,
//    "fonte": "S12cpp", "lpp": "Seis", "acentuacao": "SemAcento", "modelo": "Grafico", "remalina": true,
//    "zebrada": false, "paginas": [[[linha, coluna, "texto", negrito], ...], ...],
//    "colunasDados": [...], "dados": [[...], ...]}
inline constexpr const char *kReportDocumentSuffix = "rzr";
// Far beyond any real report; a larger file is not read.
inline constexpr qint64 reportDocumentMaxBytes = qint64(512) * 1024 * 1024;

QByteArray reportDocumentBytes(const TextJob &textJob);
// False with the reason in error when the bytes are not such a document (or one beyond any real report);
// textJob is then untouched.
bool readReportDocument(const QByteArray &bytes, TextJob &textJob, QString &error);

// The rows behind the pages as CSV for a spreadsheet: UTF-8 with a byte-order mark, ";" between fields, CR LF
// line ends, the column titles first; a field with ";", a quote or a line end goes in quotes.
QByteArray reportCsvBytes(const TextJob &textJob);

// Where a text occurs on the pages: page and line from 0, column from 0, length in characters.
struct TextMatch
{
    int page = 0;
    int line = 0;
    int column = 0;
    int length = 0;
    bool operator==(const TextMatch &) const = default;
};

// Every occurrence of text on the laid-out pages, in reading order, ignoring case and accents ("jose"
// finds "JOSÉ"). A match never spans two lines.
QList<TextMatch> findInJob(const TextJob &textJob, const QString &text);
