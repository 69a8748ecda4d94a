/*
 * Feeds byte arrays straight to decodeTextFile and splits the text with fileLines, one row per
 * encoding or line-ending case. As the rows show, a UTF-16 mark selects UTF-16 in the marked byte
 * order, and a UTF-8 mark is dropped. The remaining bytes are read as UTF-8 only when every
 * sequence is valid, and as Windows-1252 otherwise.
 */
#include "common/TextFile.h"

#include <QTest>

// A text file's bytes as the professionals' import and the INI readers get them: the encoding (marks, UTF-8,
// Windows-1252 as the fallback) and the lines.
class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void readsFile_data();
    void readsFile();
};

namespace {

QByteArray utf16(const QString &text, bool bigEndian)
{
    // Mark first, then each QChar as two bytes in the chosen order; a QChar is one UTF-16 code
    // unit, so characters outside the basic plane go out as their surrogate pair.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const auto high = static_cast<char>(c.unicode() >> 8);
        const auto low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

} // namespace

void TestTextFile::readsFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // An empty file and one holding only the UTF-8 mark both give no lines at all.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("ascii") << QByteArray("1;ANA;CRM") << QStringList{"1;ANA;CRM"};
    QTest::newRow("utf-8 without a mark")
        << QByteArray("JOS\xC3\x89;A\xC3\xA7\xC3\xA3o") << QStringList{QStringLiteral("JOSÉ;Ação")};
    QTest::newRow("utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF"
                                                      "1;ANA")
                                        << QStringList{"1;ANA"};
    QTest::newRow("utf-8 mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("windows-1252 accents")
        << QByteArray("JOS\xC9;A\xE7\xE3o\xBA") << QStringList{QStringLiteral("JOSÉ;Açãoº")};
    QTest::newRow("windows-1252 0x80-0x9F")
        << QByteArray("\x80 10 \x93x\x94") << QStringList{QStringLiteral("€ 10 “x”")};
    // One invalid sequence makes the whole file Windows-1252, valid UTF-8 before it included.
    QTest::newRow("invalid utf-8 falls back")
        << QByteArray("\xC3\xA9;\xE9") << QStringList{QStringLiteral("Ã©;é")};
    // An incomplete sequence at the very end counts as invalid, so the whole file falls back.
    QTest::newRow("utf-8 cut short at the end") << QByteArray("ab\xC3") << QStringList{QStringLiteral("abÃ")};
    // The mark is dropped but does not force UTF-8: an invalid body is still read as Windows-1252.
    QTest::newRow("utf-8 mark, windows-1252 body")
        << QByteArray("\xEF\xBB\xBF[Configuracao]\r\nsistema=Atualiza\xE7\xE3o.exe\r\n")
        << QStringList{"[Configuracao]", QStringLiteral("sistema=Atualização.exe")};
    QTest::newRow("utf-16 little-endian mark")
        << utf16(QStringLiteral("1;JOSÉ\r\n2;€"), false)
        << QStringList{QStringLiteral("1;JOSÉ"), QStringLiteral("2;€")};
    QTest::newRow("utf-16 big-endian mark") << utf16(QStringLiteral("1;JOSÉ\r\n2;€"), true)
                                            << QStringList{QStringLiteral("1;JOSÉ"), QStringLiteral("2;€")};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    // CR, LF and CRLF each end a line.
    QTest::newRow("lf and lone cr") << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
    QTest::newRow("last line without an end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // Only the last line's terminator adds nothing, so the doubled LF at the end still yields one
    // blank line.
    QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\nb\n\n") << QStringList{"a", "", "b", ""};
    // A CR right before a CRLF ends its own empty line.
    QTest::newRow("cr before crlf") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
}

void TestTextFile::readsFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(fileLines(decodeTextFile(bytes)), lines);
}

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
