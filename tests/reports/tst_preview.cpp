/*
 * Drives TFVisualizaRelatorio and TFConfiguracaoImpressao with real key presses and clicks against
 * the three-page sampleJob. Each modal window is answered by a callback queued with
 * ModalAnswer::onNext before the click that opens it, because the click does not return while that
 * window is open. RecordingServices is installed once and stands in for message boxes, print
 * queues and the mail program. init empties it and resets the print setup before every slot, so no
 * state carries from one test to the next.
 */
#include "client/app/Services.h"
#include "client/reports/ConfiguracaoImpressao.h"
#include "client/reports/ReportDocument.h"
#include "client/reports/ReportOutput.h"
#include "client/reports/VisualizaRelatorio.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// The preview's buttons as the operator meets them: save and open again, search, print with its progress
// window and a cancel, e-mail, and the rows for a spreadsheet.
class TestPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void saveAndOpenAgain();
    void openFileThatIsNotAReport_data();
    void openFileThatIsNotAReport();
    void search_data();
    void search();
    void printWithProgress_data();
    void printWithProgress();
    void email_data();
    void email();
    void spreadsheet();
    void paperOfEachChoice();
};

namespace {

// A single queue name is offered and is also the default. sendRaw keeps every byte array and
// reports success, so a slot can inspect exactly what printing sent.
struct Queues : platform::PrintQueues
{
    QList<QByteArray> sent;
    QStringList names() override { return {QStringLiteral("EPSON_LX-300")}; }
    QString defaultName() override { return QStringLiteral("EPSON_LX-300"); }
    bool sendRaw(const QString &, const QString &, const QByteArray &data, QString &) override
    {
        sent.append(data);
        return true;
    }
};

// Records each compose call's owner, subject and attachment. With accepts false it fills error and
// returns false, which is the path the "no mail program" row takes.
struct Mail : platform::MailClient
{
    bool accepts = true;
    QStringList subjects;
    QStringList attachments;
    QList<quintptr> owners;
    bool compose(const QString &subject, const QString &attachment, quintptr owner, QString &error) override
    {
        owners.append(owner);
        subjects.append(subject);
        attachments.append(attachment);
        if (!accepts)
            error = QStringLiteral("nenhum programa de e-mail está configurado neste computador.");
        return accepts;
    }
};

// Messages recorded as "kind:text", none shown; the queues and the mail program are fakes.
struct RecordingServices : Services
{
    QStringList messages;
    Queues queues;
    Mail mail;
    // Returns false for every message. The kind goes in front of the text so a slot can compare
    // both in one string.
    bool showMessage(const QString &text, int kind) override
    {
        messages.append(QStringLiteral("%1:%2").arg(kind).arg(text));
        return false;
    }
    platform::PrintQueues &printQueues() override { return queues; }
    platform::MailClient &mailClient() override { return mail; }
} testServices;

// Three pages of 20 lines by 40 columns; "JOSÉ" on pages 1 and 3, a card number on page 2.
TextJob sampleJob()
{
    TextJob t;
    t.title = QStringLiteral("Relatorio de Teste");
    t.lines = 20;
    t.columns = 40;
    t.pitch = FontPitch::S12cpp;
    t.model = PrinterModel::Epson;
    t.sideStrips = true;
    // "JOSÉ" and "josé" differ only in case, for the search rows. The card number on page 2 holds
    // "0001238", and the third body and the data row carry ';' and '"'.
    const QStringList bodies{QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("6360199110001238"),
                             QStringLiteral("MARIA; josé \"ZÉ\"")};
    for (int p = 0; p < 3; ++p) {
        TextPage page;
        page.texts.append({1, 1, QStringLiteral("CLINICA SAO LUCAS"), false});
        page.texts.append({2, 1, t.title, true});
        page.texts.append({5, 3, bodies.at(p), false});
        t.pages.append(page);
    }
    // dataColumns and dataRows are what "Planilha..." writes, and they are kept apart from the
    // printed pages.
    t.dataColumns = {QStringLiteral("DATA"), QStringLiteral("PROFISSIONAL")};
    t.dataRows = {{QStringLiteral("15/02/2020"), QStringLiteral("JOSÉ; \"ZÉ\"")}};
    return t;
}

// Answers the next file dialog with a path.
void answerFileDialog(const QString &path)
{
    // The callback checks for a QFileDialog with its "fileNameEdit" line edit, types the path and
    // presses Return to accept it. A failing QVERIFY leaves only the lambda, but the slot is still
    // marked failed.
    ModalAnswer::onNext([path](QWidget *window) {
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(qobject_cast<QFileDialog *>(window) && name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

QPushButton *button(QWidget *window, const char *name)
{
    return control<QPushButton>(window, name);
}

} // namespace

void TestPreview::initTestCase()
{
    installServices(&testServices);
}

void TestPreview::init()
{
    testServices.messages.clear();
    testServices.queues.sent.clear();
    // A fresh Mail sets accepts back to true and empties its lists. printSetup is reset because
    // printing stores the chosen copies there.
    testServices.mail = Mail();
    printSetup() = PrintSetup();
}

// "Salvar..." writes the report; "Abrir..." shows it again in a new preview, the same pages, styles and
// title.
void TestPreview::saveAndOpenAgain()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("month"));
    // sampleJob() builds the same job on every call, so one call supplies the job and another its
    // title.
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    answerFileDialog(file);
    QTest::mouseClick(button(&preview, "bSalvar"), Qt::LeftButton);
    // The dialog got "month" with no extension, and the save added ".rzr".
    QVERIFY(QFile::exists(file + QStringLiteral(".rzr")));

    QString caption;
    QByteArray reread;
    QString page;
    // The answers are queued in the order their windows appear: first the file dialog, then the
    // new preview it opens. That preview gives up its title, job and last-page label, then closes
    // with Escape so the click can return.
    answerFileDialog(file + QStringLiteral(".rzr"));
    ModalAnswer::onNext([&](QWidget *window) {
        auto *other = qobject_cast<TFVisualizaRelatorio *>(window);
        QVERIFY(other && other != &preview);
        caption = other->windowTitle();
        // Comparing through reportDocumentBytes checks every saved field at once, not only the
        // pages.
        reread = reportDocumentBytes(other->textJob());
        QTest::keyClick(other, Qt::Key_End);
        page = control<QLabel>(other, "LPagina")->text();
        QTest::keyClick(other, Qt::Key_Escape);
    });
    QTest::mouseClick(button(&preview, "bCarregar"), Qt::LeftButton);
    QCOMPARE(caption, sampleJob().title);
    QCOMPARE(reread, reportDocumentBytes(sampleJob()));
    QCOMPARE(page, QStringLiteral("Página 3 de 3"));
    QVERIFY(testServices.messages.isEmpty());
}

void TestPreview::openFileThatIsNotAReport_data()
{
    QTest::addColumn<QByteArray>("content");
    // There are four kinds of bad file: not JSON at all, JSON with another "formato", the right
    // format with the number 7 where a page text should be, and a line count of 1e300.
    QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n...");
    QTest::newRow("other JSON") << QByteArray(R"({"formato":"outro"})");
    QTest::newRow("a text of the wrong type") << QByteArray(
        R"({"formato":"Rodarezuror-relatorio","versao":1,"titulo":"T","linhas":66,"colunas":96,)"
        R"("fonte":"S12cpp","lpp":"Seis","acentuacao":"SemAcento","modelo":"Epson","remalina":true,)"
        R"("zebrada":false,"paginas":[[[1,1,7,false]]],"colunasDados":[],"dados":[]})");
    QTest::newRow("a page no printer has") << QByteArray(
        R"({"formato":"Rodarezuror-relatorio","versao":1,"titulo":"T","linhas":1e300,)"
        R"("colunas":96,"fonte":"S12cpp","lpp":"Seis","acentuacao":"SemAcento","modelo":"Epson",)"
        R"("remalina":true,"zebrada":false,"paginas":[],"colunasDados":[],"dados":[]})");
}

// A file that is not a saved report: a clear message, and no preview opens.
void TestPreview::openFileThatIsNotAReport()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.rzr")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    answerFileDialog(f.fileName());
    QTest::mouseClick(button(&preview, "bCarregar"), Qt::LeftButton);
    // Exactly one message is expected, of kind 16, starting with the fixed text and naming the
    // file. No answer is queued for a second preview.
    QCOMPARE(testServices.messages.size(), 1);
    QVERIFY2(testServices.messages.first().startsWith(
                 QStringLiteral("16:O arquivo não é um relatório salvo pelo Rodarezuror")),
             qPrintable(testServices.messages.first()));
    QVERIFY(testServices.messages.first().contains(QStringLiteral("x.rzr")));
}

void TestPreview::search_data()
{
    QTest::addColumn<QString>("text");
    // After Ctrl+F and the text: Enter, F3, F3, Shift+F3 (page shown, the label).
    QTest::addColumn<QStringList>("steps");
    // "jose" finds page 1 and page 3, two matches. Enter shows the first match and F3 the second.
    // The next F3 wraps to the first, and Shift+F3 wraps back to the last.
    QTest::newRow("accents and case, across pages")
        << "jose" << QStringList{"1 1 de 2", "3 2 de 2", "1 1 de 2", "3 2 de 2"};
    // "SÃO" matches the unaccented company line on all three pages, so F3 walks through pages 1, 2
    // and 3, and Shift+F3 returns to page 2.
    QTest::newRow("accent typed, none on the page")
        << "SÃO" << QStringList{"1 1 de 3", "2 2 de 3", "3 3 de 3", "2 2 de 3"};
    // Only page 2 holds these digits, so every step stays on its single match.
    QTest::newRow("a card number") << "0001238"
                                   << QStringList{"2 1 de 1", "2 1 de 1", "2 1 de 1", "2 1 de 1"};
    QTest::newRow("absent") << "PEREIRA"
                            << QStringList{"1 não encontrado", "1 não encontrado", "1 não encontrado",
                                           "1 não encontrado"};
}

// Ctrl+F opens the search; Enter and F3 go to the next match, Shift+F3 to the previous one, marked on its
// page; Esc closes the search, and a second Esc the preview.
void TestPreview::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    // The window is made active before Ctrl+F is sent. QTRY_VERIFY then polls until focus reaches
    // the search box, which can need events to be processed first.
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTest::keyClick(&preview, Qt::Key_F, Qt::ControlModifier);
    auto *searchEdit = control<QLineEdit>(&preview, "Ebusca");
    QTRY_VERIFY(searchEdit->hasFocus());
    QTest::keyClicks(searchEdit, text);
    QStringList seen;
    const auto record = [&] {
        // page() counts from 0, hence + 1 to match the page numbers in steps.
        seen << QStringLiteral("%1 %2")
                    .arg(preview.page() + 1)
                    .arg(control<QLabel>(&preview, "LBusca")->text());
    };
    QTest::keyClick(searchEdit, Qt::Key_Return);
    record();
    QTest::keyClick(searchEdit, Qt::Key_F3);
    record();
    QTest::keyClick(searchEdit, Qt::Key_F3);
    record();
    QTest::keyClick(searchEdit, Qt::Key_F3, Qt::ShiftModifier);
    record();
    QCOMPARE(seen, steps);
    QVERIFY(preview.isVisible());
    QTest::keyClick(searchEdit, Qt::Key_Escape);
    QVERIFY(!control<QWidget>(&preview, "PainelBusca")->isVisible());
    // Closing the search sets the match back to -1 and leaves the preview open. The second Escape
    // goes to whichever widget then has focus.
    QCOMPARE(preview.match(), -1);
    QVERIFY(preview.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
}

void TestPreview::printWithProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("copies");
    QTest::newRow("every page, two copies") << false << 2;
    QTest::newRow("cancelled") << true << 1;
}

// "Imprimindo Pagina: N" of M while pages go out; "Cancelar" sends nothing and says so.
void TestPreview::printWithProgress()
{
    QFETCH(bool, cancel);
    QFETCH(int, copies);
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    QString title;
    // The print setup dialog gets the copies and is accepted with Bok before any page is sent.
    ModalAnswer::onNext([&](QWidget *window) {
        title = window->windowTitle();
        control<QSpinBox>(window, "Ecopias")->setValue(copies);
        button(window, "Bok")->click();
    });
    QStringList labels;
    // The progress dialog is created inside the click and never handed out, so an application-wide
    // event filter catches its Show event. Returning false lets every event continue as usual.
    struct ProgressWatcher : QObject
    {
        std::function<void(QProgressDialog *)> shown;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (auto *p = qobject_cast<QProgressDialog *>(object); p && event->type() == QEvent::Show)
                shown(p);
            return false;
        }
    } watcher;
    watcher.shown = [&](QProgressDialog *progress) {
        // The label and maximum are read on the first Show; the maximum is the page count, 3.
        labels << progress->labelText() << QString::number(progress->maximum());
        if (cancel)
            progress->findChild<QPushButton *>()->click();
    };
    qApp->installEventFilter(&watcher);
    QTest::mouseClick(button(&preview, "bImprimir"), Qt::LeftButton);
    // The filter comes off straight after the click, because watcher only lives as long as this
    // slot.
    qApp->removeEventFilter(&watcher);
    QCOMPARE(title, QStringLiteral("Configuração de Impressão"));
    QCOMPARE(labels.value(1), QStringLiteral("3"));
    QVERIFY2(labels.value(0).startsWith(QStringLiteral("Imprimindo Pagina: ")), qPrintable(labels.join('|')));
    if (cancel) {
        QVERIFY(testServices.queues.sent.isEmpty());
        QCOMPARE(testServices.messages,
                 QStringList{QStringLiteral("64:Impressão cancelada; nada foi enviado à impressora.")});
        return;
    }
    QVERIFY(testServices.messages.isEmpty());
    // Both copies go out in one send. The stream is split in half, the halves must be equal, and
    // each half holds three form feeds, one per page.
    QCOMPARE(testServices.queues.sent.size(), 1);
    const QByteArray one = testServices.queues.sent.first().left(testServices.queues.sent.first().size() / 2);
    QCOMPARE(testServices.queues.sent.first(), one + one);
    QCOMPARE(int(one.count('\f')), 3);
    // The copies chosen stay in printSetup after printing, which is why init resets it.
    QCOMPARE(printSetup().copies, 2);
}

void TestPreview::email_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("mail program") << true;
    QTest::newRow("no mail program") << false;
}

// The report as a PDF handed to the mail program with the title as subject; without one, the message names
// the PDF written.
void TestPreview::email()
{
    QFETCH(bool, accepts);
    testServices.mail.accepts = accepts;
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    QTest::mouseClick(button(&preview, "bEmail"), Qt::LeftButton);
    // A single subject means exactly one compose call per click.
    QCOMPARE(testServices.mail.subjects, QStringList{sampleJob().title});
    // The preview owns the mail window.
    QCOMPARE(testServices.mail.owners, QList<quintptr>{quintptr(preview.winId())});
    const QString pdf = testServices.mail.attachments.value(0);
    QVERIFY2(pdf.endsWith(QStringLiteral(".pdf")), qPrintable(pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The attachment must exist and start with the PDF signature in both rows, since the failure
    // message names this file.
    QVERIFY(f.read(5) == "%PDF-");
    f.close();
    if (accepts) {
        QVERIFY(testServices.messages.isEmpty());
    } else {
        QCOMPARE(testServices.messages.size(), 1);
        QVERIFY2(testServices.messages.first().startsWith(
                     QStringLiteral("48:Não foi possível abrir o programa de e-mail: nenhum programa")) &&
                     testServices.messages.first().contains(pdf),
                 qPrintable(testServices.messages.first()));
    }
    // The PDF is removed here because nothing else in the slot deletes it.
    QFile::remove(pdf);
}

// "Planilha...": UTF-8 with a byte-order mark, ";" between fields, quotes where a field needs them.
void TestPreview::spreadsheet()
{
    QTemporaryDir dir;
    TFVisualizaRelatorio preview(sampleJob(), sampleJob().title);
    preview.show();
    answerFileDialog(dir.filePath(QStringLiteral("month")));
    QTest::mouseClick(button(&preview, "bCSV"), Qt::LeftButton);
    // The dialog was given "month", and the file is written as "month.csv".
    QFile f(dir.filePath(QStringLiteral("month.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The data field holds both ';' and '"', so it is quoted and each inner quote is doubled. 'É'
    // is written as the UTF-8 bytes C3 89, and lines end in CRLF.
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                     "DATA;PROFISSIONAL\r\n"
                                     "15/02/2020;\"JOS\xC3\x89; \"\"Z\xC3\x89\"\"\"\r\n"));
}

// Each paper the print setup offers, chosen by the keyboard, reaches the driver as its own page size.
void TestPreview::paperOfEachChoice()
{
    const QList<QPageSize::PageSizeId> expected{QPageSize::A4, QPageSize::Letter, QPageSize::Legal};
    // There is one queue with the Grafico model, and the paper list must hold exactly the three
    // expected sizes.
    TFConfiguracaoImpressao setup({QStringLiteral("HP_LaserJet")}, QString(), PrinterModel::Grafico);
    setup.show();
    auto *paper = control<QComboBox>(&setup, "Epapel");
    QCOMPARE(paper->count(), expected.size());
    paper->setFocus();
    // Home selects the first entry and each Down moves one further, so entry i is checked against
    // expected[i] through paperSize.
    QTest::keyClick(paper, Qt::Key_Home);
    for (int i = 0; i < expected.size(); ++i) {
        if (i > 0)
            QTest::keyClick(paper, Qt::Key_Down);
        QCOMPARE(paperSize(setup.choice().paper).id(), expected.at(i));
    }
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
