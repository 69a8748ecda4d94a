#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files that people and other programs write on the clinics' machines: the professionals' import,
// Relatorios.ini and Config_System.ini.

// The file's text. A byte-order mark decides first: UTF-16 in either byte order, or UTF-8; the mark is
// dropped. Then the bytes are UTF-8 when they are valid UTF-8, else Windows-1252, the code page of the
// clinics' older machines (also after a UTF-8 mark, for a file saved with one and edited by an older
// program).
QString decodeTextFile(const QByteArray &bytes);

// The lines as a text file reader gives them: ended by CR LF, LF or CR; a last line without an end counts,
// the empty text after a final line end does not.
QStringList fileLines(const QString &text);
