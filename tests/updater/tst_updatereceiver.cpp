/*
 * Tests UpdateReceiver and the helpers the updater uses, through QtTest data-driven slots. A reply
 * is a header announcing a length, followed by that many content bytes. It is fed either as raw
 * pieces through receive(ptr, size) or from a QBuffer through receive(device). Each case then
 * checks state(), fault(), received() or announced(), the bytes of the target file, and that the
 * folder holds no file but the target. Signature cases run two receivers in order: an in-memory
 * one takes the .sig, then its content() and a key check go to the receiver of the program file
 * before any of its bytes. The other slots check resolveTargetPath, the Windows-1252 conversions
 * and LerIni.
 */
#include "common/Windows1252.h"
#include "tests/support/TestFiles.h"
#include "updater/ProfileIni.h"
#include "updater/UpdateReceiver.h"
#include "updater/UpdateTarget.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Each slot with a _data twin runs once per row that twin adds; QFETCH reads the row's columns by
// name and type.
class TestUpdateReceiver : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void fromDevice_data();
    void fromDevice();
    void faults_data();
    void faults();
    void unwritableTarget();
    void signature_data();
    void signature();
    void targetPath_data();
    void targetPath();
    void windows1252_data();
    void windows1252();
    void readIni_data();
    void readIni();
};

// A reply cut into pieces at the given offsets, each piece one notification.
void TestUpdateReceiver::pieces_data()
{
    QTest::addColumn<qint64>("contentSize");
    QTest::addColumn<QList<qint64>>("cuts");
    QTest::addColumn<QByteArray>("oldContent");

    // No cuts: the appended final offset makes the whole reply a single receive call.
    QTest::newRow("one packet") << qint64(1000) << QList<qint64>{} << QByteArray();
    // The first call gives 3 header bytes, the second the other 5, ending exactly at the header's
    // end; received() stays 0 until content follows.
    QTest::newRow("header split 3+5") << qint64(100) << QList<qint64>{3, 8} << QByteArray();
    QTest::newRow("header with first content") << qint64(100) << QList<qint64>{20} << QByteArray();
    // Reply is 13 bytes: cuts 1 to 8 stay inside the header, and each later cut adds one content
    // byte until 12, then the appended 13 ends it.
    QTest::newRow("header byte by byte")
        << qint64(5) << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QByteArray();
    QList<qint64> small;
    // Cuts at 7, 14, … up to 3003, the last multiple of 7 below the 3008-byte reply. The second
    // piece holds the header's last byte and 6 content bytes, and the final piece is 5 bytes.
    for (qint64 at = 7; at < 8 + 3000; at += 7)
        small.append(at);
    QTest::newRow("many small pieces") << qint64(3000) << small << QByteArray();
    // A cut at 8 delivers the header alone; the single content byte comes in the last call.
    QTest::newRow("one byte file") << qint64(1) << QList<qint64>{8} << QByteArray();
    // The new file must end up exactly 10 bytes, with nothing of the 5000-byte old file left past
    // it.
    QTest::newRow("longer old file replaced by shorter")
        << qint64(10) << QList<qint64>{4} << QByteArray(5000, 'x');
    QTest::newRow("shorter old file replaced by longer")
        << qint64(5000) << QList<qint64>{500} << QByteArray("old");
}

void TestUpdateReceiver::pieces()
{
    QFETCH(qint64, contentSize);
    QFETCH(QList<qint64>, cuts);
    QFETCH(QByteArray, oldContent);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Rodarezuror.exe"));
    // The program file the update replaces is executable and stays so.
    QFileDevice::Permissions before;
    // Permissions are set and recorded only when an old file exists; the final comparison is
    // guarded by the same condition.
    if (!oldContent.isEmpty()) {
        QVERIFY(writeFile(target, oldContent));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup));
        before = QFileInfo(target).permissions();
    }
    const QByteArray content = pattern(contentSize);
    const QByteArray reply = updateHeader(contentSize) + content;

    UpdateReceiver receiver(target);
    qint64 from = 0;
    // Appending the reply's size makes the last piece end the reply, so every row delivers all of
    // it whatever its cuts are.
    cuts.append(reply.size());
    for (const qint64 to : std::as_const(cuts)) {
        // Checked before each call: Complete must not be reported while bytes are still to come.
        QCOMPARE(receiver.state() == UpdateReceiver::State::Complete, false);
        receiver.receive(reply.constData() + from, to - from);
        from = to;
        // Progress is the content held so far, never header bytes.
        QCOMPARE(receiver.received(), std::max<qint64>(0, from - 8));
        // Until the last piece arrives, the target must still read as the old file byte for byte.
        if (from < reply.size() && !oldContent.isEmpty())
            QCOMPARE(readAll(target), oldContent);
    }
    QCOMPARE(receiver.state(), UpdateReceiver::State::Complete);
    QCOMPARE(receiver.announced(), contentSize);
    QCOMPARE(readAll(target), content);
    // Only the target may remain: the receiver leaves no other file in the folder after
    // completing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Rodarezuror.exe")});
    if (!oldContent.isEmpty())
        QCOMPARE(QFileInfo(target).permissions(), before);
}

// The window's path: whatever the socket holds, read in blocks smaller than the file.
void TestUpdateReceiver::fromDevice_data()
{
    QTest::addColumn<qint64>("contentSize");
    QTest::addColumn<qint64>("blockSize");
    QTest::newRow("smaller than a block") << qint64(100) << qint64(4096);
    QTest::newRow("many blocks") << qint64(100000) << qint64(4096);
    // 8192 content bytes fill two blocks exactly, but the 8-byte header makes the reply 8200
    // bytes, so a short third read follows.
    QTest::newRow("exact blocks") << qint64(8192) << qint64(4096);
}

void TestUpdateReceiver::fromDevice()
{
    QFETCH(qint64, contentSize);
    QFETCH(qint64, blockSize);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("prog.exe"));
    const QByteArray content = pattern(contentSize);
    QByteArray reply = updateHeader(contentSize) + content;
    QBuffer device(&reply);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The second argument is the block size used when reading from a device.
    UpdateReceiver receiver(target, blockSize);
    // The buffer already holds the whole reply, so draining it reaches Complete without
    // endOfInput().
    QCOMPARE(receiver.receive(device), UpdateReceiver::State::Complete);
    QCOMPARE(readAll(target), content);
}

// Every fault leaves the old file byte for byte and no temporary file behind.
void TestUpdateReceiver::faults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("throughDevice");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("fault");

    using F = UpdateReceiver::Fault;
    // The 3 trailing bytes do not change the fault: a zero length must give EmptyFile, not
    // TooMuchData.
    QTest::newRow("length 0") << updateHeader(0) + "abc" << false << false << int(F::EmptyFile);
    QTest::newRow("negative length") << updateHeader(-5) << false << false << int(F::NegativeLength);
    // The lowest qint64 value must still be judged negative.
    QTest::newRow("most negative length")
        << updateHeader(std::numeric_limits<qint64>::min()) << false << false << int(F::NegativeLength);
    QTest::newRow("more than announced, one piece")
        << updateHeader(4) + "abcdefgh" << false << false << int(F::TooMuchData);
    // The same 4-announced, 8-sent reply through the device must fault in the same way as the
    // single piece.
    QTest::newRow("more than announced, still waiting")
        << updateHeader(4) + "abcdefgh" << true << false << int(F::TooMuchData);
    // NoReply while the header is incomplete; once the 8 header bytes are in, a close becomes
    // ClosedEarly.
    QTest::newRow("closed before anything") << QByteArray() << false << true << int(F::NoReply);
    QTest::newRow("closed inside header") << updateHeader(10).left(5) << false << true << int(F::NoReply);
    QTest::newRow("closed after header") << updateHeader(10) << false << true << int(F::ClosedEarly);
    QTest::newRow("closed inside content")
        << updateHeader(10) + "abc" << false << true << int(F::ClosedEarly);
    // 9 of 10 announced bytes through the device, then the close.
    QTest::newRow("closed one byte short")
        << updateHeader(10) + "abcdefghi" << true << true << int(F::ClosedEarly);
}

void TestUpdateReceiver::faults()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, throughDevice);
    QFETCH(bool, closes);
    QFETCH(int, fault);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Rodarezuror.exe"));
    const QByteArray old = pattern(777);
    QVERIFY(writeFile(target, old));

    UpdateReceiver receiver(target);
    // prepare() succeeds before any bytes arrive, so each fault below happens after the receiver
    // is ready to write.
    QVERIFY(receiver.prepare());
    if (throughDevice) {
        QBuffer device(&reply);
        QVERIFY(device.open(QIODevice::ReadOnly));
        receiver.receive(device);
    } else {
        receiver.receive(reply.constData(), reply.size());
    }
    // endOfInput() stands for the connection closing; without it the short rows would simply still
    // be waiting.
    if (closes)
        receiver.endOfInput();
    QCOMPARE(receiver.state(), UpdateReceiver::State::Failed);
    QCOMPARE(int(receiver.fault()), fault);
    // Nothing more is taken after a fault.
    receiver.receive("zz", 2);
    QCOMPARE(receiver.state(), UpdateReceiver::State::Failed);
    QCOMPARE(readAll(target), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Rodarezuror.exe")});
}

void TestUpdateReceiver::unwritableTarget()
{
    QTemporaryDir dir;
    {
        // The parent folder does not exist, so prepare() fails with WriteFailed and fileError()
        // must carry text.
        UpdateReceiver receiver(dir.filePath(QStringLiteral("missing/prog.exe")));
        QVERIFY(!receiver.prepare());
        QCOMPARE(receiver.fault(), UpdateReceiver::Fault::WriteFailed);
        QVERIFY(!receiver.fileError().isEmpty());
    }
    {
        // A folder in the target's place: the header arrives, nothing is written.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("prog.exe")));
        // prepare() is not called here, so the failure must come from receive() once the header is
        // complete.
        UpdateReceiver receiver(dir.filePath(QStringLiteral("prog.exe")));
        const QByteArray reply = updateHeader(3) + "abc";
        QCOMPARE(receiver.receive(reply.constData(), reply.size()), UpdateReceiver::State::Failed);
        QCOMPARE(receiver.fault(), UpdateReceiver::Fault::WriteFailed);
        // The folder in the target's place must survive the failure.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("prog.exe"))).isDir());
    }
}

// With a key, the signature comes first (in memory), then the file, hashed as it is written: only a valid
// signature by that key puts it in place. Otherwise the old file stays byte for byte, with no temporary file.
void TestUpdateReceiver::signature_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("signatureReply");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("fault");

    using F = UpdateReceiver::Fault;
    const QString key = QString::fromLatin1(signingFixture(QStringLiteral("chave-teste.pub")).trimmed());
    const QByteArray program = signingFixture(QStringLiteral("programa.bin"));
    const QByteArray good = signingFixture(QStringLiteral("programa.bin.sig"));
    // Wraps a signature in a header that announces its exact size.
    const auto reply = [](const QByteArray &signature) { return updateHeader(signature.size()) + signature; };
    QByteArray changed = program;
    // Flips the lowest bit of byte 1500, so the program fixture must be longer than 1500 bytes.
    changed[1500] = static_cast<char>(changed.at(1500) ^ 0x01);

    QTest::newRow("good signature") << key << reply(good) << program << int(F::None);
    QTest::newRow("file changed by one byte") << key << reply(good) << changed << int(F::BadSignature);
    QTest::newRow("file one byte longer") << key << reply(good) << program + 'x' << int(F::BadSignature);
    QTest::newRow("signature of another file")
        << key << reply(signingFixture(QStringLiteral("outro-arquivo.sig"))) << program
        << int(F::BadSignature);
    QTest::newRow("signature by another key")
        << key << reply(signingFixture(QStringLiteral("programa.bin.outra-chave.sig"))) << program
        << int(F::BadSignature);
    // The same signature passes under its own key, so the rejection in the previous row comes from
    // the key alone.
    QTest::newRow("the other key's own signature, checked by it")
        << QString::fromLatin1(signingFixture(QStringLiteral("outra-chave-teste.pub")).trimmed())
        << reply(signingFixture(QStringLiteral("programa.bin.outra-chave.sig"))) << program << int(F::None);
    // The other key's signature has two 32-byte integers; the same value with a needless leading zero is not
    // DER.
    QByteArray padded = signingFixture(QStringLiteral("programa.bin.outra-chave.sig"));
    // Byte 1 is the SEQUENCE length and byte 3 the first INTEGER's length; both grow by one for
    // the zero byte inserted at offset 4, before the first integer's value.
    padded[1] = static_cast<char>(padded.at(1) + 1);
    padded[3] = static_cast<char>(padded.at(3) + 1);
    padded.insert(4, '\0');
    QTest::newRow("needless leading zero")
        << QString::fromLatin1(signingFixture(QStringLiteral("outra-chave-teste.pub")).trimmed())
        << reply(padded) << program << int(F::BadSignature);
    QTest::newRow("truncated signature")
        << key << reply(good.left(good.size() - 1)) << program << int(F::BadSignature);
    // A signature cut after 36 bytes must be rejected by the check, since its header still
    // announces the right size.
    QTest::newRow("signature's first half") << key << reply(good.left(36)) << program << int(F::BadSignature);
    QTest::newRow("not DER") << key << reply(QByteArray(64, 'A')) << program << int(F::BadSignature);
    // The in-memory receiver fails with EmptyFile, so no receiver for the program is created.
    QTest::newRow("empty signature") << key << updateHeader(0) << program << int(F::EmptyFile);
    // Nothing at all followed by endOfInput() gives NoReply.
    QTest::newRow("no .sig on the server") << key << QByteArray() << program << int(F::NoReply);
    // TooLarge comes from the limit passed to the in-memory receiver, before any signature check.
    QTest::newRow(".sig larger than any signature")
        << key << reply(good + good) << program << int(F::TooLarge);
    QTest::newRow(".sig one byte beyond the longest")
        << key << reply(good + '\0') << program << int(F::TooLarge);
    // 40 bytes are the 8-byte header and 32 signature bytes; endOfInput() then makes this
    // ClosedEarly.
    QTest::newRow(".sig cut short") << key << reply(good).left(40) << program << int(F::ClosedEarly);
    // A key the check cannot take: nothing is fetched at all.
    QTest::newRow("chave not base64") << QStringLiteral("não é uma chave") << reply(good) << program << -1;
    QTest::newRow("chave cut short") << key.left(80) << reply(good) << program << -1;
    QTest::newRow("chave with text after it") << key + QStringLiteral("AAAA") << reply(good) << program << -1;
    QTest::newRow("chave with a compressed point")
        << QString::fromLatin1(signingFixture(QStringLiteral("chave-teste-comprimida.pub")).trimmed())
        << reply(good) << program << -1;
    QTest::newRow("chave is a signature")
        << QString::fromLatin1(good.toBase64()) << reply(good) << program << -1;
}

void TestUpdateReceiver::signature()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, signatureReply);
    QFETCH(QByteArray, content);
    QFETCH(int, fault);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Rodarezuror.exe"));
    const QByteArray old = pattern(777);
    QVERIFY(writeFile(target, old));

    std::unique_ptr<platform::SignatureCheck> check = signatureCheckFor(key);
    // A null check is expected exactly for the rows marked -1.
    QCOMPARE(check == nullptr, fault == -1);
    if (check) {
        // The .sig is held in memory and limited to the largest signature the check can take.
        UpdateReceiver signature(UpdateReceiver::InMemory{platform::SignatureCheck::kMaxSignatureSize});
        QBuffer device(&signatureReply);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // A reply not complete when the buffer is drained is closed, turning short replies into
        // NoReply or ClosedEarly.
        if (signature.receive(device) != UpdateReceiver::State::Complete)
            signature.endOfInput();
        if (signature.state() == UpdateReceiver::State::Complete) {
            // Blocks of 1000 bytes split the program over several reads.
            UpdateReceiver receiver(target, 1000);
            QVERIFY(receiver.prepare());
            // The check and signature are handed over after prepare() and before any content; the
            // check's ownership moves into the receiver.
            receiver.requireSignature(std::move(check), signature.content());
            // In pieces, as the socket hands them over: the hash covers each one once.
            QByteArray reply = updateHeader(content.size()) + content;
            QBuffer file(&reply);
            QVERIFY(file.open(QIODevice::ReadOnly));
            receiver.receive(file);
            QCOMPARE(int(receiver.fault()), fault);
            // Fault None must go with Complete, and every other fault with Failed.
            QCOMPARE(receiver.state(), fault == int(UpdateReceiver::Fault::None)
                                           ? UpdateReceiver::State::Complete
                                           : UpdateReceiver::State::Failed);
        } else {
            QCOMPARE(int(signature.fault()), fault);
        }
    }
    // The target holds the new content only when the check passed; every other row, -1 included,
    // leaves the old bytes.
    QCOMPARE(readAll(target), fault == int(UpdateReceiver::Fault::None) ? content : old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Rodarezuror.exe")});
}

void TestUpdateReceiver::targetPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the folder; empty: refused

    QTest::newRow("plain") << "Rodarezuror.exe"
                           << "Rodarezuror.exe";
    QTest::newRow("sub-folder slash") << "bin/Rodarezuror.exe"
                                      << "bin/Rodarezuror.exe";
    QTest::newRow("sub-folder backslash") << "bin\\Rodarezuror.exe"
                                          << "bin/Rodarezuror.exe";
    QTest::newRow("doubled separator") << "bin\\\\x.exe"
                                       << "bin/x.exe";
    QTest::newRow("accents") << "Atualização.exe"
                             << "Atualização.exe";
    QTest::newRow("parent") << "../Rodarezuror.exe"
                            << "";
    QTest::newRow("parent inside") << "bin\\..\\..\\x.exe"
                                   << "";
    // Any ".." part is refused, even one whose result would stay inside the folder.
    QTest::newRow("parent that stays inside") << "bin/../x.exe"
                                              << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("network share") << "\\\\servidor\\c\\x.exe"
                                   << "";
    QTest::newRow("drive") << "C:\\Windows\\x.exe"
                           << "";
    QTest::newRow("drive relative") << "C:x.exe"
                                    << "";
    // A colon after the name is refused, as is a drive prefix.
    QTest::newRow("stream") << "x.exe:dados"
                            << "";
    QTest::newRow("folder only") << "bin\\"
                                 << "";
    QTest::newRow("control character") << "x\n.exe"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUpdateReceiver::targetPath()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The folder is only joined to the result, so it need not exist.
    const QString folder = QStringLiteral("/opt/renovex");
    const QString got = resolveTargetPath(folder, name);
    // An empty expected value means the name is refused; otherwise the result is the folder, a
    // slash, and the name with separators normalized.
    QCOMPARE(got, expected.isEmpty() ? QString() : folder + QLatin1Char('/') + expected);
}

void TestUpdateReceiver::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("roundTrip");

    QTest::newRow("ascii") << "Rodarezuror.exe" << QByteArray("Rodarezuror.exe") << true;
    QTest::newRow("latin accents") << "Atualização.exe" << QByteArray("Atualiza\xE7\xE3o.exe") << true;
    QTest::newRow("capitals") << "ÇÃÉ" << QByteArray("\xC7\xC3\xC9") << true;
    QTest::newRow("euro") << "€" << QByteArray("\x80") << true;
    // 26 characters: the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252
    // and are left out.
    QTest::newRow("0x80-0x9F range") << "‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"
                                     << QByteArray(
                                            "\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93"
                                            "\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F")
                                     << true;
    // A character outside the code page becomes '?', so these rows cannot convert back.
    QTest::newRow("outside the code page") << "a中b" << QByteArray("a?b") << false;
    // The emoji is two UTF-16 units but must yield a single '?'.
    QTest::newRow("surrogate pair is one character") << "a\U0001F600b" << QByteArray("a?b") << false;
    QTest::newRow("C1 control has no place") << QString(QChar(0x81)) << QByteArray("?") << false;
}

void TestUpdateReceiver::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, roundTrip);
    QCOMPARE(toWindows1252(text), bytes);
    // Only rows whose every character has a byte are checked in both directions.
    if (roundTrip)
        QCOMPARE(fromWindows1252(bytes), text);
}

void TestUpdateReceiver::readIni_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[Configuracao]\nsistema=Rodarezuror.exe\n") << "Rodarezuror.exe";
    QTest::newRow("windows lines and blanks")
        << QByteArray("\r\n [ Configuracao ] \r\n  sistema  =  Rodarezuror.exe  \r\n") << "Rodarezuror.exe";
    QTest::newRow("names ignore case") << QByteArray("[CONFIGURACAO]\nSISTEMA=a.exe\n") << "a.exe";
    // Surrounding quotes are removed while the spaces inside them are kept.
    QTest::newRow("quotes dropped") << QByteArray("[Configuracao]\nsistema=\" a b.exe \"\n") << " a b.exe ";
    QTest::newRow("comment") << QByteArray("[Configuracao]\n;sistema=x.exe\nsistema=y.exe\n") << "y.exe";
    QTest::newRow("first wins") << QByteArray("[Configuracao]\nsistema=1.exe\nsistema=2.exe\n") << "1.exe";
    // A key under another section is not found, and the section that is present lacks it, so the
    // result is empty.
    QTest::newRow("other section") << QByteArray("[Outra]\nsistema=x.exe\n[Configuracao]\nporta=1\n") << "";
    QTest::newRow("empty value") << QByteArray("[Configuracao]\nsistema=\n") << "";
    QTest::newRow("utf-8") << QByteArray("[Configuracao]\nsistema=Atualiza\xC3\xA7\xC3\xA3o.exe\n")
                           << "Atualização.exe";
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF[Configuracao]\nsistema=\xC3\xA9.exe\n")
                                     << "é.exe";
    // Bytes that are not valid UTF-8 are read as Windows-1252.
    QTest::newRow("windows-1252") << QByteArray("[Configuracao]\nsistema=Atualiza\xE7\xE3o.exe\n")
                                  << "Atualização.exe";
    // A UTF-8 mark does not force UTF-8 when the body is not valid UTF-8.
    QTest::newRow("utf-8 mark, windows-1252 body")
        << QByteArray("\xEF\xBB\xBF[Configuracao]\r\nsistema=Atualiza\xE7\xE3o.exe\r\n") << "Atualização.exe";
    // Unlike Relatorios.ini's reader: every section of the name is read, and a header's "]" may be missing.
    QTest::newRow("later section of the same name")
        << QByteArray("[Configuracao]\nporta=1\n[Outra]\n[Configuracao]\nsistema=b.exe\n") << "b.exe";
    QTest::newRow("header without its bracket") << QByteArray("[Configuracao\nsistema=c.exe\n") << "c.exe";
    // A lone CR does not end a line, so the file reads as one header line and no key is found.
    QTest::newRow("only lf ends a line") << QByteArray("[Configuracao]\rsistema=d.exe\r") << "";
    // After the FF FE mark, the text is 29 UTF-16 units (14 + 1 + 8 + 5 + 1), hence 2 * 29 bytes
    // without the terminating zero.
    QTest::newRow("utf-16") << QByteArray("\xFF\xFE") +
                                   QByteArray::fromRawData(
                                       reinterpret_cast<const char *>(u"[Configuracao]\nsistema=ç.exe\n"),
                                       2 * 29)
                            << "ç.exe";
}

void TestUpdateReceiver::readIni()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config_System.ini"));
    QVERIFY(writeFile(path, file));
    // Arguments are the file, the key, then the section.
    QCOMPARE(LerIni(path, QStringLiteral("sistema"), QStringLiteral("Configuracao")), expected);
    // A file that does not exist gives an empty result.
    QCOMPARE(LerIni(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("sistema"),
                    QStringLiteral("Configuracao")),
             QString());
}

// Creates a QCoreApplication without a GUI and runs every slot of the class.
QTEST_GUILESS_MAIN(TestUpdateReceiver)
#include "tst_updatereceiver.moc"
