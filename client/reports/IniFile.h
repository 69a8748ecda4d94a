#pragma once

#include <QString>
#include <QStringList>

// A Windows INI file read and written as the system's private-profile functions do: section and key names
// ignore case, blanks around names and values are dropped, a value in matching quotes loses them, ";" starts
// a comment line and the first occurrence wins. A section is the block of lines under the first header of its
// name ("[" name "]"); a later header of the same name is not read. Writing replaces a key's value in place,
// or adds the key at the end of its section, or the section at the end of the file, and keeps every other
// line.
//
// The text is decoded by common/TextFile, lines ending in CR LF, LF or CR. Writes Windows-1252 with CRLF line
// ends, as the profile functions write a new file on Windows, so the same file serves both programs.
class IniFile
{
public:
    explicit IniFile(QString path);

    QString readText(const QString &section, const QString &key, const QString &fallback) const;
    void write(const QString &section, const QString &key, const QString &value);
    // Writes the lines back; false with the reason in error.
    bool save(QString &error) const;

private:
    // Index of the section's header line, -1 when absent.
    qsizetype section(const QString &name) const;
    // Index of the key's line inside the section starting after header, -1 when absent.
    qsizetype key(qsizetype header, const QString &name) const;
    qsizetype sectionEnd(qsizetype header) const;

    QString m_path;
    QStringList m_lines;
};
