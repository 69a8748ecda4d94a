/*
 * Reads the file once into lines, answers lookups by scanning them, edits the lines in memory and
 * writes them all back on save. A section lookup finds the first matching header, and a key lookup
 * searches only between that header and the next. Nothing reaches the disk until save.
 */
#include "client/reports/IniFile.h"

#include "common/TextFile.h"
#include "common/Windows1252.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString sectionNameOf(const QString &line)
{
    // "[ Geral ] ; x" gives "Geral"; a line that does not start with "[", or has no "]", gives an
    // empty name.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype end = t.indexOf(QLatin1Char(']'));
    return end < 0 ? QString() : t.mid(1, end - 1).trimmed();
}

bool isSection(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    QFile f(m_path);
    // An unreadable or absent file leaves no lines, so every read returns its fallback and save
    // creates the file.
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_lines = fileLines(decodeTextFile(f.readAll()));
}

qsizetype IniFile::section(const QString &name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (isSection(m_lines.at(i)) && sectionNameOf(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    // Stops at the next header or at the end of the file.
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isSection(m_lines.at(i)))
        ++i;
    return i;
}

qsizetype IniFile::key(qsizetype header, const QString &name) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString t = m_lines.at(i).trimmed();
        if (t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype equal = t.indexOf(QLatin1Char('='));
        // equal > 0 skips lines starting with "=", which have no name.
        if (equal > 0 && t.left(equal).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readText(const QString &sectionName, const QString &keyName, const QString &fallback) const
{
    const qsizetype s = section(sectionName);
    if (s < 0)
        return fallback;
    const qsizetype k = key(s, keyName);
    if (k < 0)
        return fallback;
    const QString &line = m_lines.at(k);
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // A stored "\"a b\"" reads as a b; a lone quote character, shorter than two, is kept as it is.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

void IniFile::write(const QString &sectionName, const QString &keyName, const QString &value)
{
    const QString line = keyName + QLatin1Char('=') + value;
    qsizetype s = section(sectionName);
    if (s < 0) {
        // A new section goes at the end of the file, with no blank line before it.
        m_lines.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    const qsizetype k = key(s, keyName);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    // After the section's last key, before any blank lines that separate it from the next one.
    qsizetype end = sectionEnd(s);
    // Example: lines "[A]", "x=1", "", "[B]" give sectionEnd 3; the blank at 2 steps end back to
    // 2, so the new key lands right after x=1.
    while (end > s + 1 && m_lines.at(end - 1).trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

bool IniFile::save(QString &error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString &l : m_lines) {
        bytes += toWindows1252(l);
        bytes += "\r\n";
    }
    f.write(bytes);
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}
