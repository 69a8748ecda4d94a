/*
 * Drives the authorizations report window through Qt Test against a database that initTestCase
 * seeds once, and checks what the run produces: captured jobs, the texts sent to the print panel,
 * modal messages, saved files and the bytes given to a print queue. init resets the environment
 * and pins today's date and the login state before every case, and cleanup unpins the print queues
 * that a case put on its own stack. Most cases build a ReportWindow, set the period, press the run
 * button and inspect the result. Interruptions are timed by hooking the first non-empty status bar
 * message and deferring the action through a zero timer, so it runs inside the events the report
 * lets through. The later cases open the windows from the main window's MDI area, so they also
 * cover closing through the frame and quitting the program.
 */
#include "client/registries/UCadProcedimentos.h"
#include "client/registries/UCadProfissionais.h"
#include "client/reports/ConfiguracaoImpressao.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/ReportDocument.h"
#include "client/reports/ReportOutput.h"
#include "client/reports/VisualizaRelatorio.h"
#include "client/reports/uRelAutorizacoes.h"
#include "client/shell/UMenu.h"
#include "common/platform/PrintQueues.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolButton>

// The authorizations report against the stand-in server: what it lists, the names, abort and close while it
// runs, the settings failing, and where the job goes (preview, PDF, a printer, no printer).
class TestRelAutorizacoes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsThePeriod();
    void startAfterEnd();
    void userNames();
    void namesByCard();
    void abortRun_data();
    void abortRun();
    void previewOnScreen();
    void twoPagePdf();
    void saveFromPreview_data();
    void saveFromPreview();
    void invalidDate();
    void invalidSettings();
    void closeWhileRunning();
    void noPrinter();
    void dotMatrixPrinter();
    void quitWhileRunning();
    void closedRunDoesNotAbortTheNext();
    void childWindowsClose_data();
    void childWindowsClose();

private:
    // Started once in initTestCase and reset in init, so each case starts from the same client
    // state over the rows seeded once.
    ClientEnvironment m_env;
    // Every text the client writes to the print panel during a case, in order, including the empty
    // ones that clear it; emptied in init.
    QStringList m_panel;
};

namespace {

// A print-queue list set by the case; raw sends are recorded, not delivered.
struct Queues : platform::PrintQueues
{
    // Empty by default, which is how noPrinter gets a machine with no printer.
    QStringList queueNames;
    QList<QByteArray> sent;
    QStringList usedQueues;
    QStringList names() override { return queueNames; }
    // QStringList::value gives an empty string when the list is empty, so no queues also means no
    // default queue.
    QString defaultName() override { return queueNames.value(0); }
    // Keeps the queue name and the bytes in two lists that grow together, leaves the error text
    // untouched and always reports success.
    bool sendRaw(const QString &queue, const QString &, const QByteArray &data, QString &) override
    {
        usedQueues.append(queue);
        sent.append(data);
        return true;
    }
};

// The report window, shown and active, over the report job of the case.
struct ReportWindow
{
    ReportFixture r;
    TFrelAutorizacoes w;
    // keep is handed to ReportFixture as is; the cases that go through the real preview or a print
    // queue pass false. The window is shown and made active so the focus checks in listsThePeriod
    // hold.
    explicit ReportWindow(bool keep = true) : r(keep) { showActive(&w); }
    void setPeriod(const QString &start, const QString &end)
    {
        control<QLineEdit>(&w, "EdataI")->setText(start);
        control<QLineEdit>(&w, "EdataF")->setText(end);
    }
    void run() { QTest::mouseClick(control<QPushButton>(&w, "Bok"), Qt::LeftButton); }
    // The idle state: run, settings and close enabled, abort disabled. Every case that lets a run
    // end expects to return to this state.
    bool ready()
    {
        return control<QPushButton>(&w, "Bok")->isEnabled() &&
               control<QPushButton>(&w, "Bconfig")->isEnabled() &&
               control<QPushButton>(&w, "Bfechar")->isEnabled() &&
               !control<QPushButton>(&w, "Baborta")->isEnabled();
    }
    // Runs action once, in the events let through after the first row.
    void afterFirstRow(std::function<void()> action)
    {
        // Shared so the copy of the flag inside the lambda and any later copy agree; the
        // connection stays alive, and the flag makes the action fire once only.
        auto done = std::make_shared<bool>(false);
        QObject::connect(control<QStatusBar>(&w, "SB"), &QStatusBar::messageChanged, &w,
                         [done, action](const QString &text) {
                             // Empty messages are skipped because the status bar is also cleared
                             // when no row is being printed; the first non-empty text marks the
                             // first row.
                             if (*done || text.isEmpty())
                                 return;
                             *done = true;
                             // The zero timer takes the action out of the signal emission and into
                             // the next pass of the event loop, which the running report lets
                             // through, so the action sees the window mid-run.
                             QTimer::singleShot(0, action);
                         });
    }
};

// Shared column list for every insert here; each values tuple must give these thirteen fields in
// this order.
const QString kInsertColumns = QStringLiteral(
    "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, "
    "CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) ");

QString jobText(const TextJob &t)
{
    return t.asText();
}

} // namespace

void TestRelAutorizacoes::initTestCase()
{
    // Nothing below can run without the server and database, so a failed start ends the case.
    QVERIFY(m_env.start());
    // 10/01/2020: the report's cases; holder 91/000123 via 1 (MARIA), her dependent 2 (LUCIA), a professional
    // the supplier does not have, and rows that must never list.
    ClientEnvironment::command(
        kInsertColumns +
        QStringLiteral(
            "values (90001, '12', '01/10/2020', '14:30', '91', '18', '000123', '10101012', 0, 1, '1', 7, "
            "''), "
            "(90002, '12', '01/10/2020', '08:15', '91', '18', '000123', '00000001', 2, 2, '1', 7, ''), "
            "(90003, '12', '01/10/2020', '09:00', '91', '18', '000123', '00000001', 0, 1, '0', 7, ''), "
            "(90004, '12', '01/10/2020', '09:10', '91', '18', '000123', '00000001', 0, 1, 'C', 7, ''), "
            "(90005, '15', '01/10/2020', '09:20', '91', '18', '000123', '40301630', 0, 0, '1', 7, ''), "
            "(90006, '12', '01/10/2020', '11:45', '91', '18', '000123', '00000002', 1, 99, '1', 7, ''), "
            "(90007, '12', '01/09/2020', '10:00', '91', '18', '000123', '00000001', 0, 1, '1', 7, ''), "
            "(90008, '12', '01/11/2020', '10:00', '91', '18', '000123', '00000001', 0, 1, '1', 7, '')"));
    // 15/02/2020: 70 authorizations, two pages.
    ClientEnvironment::command(
        kInsertColumns +
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 70) "
                       "select 91000 + i, '12', '02/15/2020', printf('%02d:%02d', 8 + i / 60, i % 60), '91', "
                       "'18', '000123', "
                       "'00000001', i % 3, 1 + i % 3, '1', 7, '' from n"));
    // Replaces the client's panel writer with a collector for the whole test case;
    // quitWhileRunning swaps it out for its own run and puts it back.
    m_env.clientServices.printPanel = [this](const QString &text) { m_panel.append(text); };
}

void TestRelAutorizacoes::init()
{
    m_env.reset();
    // Pinned so the start field's default is known; listsThePeriod compares it before typing.
    m_env.clientServices.pinnedToday = QDate(2026, 12, 17);
    // Store code 12 matches the LOJA of the listed rows; the fixture row of store 15 never appears
    // in the expected counts.
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    // The card prefix is part of the card number the PDF check in twoPagePdf matches.
    loginState().PrefixoCartao = QStringLiteral("636019");
    m_panel.clear();
}

void TestRelAutorizacoes::cleanup()
{
    // The Queues objects live on the stack of noPrinter and dotMatrixPrinter, so the pointer is
    // cleared before they go out of scope.
    m_env.clientServices.pinnedQueues = nullptr;
}

void TestRelAutorizacoes::listsThePeriod()
{
    ReportWindow j;
    // With the preview setting on, the run button reads as a preview; noPrinter shows it changing
    // to a print label once preview is off.
    QCOMPARE(control<QPushButton>(&j.w, "Bok")->text(), QStringLiteral("Visualizar..."));
    QCOMPARE(control<QLineEdit>(&j.w, "EdataI")->text(), QStringLiteral("17/12/2026"));
    QVERIFY(control<QLineEdit>(&j.w, "EdataI")->hasFocus());
    QVERIFY(j.ready());
    // By keyboard: the start date, Enter, the end date, Enter, the check box, Enter, and Enter on the button.
    control<QLineEdit>(&j.w, "EdataI")->selectAll();
    QTest::keyClicks(control<QLineEdit>(&j.w, "EdataI"), QStringLiteral("10012020"));
    // Return moves focus forward: start field, end field, check box, run button, as the focus
    // checks after each key assert.
    QTest::keyClick(control<QLineEdit>(&j.w, "EdataI"), Qt::Key_Return);
    QVERIFY(control<QLineEdit>(&j.w, "EdataF")->hasFocus());
    control<QLineEdit>(&j.w, "EdataF")->selectAll();
    QTest::keyClicks(control<QLineEdit>(&j.w, "EdataF"), QStringLiteral("10012020"));
    QTest::keyClick(control<QLineEdit>(&j.w, "EdataF"), Qt::Key_Return);
    QVERIFY(control<QCheckBox>(&j.w, "CheckBox1")->hasFocus());
    QTest::keyClick(control<QCheckBox>(&j.w, "CheckBox1"), Qt::Key_Return);
    QVERIFY(control<QPushButton>(&j.w, "Bok")->hasFocus());
    QTest::keyClick(control<QPushButton>(&j.w, "Bok"), Qt::Key_Return);
    // One job, and one preview recorded for it, because the period fits on one page.
    QCOMPARE(j.r.jobs.size(), 1);
    QVERIFY(j.r.previews.first());
    QCOMPARE(j.r.jobs.first().title, TFrelAutorizacoes::kTitle);
    QVERIFY(matchesGolden(QStringLiteral("report-period"), jobText(j.r.jobs.first())));
    QVERIFY(j.ready());
    // Emptied when the window is ready and when a page ends; the page number while it is printed.
    QCOMPARE(m_panel, (QStringList{QString(), QString(), QStringLiteral("Imprimindo Pagina: 1"), QString(),
                                   QString()}));
    QVERIFY(control<QStatusBar>(&j.w, "SB")->currentMessage().isEmpty());
}

void TestRelAutorizacoes::startAfterEnd()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("11/01/2020"), QStringLiteral("09/01/2020"));
    j.run();
    QCOMPARE(j.r.jobs.size(), 1);
    // The page is read as a text grid of 66 lines by 96 columns, the same sheet size
    // previewOnScreen measures.
    const QList<GridLine> g = j.r.jobs.first().pages.first().grid(66, 96);
    // With no rows, the line where the first row would print stays blank and the total follows it,
    // reading zero.
    QCOMPARE(g.at(6).text.trimmed(), QString());
    QCOMPARE(g.at(7).text.trimmed(), QStringLiteral("TOTAL DE AUTORIZACOES: 0"));
    // The header prints the period as typed, even reversed; the first 36 characters include the
    // padding after it.
    QCOMPARE(g.at(2).text.left(36), QStringLiteral("Periodo: 11/01/2020 a 09/01/2020    "));
}

// The names of the whole period come in one query.
void TestRelAutorizacoes::userNames()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("09/01/2020"), QStringLiteral("11/01/2020"));
    // The check box adds the user's name under each row, which is what the name query is for.
    control<QCheckBox>(&j.w, "CheckBox1")->setChecked(true);
    j.run();
    QCOMPARE(j.r.jobs.size(), 1);
    QVERIFY(matchesGolden(QStringLiteral("report-names"), jobText(j.r.jobs.first())));
    // One name query for all five rows, not one per row.
    QCOMPARE(j.w.nameQueries(), 1);
    // The rows behind the pages, whole (the professional's name is not cut), the user's name last.
    const QByteArray bytes = reportCsvBytes(j.r.jobs.first());
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Split on CRLF; the final CRLF leaves an empty last item, hence 1 header + 5 rows + 1.
    const QStringList csv = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    QCOMPARE(csv.first(), QStringLiteral("DATA;HORA;CARTAO;Nº AUTO.;PROCEDIMENTO;PROFISSIONAL;USUARIO"));
    // The three-day period takes five rows of store 12 with status '1'; the rows with status '0'
    // or 'C' and the one of store 15 on the middle day stay out.
    QCOMPARE(csv.size(), 1 + 5 + 1);
    // Rows are ordered by date and then time: the row of the first day is at(1), then 08:15 with
    // dependent 2 printed as suffix -2 on the card, then 11:45 with suffix -1.
    QCOMPARE(csv.at(2),
             QStringLiteral("10/01/2020;08:15;91/000123-2;90002;00000001;BEATRIZ COSTA;LUCIA DA SILVA"));
    // Professional 99 has no registered name, so its field is empty while the user's name still
    // fills the last column.
    QCOMPARE(csv.at(3), QStringLiteral("10/01/2020;11:45;91/000123-1;90006;00000002;;JOAO DA SILVA"));
}

// Each line gets its own card's name: a holder's follows the card's issue, a dependent's its number; a card
// without a registered user prints an empty name.
void TestRelAutorizacoes::namesByCard()
{
    // Rows for this case only, on a day of their own: the same card with another issue, a second
    // card, a dependent number with no user, and a row of franchise 92 on the next day, outside
    // the period.
    ClientEnvironment::command(
        kInsertColumns +
        QStringLiteral(
            "values (92001, '12', '01/20/2020', '08:00', '91', '18', '000123', '00000001', 0, 1, '1', 7, "
            "''), "
            "(92002, '12', '01/20/2020', '08:01', '91', '28', '000123', '00000001', 0, 1, '1', 7, ''), "
            "(92003, '12', '01/20/2020', '08:02', '91', '18', '000456', '00000001', 1, 1, '1', 7, ''), "
            "(92004, '12', '01/20/2020', '08:03', '91', '18', '000123', '00000001', 9, 1, '1', 7, ''), "
            "(92005, '12', '01/20/2020', '08:04', '91', '18', '000456', '00000001', 0, 1, '1', 7, ''), "
            "(92006, '12', '01/20/2020', '08:05', '91', '18', '000123', '00000001', 1, 1, '1', 7, ''), "
            "(92007, '12', '01/21/2020', '08:00', '92', '28', '000789', '00000001', 0, 1, '1', 7, '')"));
    ReportWindow j;
    j.setPeriod(QStringLiteral("20/01/2020"), QStringLiteral("20/01/2020"));
    control<QCheckBox>(&j.w, "CheckBox1")->setChecked(true);
    j.run();
    QCOMPARE(j.r.jobs.size(), 1);
    QStringList names;
    const QStringList lines = j.r.jobs.first().asText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The name line starts with twelve spaces and the label, 20 characters; mid(21) also skips
        // the one separator after it.
        if (line.startsWith(QStringLiteral("            USUARIO:")))
            names.append(line.mid(21).trimmed());
    }
    // Expected per row in time order: the holder of the first issue, empty for the other issue,
    // the dependent 1 of the second card, empty for dependent 9, the holder of the second card,
    // then dependent 1 of the first card.
    QCOMPARE(names,
             (QStringList{QStringLiteral("MARIA DA SILVA"), QString(), QStringLiteral("PEDRO PEREIRA"),
                          QString(), QStringLiteral("JOSE PEREIRA"), QStringLiteral("JOAO DA SILVA")}));
    QCOMPARE(j.w.nameQueries(), 1);
}

// Answering "no" to the confirmation lets all 70 rows of the seeded day print; "yes" stops right
// after the first.
void TestRelAutorizacoes::abortRun_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("total");
    QTest::newRow("no") << "Bnao" << 70;
    QTest::newRow("yes") << "Bsim" << 1;
}

void TestRelAutorizacoes::abortRun()
{
    QFETCH(QString, answer);
    QFETCH(int, total);
    ReportWindow j;
    j.setPeriod(QStringLiteral("15/02/2020"), QStringLiteral("15/02/2020"));
    bool abortEnabled = false;
    bool closeEnabled = true;
    QString question;
    // Checked mid-run: abort enabled while both the close button and the close action are
    // disabled.
    j.afterFirstRow([&] {
        abortEnabled = control<QPushButton>(&j.w, "Baborta")->isEnabled();
        closeEnabled = control<QPushButton>(&j.w, "Bfechar")->isEnabled() ||
                       control<QAction>(&j.w, "Acfechar")->isEnabled();
        // Registered before the click because the confirmation is modal and the click does not
        // return until it is answered.
        ModalAnswer::onNext([&](QWidget *window) {
            question = ModalAnswer::textOf(window);
            window->findChild<QPushButton *>(answer)->click();
        });
        QTest::mouseClick(control<QPushButton>(&j.w, "Baborta"), Qt::LeftButton);
    });
    j.run();
    QVERIFY(abortEnabled);
    QVERIFY(!closeEnabled);
    QCOMPARE(question, QStringLiteral("Confirma Abortar impressão?"));
    QCOMPARE(j.r.jobs.size(), 1);
    const QString text = j.r.jobs.first().asText();
    QVERIFY2(text.contains(QStringLiteral("TOTAL DE AUTORIZACOES: %1\n").arg(total)), qPrintable(text));
    // Counts lines that start with the row date and two spaces, one per printed row, so it must
    // equal the total printed.
    QCOMPARE(int(text.count(QStringLiteral("\n15/02/2020  "))), total);
    QVERIFY(j.ready());
}

// The real preview: caption, pages, keys; the window is ready again when it closes.
void TestRelAutorizacoes::previewOnScreen()
{
    // Not kept, so the run opens the real preview window, which ModalAnswer answers below.
    ReportWindow j(false);
    j.setPeriod(QStringLiteral("15/02/2020"), QStringLiteral("15/02/2020"));
    QString caption;
    QStringList pages;
    bool nextAtEnd = true;
    QSize sheet;
    // Runs inside the modal preview: PageDown past the last page stays on page 2 and leaves the
    // next-page button disabled, Home returns to page 1, and Escape closes the preview so the run
    // can return.
    ModalAnswer::onNext([&](QWidget *window) {
        auto *preview = qobject_cast<TFVisualizaRelatorio *>(window);
        QVERIFY(preview);
        caption = preview->windowTitle();
        pages.append(control<QLabel>(preview, "LPagina")->text());
        QTest::keyClick(preview, Qt::Key_PageDown);
        pages.append(control<QLabel>(preview, "LPagina")->text());
        QTest::keyClick(preview, Qt::Key_PageDown);
        pages.append(control<QLabel>(preview, "LPagina")->text());
        nextAtEnd = control<QToolButton>(preview, "bProxima")->isEnabled();
        sheet = preview->findChild<QWidget *>(QStringLiteral("Folha"))->size();
        QTest::keyClick(preview, Qt::Key_Home);
        pages.append(control<QLabel>(preview, "LPagina")->text());
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    j.run();
    QCOMPARE(caption, TFrelAutorizacoes::kTitle);
    QCOMPARE(pages, (QStringList{QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2"),
                                 QStringLiteral("Página 2 de 2"), QStringLiteral("Página 1 de 2")}));
    QVERIFY(!nextAtEnd);
    // 96 columns at 12 per inch and 66 lines at 6 per inch: 8 x 11 inches, plus the side strips.
    QVERIFY2(sheet.width() > 8 * 96 && sheet.height() > 11 * 96,
             qPrintable(QStringLiteral("%1x%2").arg(sheet.width()).arg(sheet.height())));
    QVERIFY(j.ready());
    // The panel showed the second page while it printed and was emptied last, once the preview
    // closed.
    QVERIFY(m_panel.contains(QStringLiteral("Imprimindo Pagina: 2")));
    QCOMPARE(m_panel.last(), QString());
}

void TestRelAutorizacoes::twoPagePdf()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("15/02/2020"), QStringLiteral("15/02/2020"));
    j.run();
    QCOMPARE(j.r.jobs.size(), 1);
    // The 70 rows of the seeded day take two pages.
    QCOMPARE(j.r.jobs.first().pages.size(), 2);
    const QString pdf = j.r.dir.filePath(QStringLiteral("relatorio.pdf"));
    QVERIFY(saveJob(j.r.jobs.first(), pdf));
    // Skipped only after the PDF was written, so saving is still checked where the tool is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("no pdftotext (poppler-utils) to read the PDF back");
    QProcess p;
    // -layout keeps the columns apart so the row regex can match them; "-" sends the text to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so two pages give two feeds and a split into
    // three parts, the last one empty.
    QCOMPARE(int(text.count(QLatin1Char('\f'))), 2);
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY2(pages.at(0).contains(TFrelAutorizacoes::kTitle), qPrintable(text.left(400)));
    QVERIFY(pages.at(0).contains(QStringLiteral("Pag.: 001")));
    QVERIFY(pages.at(1).contains(QStringLiteral("Pag.: 002")));
    QVERIFY(pages.at(1).contains(QStringLiteral("TOTAL DE AUTORIZACOES: 70")));
    // Row i = 3 of the generated day: the time is 8 + 3 / 60 = 8 hours and 3 % 60 = 3 minutes,
    // 08:03, and the authorization is 91000 + 3 = 91003.
    QVERIFY(pages.at(0).contains(
        QRegularExpression(QStringLiteral("15/02/2020 +08:03 +6360199110001238 +91003"))));
}

void TestRelAutorizacoes::saveFromPreview_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    // The leading bytes each kind of file must begin with, checked after saving.
    QTest::newRow("pdf") << "relatorio.pdf" << QByteArray("%PDF-");
    QTest::newRow("text mode") << "relatorio.prn" << QByteArray("\x1B@");
}

// "Salvar..." of the preview: the file dialog answered with a name; its ending chooses PDF or the text mode.
void TestRelAutorizacoes::saveFromPreview()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    ReportWindow j(false);
    j.setPeriod(QStringLiteral("10/01/2020"), QStringLiteral("10/01/2020"));
    const QString path = j.r.dir.filePath(file);
    // The inner answer is registered before pressing save because the file dialog is modal inside
    // the already modal preview.
    ModalAnswer::onNext([&](QWidget *preview) {
        ModalAnswer::onNext([&](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("bSalvar")), Qt::LeftButton);
        // Escape closes the preview once the file is written, which lets the run end.
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    j.run();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(start));
    QVERIFY(j.ready());
}

void TestRelAutorizacoes::invalidDate()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("32/01/2020"), QStringLiteral("10/01/2020"));
    // Answered with its button: the report window is ready here, and its Esc action must not take a key meant
    // for the message.
    ModalWatcher messages(
        [](QWidget *window) { window->findChild<QPushButton *>(QStringLiteral("Bsim"))->click(); });
    j.run();
    // Exactly one message naming the bad start date, and no job was made.
    QCOMPARE(messages.texts, QStringList{QStringLiteral("'32/01/2020' não é uma data válida.")});
    QVERIFY(j.r.jobs.isEmpty());
    QVERIFY(j.ready());
}

// A number field of the settings that is not a number, typed and left with "&Cancelar": the next run names
// it, the window is ready again.
void TestRelAutorizacoes::invalidSettings()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("10/01/2020"), QStringLiteral("10/01/2020"));
    // Types a non-number into the columns field and cancels; the typed value still reaches the
    // next run, which is what the message after it shows.
    ModalAnswer::onNext([](QWidget *window) {
        control<QLineEdit>(window, "Ecolunas")->selectAll();
        QTest::keyClicks(control<QLineEdit>(window, "Ecolunas"), QStringLiteral("noventa"));
        QTest::mouseClick(control<QPushButton>(window, "Bcancelar"), Qt::LeftButton);
    });
    QTest::mouseClick(control<QPushButton>(&j.w, "Bconfig"), Qt::LeftButton);
    ModalWatcher messages;
    j.run();
    QCOMPARE(messages.texts,
             QStringList{QStringLiteral("Quantidade Colunas: \"noventa\" não é um número inteiro válido.")});
    QVERIFY(j.r.jobs.isEmpty());
    // The run stops at the settings, before the job's output is opened.
    QVERIFY(!j.r.job.RDP().isOpen());
    QVERIFY(j.ready());
}

// Closing while the report runs stops it at the next row; the job is dropped and the window closes.
void TestRelAutorizacoes::closeWhileRunning()
{
    ReportWindow j;
    j.setPeriod(QStringLiteral("15/02/2020"), QStringLiteral("15/02/2020"));
    bool visibleRightAfter = false;
    j.afterFirstRow([&] {
        j.w.close();
        // Still visible right after close because the run only stops at its next row.
        visibleRightAfter = j.w.isVisible();
    });
    j.run();
    QVERIFY(visibleRightAfter);
    QVERIFY(j.r.jobs.isEmpty());
    QVERIFY(!j.r.job.RDP().isOpen());
    // The window goes once the run has unwound.
    QTRY_VERIFY(!j.w.isVisible());
    // The job's abort state is not left set once the run is dropped.
    QVERIFY(!j.r.job.AbortaImpressao());
}

void TestRelAutorizacoes::noPrinter()
{
    Queues queues;
    // No queue names, so the print path finds no printer.
    m_env.clientServices.pinnedQueues = &queues;
    ReportWindow j(false);
    // An ini written by hand that turns the preview off for this report.
    j.r.writeIni("[REL_AUTORIZACOES]\r\nPREVIEW=N\xE3o\r\n");
    control<QPushButton>(&j.w, "Bconfig")->setEnabled(true);
    // The settings dialog is accepted as is so the window rereads the settings, and the run button
    // changes to its print label.
    ModalAnswer::onNext(
        [](QWidget *window) { window->findChild<QPushButton *>(QStringLiteral("Bok"))->click(); });
    QTest::mouseClick(control<QPushButton>(&j.w, "Bconfig"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(&j.w, "Bok")->text(), QStringLiteral("Imprimir..."));
    j.setPeriod(QStringLiteral("10/01/2020"), QStringLiteral("10/01/2020"));
    ModalWatcher messages;
    j.run();
    // With preview off and no queue, the run stops with this one message and the window is ready
    // again.
    QCOMPARE(messages.texts,
             QStringList{QStringLiteral("Nenhuma impressora está instalada. O relatório pode ser "
                                        "visualizado na tela ou salvo em PDF.")});
    QVERIFY(j.ready());
}

// A dot-matrix queue: the mapping list picks the text mode; the job goes as Epson codes.
void TestRelAutorizacoes::dotMatrixPrinter()
{
    Queues queues;
    queues.queueNames = {QStringLiteral("HP_LaserJet"), QStringLiteral("EPSON_LX-300")};
    m_env.clientServices.pinnedQueues = &queues;
    ReportWindow j(false);
    // Preview off, so the run shows the print settings dialog, which the answer below fills in.
    j.r.change([](ReportValues &v) { v.preview = QStringLiteral("Não"); });
    j.setPeriod(QStringLiteral("10/01/2020"), QStringLiteral("10/01/2020"));
    QString mode;
    // Picking the dot-matrix queue in the settings changes the mode label, read before accepting.
    ModalAnswer::onNext([&](QWidget *window) {
        auto *setup = qobject_cast<TFConfiguracaoImpressao *>(window);
        QVERIFY(setup);
        control<QComboBox>(setup, "Eimpressora")->setCurrentText(QStringLiteral("EPSON_LX-300"));
        mode = control<QLabel>(setup, "Lmodo")->text();
        control<QPushButton>(setup, "Bok")->click();
    });
    j.run();
    QCOMPARE(mode, QStringLiteral("Texto, códigos Epson"));
    // Only the chosen queue received data, once.
    QCOMPARE(queues.usedQueues, QStringList{QStringLiteral("EPSON_LX-300")});
    const QByteArray bytes = queues.sent.value(0);
    // The length is given because the sequence holds a zero byte, which would end a plain C string
    // early.
    QVERIFY(bytes.startsWith(QByteArray("\x1B@\x1BM\x12\x1BW\x00\x1B"
                                        "2\x1B"
                                        "C\x42",
                                        13)));
    QVERIFY(bytes.contains("\x1B"
                           "ERelatorio de Autorizacoes Quelmora\x1B"
                           "F"));
    // Three rows on the single day, as in userNames' fixture; lines end with CRLF and the job ends
    // with a form feed.
    QVERIFY(bytes.contains("\r\n\r\nTOTAL DE AUTORIZACOES: 3\r\n"));
    QVERIFY(bytes.endsWith("=====\r\n\f"));
    QVERIFY(j.ready());
}

// The main window's button opens one report window; ending the program while it runs stops the report at the
// next row, drops its job and closes the window.
void TestRelAutorizacoes::quitWhileRunning()
{
    // Closing the main window below must not end the application before the checks and the
    // remaining cases.
    QApplication::setQuitOnLastWindowClosed(false);
    // The client's own panel writer and window openers, over this main window.
    const auto panel = std::exchange(m_env.clientServices.printPanel, {});
    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow);
    TFMenu &menu = mainWindow.window;
    QVERIFY(mainWindow.showActive());
    ReportFixture r;
    QTest::mouseClick(control<QToolButton>(&menu, "bRelatorio"), Qt::LeftButton);
    // A second click while the window is open must not open another.
    QTest::mouseClick(control<QToolButton>(&menu, "bRelatorio"), Qt::LeftButton);
    QCOMPARE(control<QMdiArea>(&menu, "Image1")->subWindowList().size(), 1);
    auto *w = qobject_cast<TFrelAutorizacoes *>(
        control<QMdiArea>(&menu, "Image1")->subWindowList().first()->widget());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Relatorio de Autorizações por Período"));
    QPointer<TFrelAutorizacoes> window(w);
    control<QLineEdit>(w, "EdataI")->setText(QStringLiteral("15/02/2020"));
    control<QLineEdit>(w, "EdataF")->setText(QStringLiteral("15/02/2020"));
    QString panelWhileRunning;
    auto done = std::make_shared<bool>(false);
    // The same first-row hook as ReportWindow::afterFirstRow, here closing the whole main window
    // mid-run.
    connect(control<QStatusBar>(w, "SB"), &QStatusBar::messageChanged, w, [&, done](const QString &text) {
        if (*done || text.isEmpty())
            return;
        *done = true;
        QTimer::singleShot(0, [&] {
            // Panel 3 of the main window shows the page being printed at that moment.
            panelWhileRunning = menu.panelText(3);
            menu.close();
        });
    });
    QTest::mouseClick(control<QPushButton>(w, "Bok"), Qt::LeftButton);
    QCOMPARE(panelWhileRunning, QStringLiteral("Imprimindo Pagina: 1"));
    QVERIFY(r.jobs.isEmpty());
    QVERIFY(!r.job.RDP().isOpen());
    // The report window is deleted, not just hidden, once the run stops.
    QTRY_VERIFY(window.isNull());
    QVERIFY(!menu.isVisible());
    QCOMPARE(menu.panelText(3), QString());
    // The global main-window pointer is cleared by hand before the fixture goes, so later cases do
    // not see this closed window.
    FMenu = nullptr;
    m_env.clientServices.printPanel = panel;
    QApplication::setQuitOnLastWindowClosed(true);
}

// The report job outlives its windows: a window closed by its frame while its report runs stops that run at
// the next row; the next window the main window opens runs its report to the end.
void TestRelAutorizacoes::closedRunDoesNotAbortTheNext()
{
    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow);
    TFMenu &menu = mainWindow.window;
    QVERIFY(mainWindow.showActive());
    ReportFixture r;
    auto *area = control<QMdiArea>(&menu, "Image1");
    // Clicks the opener, takes the first sub-window and sets the seeded day's period; gives null
    // when that sub-window is not a report window.
    const auto openReport = [&]() -> TFrelAutorizacoes * {
        QTest::mouseClick(control<QToolButton>(&menu, "bRelatorio"), Qt::LeftButton);
        auto *w = qobject_cast<TFrelAutorizacoes *>(area->subWindowList().value(0)->widget());
        if (w) {
            control<QLineEdit>(w, "EdataI")->setText(QStringLiteral("15/02/2020"));
            control<QLineEdit>(w, "EdataF")->setText(QStringLiteral("15/02/2020"));
        }
        return w;
    };
    TFrelAutorizacoes *first = openReport();
    QVERIFY(first);
    QPointer<TFrelAutorizacoes> firstAlive(first);
    auto done = std::make_shared<bool>(false);
    connect(control<QStatusBar>(first, "SB"), &QStatusBar::messageChanged, first,
            [&, done](const QString &text) {
                if (*done || text.isEmpty())
                    return;
                *done = true;
                // Closed through its sub-window frame, not through the report window's own button.
                QTimer::singleShot(0, [&] { area->subWindowList().value(0)->close(); });
            });
    QTest::mouseClick(control<QPushButton>(first, "Bok"), Qt::LeftButton);
    QTRY_VERIFY(firstAlive.isNull());
    QVERIFY(r.jobs.isEmpty());
    TFrelAutorizacoes *second = openReport();
    QVERIFY(second);
    QTest::mouseClick(control<QPushButton>(second, "Bok"), Qt::LeftButton);
    // The second window's run is not cut short by the first one's stop: one job with all 70 rows.
    QCOMPARE(r.jobs.size(), 1);
    const QString text = r.jobs.first().asText();
    QVERIFY2(text.contains(QStringLiteral("TOTAL DE AUTORIZACOES: 70\n")), qPrintable(text.right(400)));
    QCOMPARE(int(text.count(QStringLiteral("\n15/02/2020  "))), 70);
    QTest::mouseClick(control<QPushButton>(second, "Bfechar"), Qt::LeftButton);
    QTRY_COMPARE(area->subWindowList().size(), 0);
}

void TestRelAutorizacoes::childWindowsClose_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mode");
    // Three openers by three ways of closing, minus the two button cases the non-report windows
    // skip: seven rows.
    for (const char *button : {"bProfissionais", "bSubCP", "bRelatorio"}) {
        for (const char *mode : {"Bfechar", "Esc", "frame"}) {
            if (QLatin1String(mode) == QLatin1String("Bfechar") &&
                QLatin1String(button) != QLatin1String("bRelatorio"))
                continue;
            QTest::addRow("%s %s", button, mode) << button << mode;
        }
    }
}

// Each child window of the main window closes with its frame, by its button, Esc or the frame's close box,
// and its button opens one fresh window again, five times over.
void TestRelAutorizacoes::childWindowsClose()
{
    QFETCH(QString, button);
    QFETCH(QString, mode);
    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow);
    TFMenu &menu = mainWindow.window;
    QVERIFY(mainWindow.showActive());
    ReportFixture r;
    auto *area = control<QMdiArea>(&menu, "Image1");
    auto *opener = control<QToolButton>(&menu, button.toLatin1().constData());
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTest::mouseClick(opener, Qt::LeftButton);
        // Two clicks must still leave one sub-window.
        QTest::mouseClick(opener, Qt::LeftButton);
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow *child = area->subWindowList().first();
        QPointer<QWidget> window = child->widget();
        QVERIFY(window);
        QTRY_VERIFY(child->isVisible());
        if (mode == QLatin1String("Bfechar")) {
            QTest::mouseClick(control<QPushButton>(window, "Bfechar"), Qt::LeftButton);
        } else if (mode == QLatin1String("Esc")) {
            area->setActiveSubWindow(child);
            // Focus goes to the window's last focused child, or to the window itself if it has
            // none, so Escape reaches that window.
            QWidget *focus = window->focusWidget() ? window->focusWidget() : window.data();
            focus->setFocus();
            // Waits until focus is inside the window, since activating a sub-window can move focus
            // later.
            QTRY_VERIFY(window->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // Builds the title bar's style option so the style can report where its close box is.
            QStyleOptionTitleBar option;
            option.initFrom(child);
            option.titleBarFlags = child->windowFlags();
            option.subControls = QStyle::SC_All;
            option.rect = QRect(0, 0, child->width(),
                                child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
            const QRect closeBox = child->style()->subControlRect(QStyle::CC_TitleBar, &option,
                                                                  QStyle::SC_TitleBarCloseButton, child);
            // Fails the case if the style gives the title bar no close box.
            QVERIFY(closeBox.isValid());
            // The frame presses the control the pointer is over.
            QMouseEvent hover(QEvent::MouseMove, closeBox.center(), child->mapToGlobal(closeBox.center()),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(child, &hover);
            QTest::mouseClick(child, Qt::LeftButton, {}, closeBox.center());
        }
        // Each attempt waits for the widget to be deleted and the area to be empty before opening
        // the next one.
        QTRY_VERIFY(window.isNull());
        QTRY_COMPARE(area->subWindowList().size(), 0);
    }
}

// One application object for all cases, which the modal answers and the MDI windows need.
QTEST_MAIN(TestRelAutorizacoes)
#include "tst_relautorizacoes.moc"
