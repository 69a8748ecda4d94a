/*
 * Drives the authorizations section's report settings through LoadRel, Configura, the settings
 * window and Relatorios.ini, checking the values read, the printer fields they set and the exact
 * bytes written back. Each test builds a ReportFixture and may write an ini first. It then loads
 * the section and either configures the printer or opens the window through edit. When the window
 * is opened, a ModalAnswer callback is queued before edit to fill fields and press a button.
 * Messages go to a Services override that init installs and cleanup removes, so each test sees
 * only its own messages and none reach the screen.
 */
#include "client/app/Messages.h"
#include "client/reports/IniFile.h"
#include "client/reports/ReportSettings.h"
#include "client/reports/uRelAutorizacoes.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ScopedServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

// Relatorios.ini and the settings window: defaults, the "Sim" rules, both encodings, the write order, and a
// value that is not a number.
class TestReportSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noFileGivesTheDefaults();
    void yesNoFromFile_data();
    void yesNoFromFile();
    void writesTheKeysInOrder();
    void writeKeepsTheRest();
    void invalidNumberWritesNothing_data();
    void invalidNumberWritesNothing();
    void configuraWithInvalidNumber();
    void graphicDoesNotRevertToEpson();
    void editaShowsTheWindow();
    void refusedValueInFile_data();
    void refusedValueInFile();

private:
    // Every message recorded as "kind:text", none shown.
    struct RecordedMessages : Services
    {
        // Refers to the test object's m_messages, which is declared just before m_services and so
        // is already built when this reference is bound.
        QStringList &messages;
        explicit RecordedMessages(QStringList &m) : messages(m) {}
        // Stores the kind, a colon and then the text, the form every expected message below is
        // written in, and answers false without showing anything.
        bool showMessage(const QString &text, int kind) override
        {
            messages.append(QStringLiteral("%1:%2").arg(kind).arg(text));
            return false;
        }
    };
    QStringList m_messages;
    RecordedMessages m_services{m_messages};
    // Optional so that init can construct a ScopedServices over m_services and cleanup can destroy
    // it, which bounds its lifetime to one test function.
    std::optional<ScopedServices> m_installed;
};

void TestReportSettings::init()
{
    // Cleared here so that each test's comparisons see only the messages that test caused.
    m_messages.clear();
    m_installed.emplace(m_services);
}

void TestReportSettings::cleanup()
{
    m_installed.reset();
}

void TestReportSettings::noFileGivesTheDefaults()
{
    ReportFixture r;
    // No ini is written, so everything checked below comes from defaults.
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    const TextPrinter &rdp = r.job.RDP();
    QCOMPARE(rdp.TamanhoQteLinhas, 66);
    QCOMPARE(rdp.TamanhoQteColunas, 96);
    QCOMPARE(rdp.FonteTamanhoPadrao, FontPitch::S12cpp);
    QCOMPARE(rdp.TamanhoQteLPP, LinesPerInch::Seis);
    QCOMPARE(rdp.Acentuacao, AccentMode::SemAcento);
    QVERIFY(rdp.Preview);
    QVERIFY(rdp.Remalina);
    QVERIFY(!rdp.PaginaZebrada);
    QCOMPARE(rdp.Impressora, PrinterModel::Grafico);
    QCOMPARE(rdp.TitulodoRelatorio, QStringLiteral("T"));
    QCOMPARE(rdp.CaptionPreview, QStringLiteral("T"));
    QCOMPARE(r.job.LinhaIni(), 0);
    QCOMPARE(r.job.ColunaIni(), 0);
    // The in-memory value keeps the window's text "Não" while the printer field holds the matching
    // enum, so the mapping happens in Configura.
    QCOMPARE(r.job.values().accents, QStringLiteral("Não"));
    // Loading and configuring with no file does not create one.
    QVERIFY(!QFile::exists(r.job.settingsFile()));
}

// The first two rows give the same word in windows-1252 and in UTF-8 bytes, and both read as
// "Não". A byte-order mark, a lower-case section and key, and spaces around "=" still match.
// Lower-case "sim" is kept as text but does not turn preview on. Quotes are stripped. A key in
// another section is ignored, and of two equal keys the first wins.
void TestReportSettings::yesNoFromFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("preview");
    QTest::newRow("windows-1252") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=N\xE3o\r\n") << "Não" << false;
    QTest::newRow("utf-8") << QByteArray("[REL_AUTORIZACOES]\nPREVIEW=N\xC3\xA3o\n") << "Não" << false;
    QTest::newRow("utf-8-bom") << QByteArray("\xEF\xBB\xBF[rel_autorizacoes]\npreview = Sim\n") << "Sim"
                               << true;
    QTest::newRow("lower-case") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=sim\r\n") << "sim" << false;
    QTest::newRow("quotes") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=\"Sim\"\r\n") << "Sim" << true;
    QTest::newRow("other-section") << QByteArray("[OUTRO]\r\nPREVIEW=N\xE3o\r\n") << "Sim" << true;
    QTest::newRow("first-wins") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=Sim\r\nPREVIEW=N\xE3o\r\n")
                                << "Sim" << true;
}

void TestReportSettings::yesNoFromFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(bool, preview);
    ReportFixture r;
    r.writeIni(file);
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    // The text is checked as read before Configura turns it into the boolean, so both stages are
    // covered.
    QCOMPARE(r.job.values().preview, text);
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.job.RDP().Preview, preview);
}

void TestReportSettings::writesTheKeysInOrder()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    ModalAnswer::onNext([](QWidget *window) {
        // The leading space is deliberate: the expected LIN=72 below shows the text is trimmed
        // before it is stored.
        control<QLineEdit>(window, "Elinhas")->setText(QStringLiteral(" 72"));
        control<QComboBox>(window, "Epreview")->setCurrentText(QStringLiteral("Não"));
        control<QCheckBox>(window, "CBgrafico")->setChecked(false);
        control<QPushButton>(window, "Bok")->click();
    });
    r.edit(TFrelAutorizacoes::kSection);
    QVERIFY(m_messages.isEmpty());
    // Every key of the section is written in this fixed order, with CRLF line ends and "Não" as a
    // single windows-1252 byte. The unchecked graphic box becomes PGFRAFICO=Não.
    QCOMPARE(r.readIni(),
             QByteArray("[REL_AUTORIZACOES]\r\nLIN=72\r\nCOL=96\r\nLIN_INI=0\r\nCOL_INI=0\r\nLPP=Seis\r\n"
                        "TF=S12cpp\r\nACENTO=N\xE3o\r\nPREVIEW=N\xE3o\r\nRIMALINA=Sim\r\nZEBRADA=N\xE3o\r\n"
                        "RODAPE=Sim\r\nCABECALHO=Sim\r\nPGFRAFICO=N\xE3o\r\n"));
    // What was written reads back the same.
    r.change([](ReportValues &v) { v.lines.clear(); });
    // Clearing lines in memory and loading with different arguments (80, S10cpp) proves that 72,
    // S12cpp and the graphic flag come back from the file.
    r.job.LoadRel(TFrelAutorizacoes::kSection, 80, QStringLiteral("S10cpp"));
    QCOMPARE(r.job.values().lines, QStringLiteral("72"));
    QCOMPARE(r.job.values().pitch, QStringLiteral("S12cpp"));
    QVERIFY(!r.job.values().graphic);
}

// Other sections, comments and keys stay; known keys change in place, new ones join their section.
void TestReportSettings::writeKeepsTheRest()
{
    ReportFixture r;
    // The input has LF line ends, a comment line, a section before and after, and an unknown key
    // EXTRA.
    r.writeIni("; relatorios\n[OUTRO]\nLIN=40\n\n[REL_AUTORIZACOES]\nCOL=132\nEXTRA=1\n\n[FIM]\nX=Y\n");
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    QCOMPARE(r.job.values().columns, QStringLiteral("132"));
    ModalAnswer::onNext([](QWidget *window) { control<QPushButton>(window, "Bok")->click(); });
    r.edit(TFrelAutorizacoes::kSection);
    const QByteArray written = r.readIni();
    // Line ends become CRLF throughout, and existing keys keep their place. The section's missing
    // keys are appended after EXTRA=1, before the blank line that precedes [FIM].
    QVERIFY(written.startsWith(
        "; relatorios\r\n[OUTRO]\r\nLIN=40\r\n\r\n[REL_AUTORIZACOES]\r\nCOL=132\r\nEXTRA=1\r\n"
        "LIN=66\r\nLIN_INI=0\r\n"));
    QVERIFY(written.endsWith("PGFRAFICO=Sim\r\n\r\n[FIM]\r\nX=Y\r\n"));
    // Lower-case "lin" still finds OUTRO's LIN, so lookup ignores case, and that section's value
    // of 40 is untouched even though the edited section now holds LIN=66.
    QCOMPARE(
        IniFile(r.job.settingsFile()).readText(QStringLiteral("OUTRO"), QStringLiteral("lin"), QString()),
        QStringLiteral("40"));
}

void TestReportSettings::invalidNumberWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    // Each of the four number fields, paired with the label its error message uses.
    QTest::newRow("lines") << "Elinhas"
                           << "Quantidade Linhas:";
    QTest::newRow("columns") << "Ecolunas"
                             << "Quantidade Colunas:";
    QTest::newRow("first-line") << "ElinhaIni"
                                << "Linha Inicial:";
    QTest::newRow("first-column") << "EcolunaIni"
                                  << "Coluna Inicial:";
}

void TestReportSettings::invalidNumberWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    ReportFixture r;
    r.writeIni("[REL_AUTORIZACOES]\r\nLIN=60\r\n");
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    ModalAnswer::onNext([&](QWidget *window) {
        auto *edit = window->findChild<QLineEdit *>(field);
        auto *other = window->findChild<QLineEdit *>(QStringLiteral("Elinhas"));
        // A valid value in another field comes first; for the "lines" row the same field is then
        // overwritten with the bad text.
        other->setText(QStringLiteral("70"));
        edit->setText(QStringLiteral("12a"));
        window->findChild<QPushButton *>(QStringLiteral("Bok"))->click();
        // The window stays open on the message; then the operator cancels.
        QVERIFY(window->isVisible());
        window->findChild<QPushButton *>(QStringLiteral("Bcancelar"))->click();
    });
    r.edit(TFrelAutorizacoes::kSection);
    // Exactly one message, naming the field's label and the rejected text.
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("16:%1 \"12a\" não é um número inteiro válido.").arg(label)});
    // The file is byte-for-byte unchanged, so the valid 70 was not written either: one bad field
    // keeps Ok from saving anything.
    QCOMPARE(r.readIni(), QByteArray("[REL_AUTORIZACOES]\r\nLIN=60\r\n"));
}

void TestReportSettings::configuraWithInvalidNumber()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    // This bypasses the window's check; Configura throws SettingsError instead of falling back to
    // a default.
    r.change([](ReportValues &v) { v.lines = QStringLiteral("sessenta"); });
    QVERIFY_THROWS_EXCEPTION(SettingsError,
                             r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString()));
}

void TestReportSettings::graphicDoesNotRevertToEpson()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    r.change([](ReportValues &v) { v.graphic = false; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.job.RDP().Impressora, PrinterModel::Epson);
    r.change([](ReportValues &v) { v.graphic = true; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    // Once this job has been configured for Grafico, clearing graphic leaves Grafico in place,
    // unlike the first Configura, which gave Epson.
    r.change([](ReportValues &v) { v.graphic = false; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.job.RDP().Impressora, PrinterModel::Grafico);
}

// Edita reloads the section when the window shows; the operator's values are saved with "&Ok".
void TestReportSettings::editaShowsTheWindow()
{
    ReportFixture r;
    r.writeIni("[REL_AUTORIZACOES]\r\nTF=S17cpp\r\n");
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    // The file says S17cpp while memory says S05cpp; the window shows S17cpp, so edit reloads the
    // section from the file and drops the in-memory change.
    r.change([](ReportValues &v) { v.pitch = QStringLiteral("S05cpp"); });
    QString title;
    QString pitch;
    ModalAnswer::onNext([&](QWidget *window) {
        title = window->windowTitle();
        pitch = window->findChild<QComboBox *>(QStringLiteral("Efonte"))->currentText();
        window->findChild<QComboBox *>(QStringLiteral("Elpp"))->setCurrentText(QStringLiteral("Oito"));
        // Space on the button presses it as the keyboard would, and the saved LPP=Oito shows Ok
        // ran.
        QTest::keyClick(window->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::Key_Space);
    });
    r.edit(TFrelAutorizacoes::kSection);
    QCOMPARE(title, QStringLiteral("Configuração de relatório"));
    QCOMPARE(pitch, QStringLiteral("S17cpp"));
    QVERIFY(r.readIni().contains("LPP=Oito\r\n"));
}

void TestReportSettings::refusedValueInFile_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("message");
    const QString m =
        QStringLiteral("48:Relatorios.ini, [REL_AUTORIZACOES] %1: \"%2\" não é válido; usado %3.");
    QTest::newRow("sign") << QByteArray("COL_INI=-1") << "EcolunaIni"
                          << "0"
                          << m.arg(QStringLiteral("COL_INI"), QStringLiteral("-1"), QStringLiteral("0"));
    QTest::newRow("letters") << QByteArray("LIN=sessenta") << "Elinhas"
                             << "66"
                             << m.arg(QStringLiteral("LIN"), QStringLiteral("sessenta"),
                                      QStringLiteral("66"));
    QTest::newRow("beyond 32 bits") << QByteArray("COL=99999999999") << "Ecolunas"
                                    << "96"
                                    << m.arg(QStringLiteral("COL"), QStringLiteral("99999999999"),
                                             QStringLiteral("96"));
    QTest::newRow("no page that big")
        << QByteArray("LIN=100000") << "Elinhas"
        << "66" << m.arg(QStringLiteral("LIN"), QStringLiteral("100000"), QStringLiteral("66"));
    QTest::newRow("no lines") << QByteArray("LIN=0") << "Elinhas"
                              << "66"
                              << m.arg(QStringLiteral("LIN"), QStringLiteral("0"), QStringLiteral("66"));
}

// A value the window would refuse, stored in the file: named once, its default used for the run and shown in
// the window, so "&Ok" writes the default back.
void TestReportSettings::refusedValueInFile()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QString, defaultValue);
    QFETCH(QString, message);
    ReportFixture r;
    // LIN_INI=2 is a valid neighbour; it must survive, which shows that only the refused key falls
    // back.
    r.writeIni("[REL_AUTORIZACOES]\r\n" + line + "\r\nLIN_INI=2\r\n");
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    // Loading twice still yields one message, so a refused value is named once per job.
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    QCOMPARE(m_messages, QStringList{message});
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    // Columns stay 96 in every row, including COL=99999999999.
    QCOMPARE(r.job.RDP().TamanhoQteColunas, 96);
    QString shown;
    QString firstLine;
    ModalAnswer::onNext([&](QWidget *window) {
        // control takes a C string, hence the Latin-1 conversion of the fetched name.
        shown = control<QLineEdit>(window, field.toLatin1().constData())->text();
        firstLine = control<QLineEdit>(window, "ElinhaIni")->text();
        window->findChild<QPushButton *>(QStringLiteral("Bok"))->click();
    });
    r.edit(TFrelAutorizacoes::kSection);
    QCOMPARE(shown, defaultValue);
    QCOMPARE(firstLine, QStringLiteral("2"));
    // Keeps the key and its "=", e.g. "COL_INI=" from "COL_INI=-1", so the check below looks for
    // "\r\nCOL_INI=0\r\n".
    const QByteArray key = line.left(line.indexOf('=') + 1);
    QVERIFY2(r.readIni().contains("\r\n" + key + defaultValue.toLatin1() + "\r\n"), r.readIni().constData());
    // Opening the window and saving add no second message.
    QCOMPARE(m_messages.size(), 1);
}

QTEST_MAIN(TestReportSettings)
#include "tst_reportsettings.moc"
