/*
 * Checks the Relatorios.ini reader and writer through table-driven rows. reads writes a row's
 * bytes to a temporary file and asks IniFile for one key. writes applies one write and save and
 * compares the exact bytes left on disk. Together the rows pin down how a line is parsed, which
 * block of a section a read or write uses, and what a save keeps, re-encodes or adds.
 */
#include "client/reports/IniFile.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Relatorios.ini's reader and writer: what a line means, which lines a read sees, and what a write keeps.
class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void saveFailureGivesTheReason();
};

namespace {

// Passed as the read's default, so an absent key is told apart from one present with an empty
// value.
const QString kAbsent = QStringLiteral("(default)");

} // namespace

void TestIniFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[REL]\r\nLIN=60\r\n") << "REL"
                           << "LIN"
                           << "60";
    QTest::newRow("names ignore case") << QByteArray("[rel]\r\nlin=60\r\n") << "REL"
                                       << "LIN"
                                       << "60";
    // Blanks around names and values are dropped, those inside a value kept.
    QTest::newRow("blanks around names and values") << QByteArray(" [ REL ] \r\n\tLIN  =  6 0  \r\n") << "REL"
                                                    << "LIN"
                                                    << "6 0";
    // Only the enclosing quotes go; blanks inside them stay.
    QTest::newRow("double quotes dropped") << QByteArray("[REL]\r\nTF=\" S12cpp \"\r\n") << "REL"
                                           << "TF"
                                           << " S12cpp ";
    QTest::newRow("single quotes dropped") << QByteArray("[REL]\r\nTF='S12cpp'\r\n") << "REL"
                                           << "TF"
                                           << "S12cpp";
    // Quotes of different kinds do not pair, so the text is left as is.
    QTest::newRow("unmatched quote kept") << QByteArray("[REL]\r\nTF=\"S12cpp'\r\n") << "REL"
                                          << "TF"
                                          << "\"S12cpp'";
    QTest::newRow("empty value") << QByteArray("[REL]\r\nTF=\r\n") << "REL"
                                 << "TF"
                                 << "";
    // A semicolon, even after leading blanks, makes the line a comment.
    QTest::newRow("comment skipped") << QByteArray("[REL]\r\n;LIN=1\r\n  ; LIN=2\r\nLIN=3\r\n") << "REL"
                                     << "LIN"
                                     << "3";
    QTest::newRow("first occurrence wins") << QByteArray("[REL]\r\nLIN=1\r\nLIN=2\r\n") << "REL"
                                           << "LIN"
                                           << "1";
    QTest::newRow("key of another section") << QByteArray("[OUTRO]\r\nLIN=1\r\n[REL]\r\nCOL=2\r\n") << "REL"
                                            << "LIN" << kAbsent;
    QTest::newRow("no such section") << QByteArray("[OUTRO]\r\nLIN=1\r\n") << "REL"
                                     << "LIN" << kAbsent;
    // Neither a bare name nor a line with no name before the sign gives the key.
    QTest::newRow("line without equals sign") << QByteArray("[REL]\r\nLIN\r\n=5\r\n") << "REL"
                                              << "LIN" << kAbsent;
    // A read and a write see the same block: the first header of the name.
    QTest::newRow("later section of the same name unread")
        << QByteArray("[REL]\r\nCOL=1\r\n[OUTRO]\r\n[REL]\r\nLIN=2\r\n") << "REL"
        << "LIN" << kAbsent;
    // Without the closing bracket the line does not open a section, so COL still belongs to REL.
    QTest::newRow("header without its bracket is a plain line")
        << QByteArray("[REL]\r\n[OUTRO\r\nCOL=2\r\n") << "REL"
        << "COL"
        << "2";
    // A CR with no LF still ends a line.
    QTest::newRow("lone cr ends a line") << QByteArray("[REL]\rLIN=60\r") << "REL"
                                         << "LIN"
                                         << "60";
    QTest::newRow("windows-1252") << QByteArray("[REL]\r\nACENTO=N\xE3o\r\n") << "REL"
                                  << "ACENTO" << QStringLiteral("Não");
    // The test expects the body decoded as windows-1252 even after a UTF-8 mark.
    QTest::newRow("utf-8 mark, windows-1252 body")
        << QByteArray("\xEF\xBB\xBF[REL]\r\nACENTO=N\xE3o\r\n") << "REL"
        << "ACENTO" << QStringLiteral("Não");
}

void TestIniFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Relatorios.ini"));
    QVERIFY(writeFile(path, file));
    QTEST(IniFile(path).readText(section, key, kAbsent), "value");
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file yet
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("new file") << QByteArray() << "REL"
                              << "LIN"
                              << "60" << QByteArray("[REL]\r\nLIN=60\r\n");
    // The header keeps its spelling; the rewritten line takes the key and value as given, with no
    // blanks, and every line ends in CRLF.
    QTest::newRow("value replaced in place, the rest kept")
        << QByteArray("; relatorios\n[rel]\nlin = 1\nCOL=2\n\n[X]\nY=1\n") << "REL"
        << "LIN"
        << "60" << QByteArray("; relatorios\r\n[rel]\r\nLIN=60\r\nCOL=2\r\n\r\n[X]\r\nY=1\r\n");
    // The new key goes right after LIN=1, ahead of the blank lines.
    QTest::newRow("new key after the section's last key")
        << QByteArray("[REL]\nLIN=1\n\n\n[X]\nY=1\n") << "REL"
        << "COL"
        << "2" << QByteArray("[REL]\r\nLIN=1\r\nCOL=2\r\n\r\n\r\n[X]\r\nY=1\r\n");
    QTest::newRow("new key in an empty last section")
        << QByteArray("[X]\r\nY=1\r\n[REL]\r\n") << "REL"
        << "COL"
        << "2" << QByteArray("[X]\r\nY=1\r\n[REL]\r\nCOL=2\r\n");
    // The last line gains its missing line end before the new section.
    QTest::newRow("new section at the end") << QByteArray("[X]\nY=1") << "REL"
                                            << "LIN"
                                            << "60" << QByteArray("[X]\r\nY=1\r\n[REL]\r\nLIN=60\r\n");
    // A commented line is not the key, so a real one is added after it.
    QTest::newRow("commented key stays") << QByteArray("[REL]\r\n;LIN=1\r\n") << "REL"
                                         << "LIN"
                                         << "60" << QByteArray("[REL]\r\n;LIN=1\r\nLIN=60\r\n");
    QTest::newRow("first section of the name")
        << QByteArray("[REL]\r\nLIN=1\r\n[REL]\r\nCOL=2\r\n") << "REL"
        << "COL"
        << "3" << QByteArray("[REL]\r\nLIN=1\r\nCOL=3\r\n[REL]\r\nCOL=2\r\n");
    // The mark is dropped, the UTF-8 value is re-encoded, and the new key follows the existing
    // one.
    QTest::newRow("windows-1252 out, whatever came in")
        << QByteArray("\xEF\xBB\xBF[REL]\nRODAPE=N\xC3\xA3o\n") << "REL"
        << "ACENTO" << QStringLiteral("Não") << QByteArray("[REL]\r\nRODAPE=N\xE3o\r\nACENTO=N\xE3o\r\n");
    // A character the code page cannot hold is written as a question mark.
    QTest::newRow("outside the code page")
        << QByteArray() << "REL"
        << "TF" << QStringLiteral("a中b") << QByteArray("[REL]\r\nTF=a?b\r\n");
}

void TestIniFile::writes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Relatorios.ini"));
    // An empty row leaves no file, so the write starts from nothing.
    if (!file.isEmpty())
        QVERIFY(writeFile(path, file));
    IniFile ini(path);
    ini.write(section, key, value);
    QString error;
    // The reason save reports is shown if it fails.
    QVERIFY2(ini.save(error), qPrintable(error));
    QCOMPARE(readAll(path), written);
}

void TestIniFile::saveFailureGivesTheReason()
{
    QTemporaryDir dir;
    // The parent directory does not exist, so saving cannot create the file.
    IniFile ini(dir.filePath(QStringLiteral("missing/Relatorios.ini")));
    // The failure is reported by save, not by this write.
    ini.write(QStringLiteral("REL"), QStringLiteral("LIN"), QStringLiteral("60"));
    QString error;
    QVERIFY(!ini.save(error));
    QVERIFY(!error.isEmpty());
}

// No widgets are involved, so no application object is created.
QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
