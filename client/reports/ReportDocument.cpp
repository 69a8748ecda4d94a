/*
 * Saves a finished job as compact JSON, reads it back with every field checked, exports the data
 * rows as CSV and searches the laid-out pages. Enum values are written and read by name through
 * fixed tables, so the file does not depend on enum numbering. Reading builds a separate job and
 * copies it over the caller's only when all checks pass.
 */
#include "client/reports/ReportDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <utility>

namespace {

const QString formatName = QStringLiteral("Rodarezuror-relatorio");
constexpr int version = 1;
// Far beyond any report and settings file, short of what would exhaust memory when a page is laid out.
constexpr int maxLines = 1000;
constexpr int maxColumns = 1000;

template <typename E, std::size_t N>
QString nameOf(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[v, name] : table) {
        if (v == value)
            return QLatin1String(name);
    }
    return {};
}

template <typename E, std::size_t N>
bool valueOf(const std::array<std::pair<E, const char *>, N> &table, const QJsonValue &name, E &value)
{
    for (const auto &[v, n] : table) {
        if (name.toString() == QLatin1String(n)) {
            value = v;
            return true;
        }
    }
    return false;
}

constexpr std::array<std::pair<FontPitch, const char *>, 5> pitches{{{FontPitch::S05cpp, "S05cpp"},
                                                                     {FontPitch::S10cpp, "S10cpp"},
                                                                     {FontPitch::S12cpp, "S12cpp"},
                                                                     {FontPitch::S17cpp, "S17cpp"},
                                                                     {FontPitch::S20cpp, "S20cpp"}}};
constexpr std::array<std::pair<LinesPerInch, const char *>, 2> lpps{
    {{LinesPerInch::Seis, "Seis"}, {LinesPerInch::Oito, "Oito"}}};
constexpr std::array<std::pair<AccentMode, const char *>, 2> accentModes{
    {{AccentMode::Transliterate, "Transliterate"}, {AccentMode::SemAcento, "SemAcento"}}};
constexpr std::array<std::pair<PrinterModel, const char *>, 5> models{{{PrinterModel::Epson, "Epson"},
                                                                       {PrinterModel::Grafico, "Grafico"},
                                                                       {PrinterModel::Rima, "Rima"},
                                                                       {PrinterModel::HP, "HP"},
                                                                       {PrinterModel::Bobina, "Bobina"}}};

QJsonArray texts(const QStringList &list)
{
    QJsonArray a;
    for (const QString &t : list)
        a.append(t);
    return a;
}

bool textList(const QJsonValue &value, QStringList &list)
{
    if (!value.isArray())
        return false;
    const QJsonArray a = value.toArray();
    for (const auto &v : a) {
        if (!v.isString())
            return false;
        list.append(v.toString());
    }
    return true;
}

bool integer(const QJsonValue &value, int minimum, int maximum, int &result)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The negated comparison also rejects NaN, as well as values out of range and fractions: 3.0
    // gives 3, while 3.5 and "3" fail.
    if (!(d >= minimum && d <= maximum) || std::trunc(d) != d)
        return false;
    result = int(d);
    return true;
}

// Lower case without accents, one character for one, so positions stay those of the page.
QChar fold(QChar c)
{
    if (c.unicode() < 0x80)
        return c.toLower();
    // Other characters are decomposed and their first part kept, so É becomes E and then e; a
    // character with no decomposition stays itself, lowercased.
    const QString d = QString(c).normalized(QString::NormalizationForm_D);
    return d.isEmpty() ? c : d.at(0).toLower();
}

QString fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Dropping standalone combining marks makes an "e" followed by a combining acute fold to
        // "e" in the search text.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(fold(c));
    }
    return out;
}

} // namespace

QByteArray reportDocumentBytes(const TextJob &textJob)
{
    QJsonArray pages;
    for (const TextPage &page : textJob.pages) {
        QJsonArray p;
        for (const PageText &t : page.texts)
            p.append(QJsonArray{t.line, t.column, t.text, t.bold});
        pages.append(p);
    }
    QJsonArray dataRows;
    for (const QStringList &line : textJob.dataRows)
        dataRows.append(texts(line));
    const QJsonObject o{
        {QStringLiteral("formato"), formatName},
        {QStringLiteral("versao"), version},
        {QStringLiteral("titulo"), textJob.title},
        {QStringLiteral("linhas"), textJob.lines},
        {QStringLiteral("colunas"), textJob.columns},
        {QStringLiteral("fonte"), nameOf(pitches, textJob.pitch)},
        {QStringLiteral("lpp"), nameOf(lpps, textJob.lpp)},
        {QStringLiteral("acentuacao"), nameOf(accentModes, textJob.accents)},
        {QStringLiteral("modelo"), nameOf(models, textJob.model)},
        {QStringLiteral("remalina"), textJob.sideStrips},
        {QStringLiteral("zebrada"), textJob.zebra},
        {QStringLiteral("paginas"), pages},
        {QStringLiteral("colunasDados"), texts(textJob.dataColumns)},
        {QStringLiteral("dados"), dataRows},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool readReportDocument(const QByteArray &bytes, TextJob &textJob, QString &error)
{
    const QString notReport = QStringLiteral("O arquivo não é um relatório salvo pelo Rodarezuror");
    // The size is checked first, so an oversized file is never parsed.
    if (bytes.size() > reportDocumentMaxBytes) {
        error = notReport + QStringLiteral(" (grande demais).");
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    const QJsonObject o = doc.object();
    if (parse.error != QJsonParseError::NoError || !doc.isObject() ||
        o.value(QStringLiteral("formato")).toString() != formatName) {
        error = notReport + QLatin1Char('.');
        return false;
    }
    // A missing or non-numeric version reads as 0 and is refused like any other version.
    if (o.value(QStringLiteral("versao")).toInt() != version) {
        error = notReport + QStringLiteral(" nesta versão.");
        return false;
    }
    TextJob t;
    // The chain stops at the first failure. The field reads below still run, but they only fill t,
    // which is discarded when ok is false.
    bool ok = o.value(QStringLiteral("titulo")).isString() &&
              integer(o.value(QStringLiteral("linhas")), 1, maxLines, t.lines) &&
              integer(o.value(QStringLiteral("colunas")), 1, maxColumns, t.columns) &&
              valueOf(pitches, o.value(QStringLiteral("fonte")), t.pitch) &&
              valueOf(lpps, o.value(QStringLiteral("lpp")), t.lpp) &&
              valueOf(accentModes, o.value(QStringLiteral("acentuacao")), t.accents) &&
              valueOf(models, o.value(QStringLiteral("modelo")), t.model) &&
              o.value(QStringLiteral("remalina")).isBool() && o.value(QStringLiteral("zebrada")).isBool() &&
              o.value(QStringLiteral("paginas")).isArray() &&
              textList(o.value(QStringLiteral("colunasDados")), t.dataColumns) &&
              o.value(QStringLiteral("dados")).isArray();
    t.title = o.value(QStringLiteral("titulo")).toString();
    t.sideStrips = o.value(QStringLiteral("remalina")).toBool();
    t.zebra = o.value(QStringLiteral("zebrada")).toBool();
    const QJsonArray pages = o.value(QStringLiteral("paginas")).toArray();
    for (qsizetype p = 0; ok && p < pages.size(); ++p) {
        // A page that is not an array, or an item that is not four values of the right types, ends
        // both loops, and later pages are not read.
        ok = pages.at(p).isArray();
        TextPage page;
        const QJsonArray list = pages.at(p).toArray();
        for (qsizetype i = 0; ok && i < list.size(); ++i) {
            const QJsonArray item = list.at(i).toArray();
            PageText text;
            // Positions may lie off the page, from minus the limit up to twice it, because grid
            // clips them when it lays them out.
            ok = item.size() == 4 && integer(item.at(0), -maxLines, 2 * maxLines, text.line) &&
                 integer(item.at(1), -maxColumns, 2 * maxColumns, text.column) && item.at(2).isString() &&
                 item.at(3).isBool();
            text.text = item.at(2).toString();
            text.bold = item.at(3).toBool();
            page.texts.append(text);
        }
        t.pages.append(page);
    }
    const QJsonArray dataRows = o.value(QStringLiteral("dados")).toArray();
    for (qsizetype i = 0; ok && i < dataRows.size(); ++i) {
        QStringList line;
        ok = textList(dataRows.at(i), line);
        t.dataRows.append(line);
    }
    if (!ok) {
        error = notReport + QStringLiteral(" (conteúdo inválido).");
        return false;
    }
    // Reached only when every field is valid, so textJob is replaced whole or not at all.
    textJob = std::move(t);
    return true;
}

QByteArray reportCsvBytes(const TextJob &textJob)
{
    const auto line = [](const QStringList &fields) {
        QStringList result;
        for (QString c : fields) {
            // Example: the field a;"b" becomes "a;""b""", with its quotes doubled and the field
            // wrapped in quotes.
            if (c.contains(QLatin1Char(';')) || c.contains(QLatin1Char('"')) ||
                c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r')))
                c = QLatin1Char('"') + c.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            result.append(c);
        }
        return result.join(QLatin1Char(';')).toUtf8() + "\r\n";
    };
    // Starts with the UTF-8 byte-order mark, then the header row from dataColumns.
    QByteArray out("\xEF\xBB\xBF");
    out += line(textJob.dataColumns);
    for (const QStringList &d : textJob.dataRows)
        out += line(d);
    return out;
}

QList<TextMatch> findInJob(const TextJob &textJob, const QString &text)
{
    QList<TextMatch> matches;
    const QString needle = fold(text);
    // A needle made only of blanks finds nothing.
    if (needle.trimmed().isEmpty())
        return matches;
    for (int p = 0; p < textJob.pages.size(); ++p) {
        const QList<GridLine> grid = textJob.pages.at(p).grid(textJob.lines, textJob.columns);
        for (int l = 0; l < grid.size(); ++l) {
            QString line = grid.at(l).text;
            // Each character is folded on its own and no marks are dropped, so indices stay those
            // of the grid line and the match column points into the page.
            for (QChar &c : line)
                c = fold(c);
            // The search resumes after each match, so matches never overlap: "aa" in "aaaa" gives
            // columns 0 and 2.
            for (qsizetype i = line.indexOf(needle); i >= 0; i = line.indexOf(needle, i + needle.size()))
                matches.append({p, l, int(i), int(needle.size())});
        }
    }
    return matches;
}
