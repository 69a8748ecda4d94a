/*
 * Drives the preview window TFVisualizaRelatorio through clicks and keys. It covers saving and
 * reopening a report file, refusing files that are not reports, searching, printing with a
 * progress dialog, e-mailing a PDF and exporting rows as a spreadsheet file. One Servicos object,
 * installed once for the run, records messages and hands out fake print queues and a fake mail
 * client that keep what they receive. init resets it and the print setup before each test. Modal
 * dialogs are answered by callbacks queued with ModalAnswer::onNext before the click that opens
 * them, and trabalho builds the same three-page job each time.
 */
#include "client/app/Services.h"
#include "client/reports/ReportDocument.h"
#include "client/reports/ReportOutput.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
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
class TstVisualizacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void salvaEAbreDeNovo();
    void abreArquivoQueNaoEhRelatorio_data();
    void abreArquivoQueNaoEhRelatorio();
    void procura_data();
    void procura();
    void imprimeComProgresso_data();
    void imprimeComProgresso();
    void email_data();
    void email();
    void planilha();
};

namespace {

// One queue, also the default; sendRaw keeps each block of bytes and reports success, so a test
// can inspect exactly what went to the printer.
struct Filas : platform::PrintQueues
{
    QList<QByteArray> enviados;
    QStringList names() override { return {QStringLiteral("EPSON_LX-300")}; }
    QString defaultName() override { return QStringLiteral("EPSON_LX-300"); }
    bool sendRaw(const QString &, const QString &, const QByteArray &dados, QString &) override
    {
        enviados.append(dados);
        return true;
    }
};

struct Correio : platform::MailClient
{
    bool aceita = true;
    QStringList assuntos;
    QStringList anexos;
    // Records the subject and attachment even when refusing; with aceita false it fills erro and
    // returns false, the path the no-mail-program test takes.
    bool compose(const QString &assunto, const QString &anexo, QString &erro) override
    {
        assuntos.append(assunto);
        anexos.append(anexo);
        if (!aceita)
            erro = QStringLiteral("nenhum programa de e-mail está configurado neste computador.");
        return aceita;
    }
};

// Messages recorded as "kind:text", none shown; the queues and the mail program are fakes.
struct Servicos : Services
{
    QStringList mensagens;
    Filas filas;
    Correio correio;
    // Stores kind and text as "kind:text", the form the expected messages use, and shows nothing.
    bool showMessage(const QString &texto, int tipo) override
    {
        mensagens.append(QStringLiteral("%1:%2").arg(tipo).arg(texto));
        return false;
    }
    // Returning the member fakes routes the preview's printing and mail to them.
    platform::PrintQueues &printQueues() override { return filas; }
    platform::MailClient &mailClient() override { return correio; }
} servicos;

// Three pages of 20 lines by 40 columns; "JOSÉ" on pages 1 and 3, a card number on page 2.
TextJob trabalho()
{
    TextJob t;
    t.title = QStringLiteral("Relatorio de Teste");
    t.lines = 20;
    t.columns = 40;
    t.pitch = FontPitch::S12cpp;
    t.model = PrinterModel::Epson;
    t.sideStrips = true;
    const QStringList corpos{QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("6360199110001238"),
                             QStringLiteral("MARIA; josé \"ZÉ\"")};
    for (int p = 0; p < 3; ++p) {
        TextPage pagina;
        pagina.texts.append({1, 1, QStringLiteral("CLINICA SAO LUCAS"), false});
        pagina.texts.append({2, 1, t.title, true});
        pagina.texts.append({5, 3, corpos.at(p), false});
        t.pages.append(pagina);
    }
    t.dataColumns = {QStringLiteral("DATA"), QStringLiteral("PROFISSIONAL")};
    t.dataRows = {{QStringLiteral("15/02/2020"), QStringLiteral("JOSÉ; \"ZÉ\"")}};
    return t;
}

// Answers the next file dialog with a path.
void respondeArquivo(const QString &caminho)
{
    // Fails the test unless the window is a QFileDialog with a fileNameEdit child; Return then
    // accepts the typed path.
    ModalAnswer::onNext([caminho](QWidget *janela) {
        auto *nome = janela->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(qobject_cast<QFileDialog *>(janela) && nome);
        nome->setText(caminho);
        QTest::keyClick(nome, Qt::Key_Return);
    });
}

QPushButton *botao(QWidget *janela, const char *nome)
{
    return control<QPushButton>(janela, nome);
}

} // namespace

void TstVisualizacao::initTestCase()
{
    installServices(&servicos);
}

void TstVisualizacao::init()
{
    servicos.mensagens.clear();
    servicos.filas.enviados.clear();
    // A fresh Correio restores aceita to true and empties its lists. Resetting printSetup keeps
    // the copy count set by one test out of the next.
    servicos.correio = Correio();
    printSetup() = PrintSetup();
}

// "Salvar..." writes the report; "Abrir..." shows it again in a new preview, the same pages, styles and
// title.
void TstVisualizacao::salvaEAbreDeNovo()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("mes"));
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    // The path has no extension; the check below shows ".rzr" is added.
    respondeArquivo(arquivo);
    QTest::mouseClick(botao(&preview, "bSalvar"), Qt::LeftButton);
    QVERIFY(QFile::exists(arquivo + QStringLiteral(".rzr")));

    QString caption;
    QByteArray lido;
    QString pagina;
    respondeArquivo(arquivo + QStringLiteral(".rzr"));
    // The reopened report comes up as a second, modal preview. End moves it to its last page, and
    // Escape closes it so the click on bCarregar can return.
    ModalAnswer::onNext([&](QWidget *janela) {
        auto *outra = qobject_cast<TFVisualizaRelatorio *>(janela);
        QVERIFY(outra && outra != &preview);
        caption = outra->windowTitle();
        lido = reportDocumentBytes(outra->textJob());
        QTest::keyClick(outra, Qt::Key_End);
        pagina = control<QLabel>(outra, "LPagina")->text();
        QTest::keyClick(outra, Qt::Key_Escape);
    });
    QTest::mouseClick(botao(&preview, "bCarregar"), Qt::LeftButton);
    QCOMPARE(caption, trabalho().title);
    // Comparing document bytes with a freshly built job checks pages, styles and title in one
    // step.
    QCOMPARE(lido, reportDocumentBytes(trabalho()));
    QCOMPARE(pagina, QStringLiteral("Página 3 de 3"));
    QVERIFY(servicos.mensagens.isEmpty());
}

void TstVisualizacao::abreArquivoQueNaoEhRelatorio_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    // A PDF header, JSON of another format, the right format with a number where a page text
    // belongs, and a line count of 1e300.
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
void TstVisualizacao::abreArquivoQueNaoEhRelatorio()
{
    QFETCH(QByteArray, conteudo);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.rzr")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    respondeArquivo(f.fileName());
    QTest::mouseClick(botao(&preview, "bCarregar"), Qt::LeftButton);
    // Exactly one message, which names the file; the check on the message text also shows that no
    // reopened preview answered the modal callback.
    QCOMPARE(servicos.mensagens.size(), 1);
    QVERIFY2(servicos.mensagens.first().startsWith(
                 QStringLiteral("16:O arquivo não é um relatório salvo pelo Rodarezuror")),
             qPrintable(servicos.mensagens.first()));
    QVERIFY(servicos.mensagens.first().contains(QStringLiteral("x.rzr")));
}

void TstVisualizacao::procura_data()
{
    QTest::addColumn<QString>("texto");
    // After Ctrl+F and the text: Enter, F3, F3, Shift+F3 (page shown, the label).
    QTest::addColumn<QStringList>("passos");
    // Row 1: "jose" matches page 1 and page 3, so accents and case are ignored; F3 wraps from the
    // last match to the first. Row 2: "SÃO" matches the header on all three pages, and Shift+F3
    // steps back from 3 to 2. Row 3: one match on page 2, and moving keeps it. Row 4: nothing
    // found, and the page stays at 1.
    QTest::newRow("accents and case, across pages")
        << "jose" << QStringList{"1 1 de 2", "3 2 de 2", "1 1 de 2", "3 2 de 2"};
    QTest::newRow("accent typed, none on the page")
        << "SÃO" << QStringList{"1 1 de 3", "2 2 de 3", "3 3 de 3", "2 2 de 3"};
    QTest::newRow("a card number") << "0001238"
                                   << QStringList{"2 1 de 1", "2 1 de 1", "2 1 de 1", "2 1 de 1"};
    QTest::newRow("absent") << "PEREIRA"
                            << QStringList{"1 não encontrado", "1 não encontrado", "1 não encontrado",
                                           "1 não encontrado"};
}

// Ctrl+F opens the search; Enter and F3 go to the next match, Shift+F3 to the previous one, marked on its
// page; Esc closes the search, and a second Esc the preview.
void TstVisualizacao::procura()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, passos);
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    // The preview is made active so the Ctrl+F shortcut reaches it.
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTest::keyClick(&preview, Qt::Key_F, Qt::ControlModifier);
    auto *busca = control<QLineEdit>(&preview, "Ebusca");
    QTRY_VERIFY(busca->hasFocus());
    QTest::keyClicks(busca, texto);
    QStringList vistos;
    const auto visto = [&] {
        // page() counts from zero, hence the +1 to match the labels.
        vistos << QStringLiteral("%1 %2")
                      .arg(preview.page() + 1)
                      .arg(control<QLabel>(&preview, "LBusca")->text());
    };
    QTest::keyClick(busca, Qt::Key_Return);
    visto();
    QTest::keyClick(busca, Qt::Key_F3);
    visto();
    QTest::keyClick(busca, Qt::Key_F3);
    visto();
    QTest::keyClick(busca, Qt::Key_F3, Qt::ShiftModifier);
    visto();
    QCOMPARE(vistos, passos);
    QVERIFY(preview.isVisible());
    QTest::keyClick(busca, Qt::Key_Escape);
    QVERIFY(!control<QWidget>(&preview, "PainelBusca")->isVisible());
    // Closing the search panel also clears the current match.
    QCOMPARE(preview.match(), -1);
    QVERIFY(preview.isVisible());
    // Once the panel hides, focus has moved elsewhere; the second Escape goes to that widget and
    // closes the preview.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
}

void TstVisualizacao::imprimeComProgresso_data()
{
    QTest::addColumn<bool>("cancela");
    QTest::addColumn<int>("copias");
    QTest::newRow("every page, two copies") << false << 2;
    QTest::newRow("cancelled") << true << 1;
}

// "Imprimindo Pagina: N" of M while pages go out; "Cancelar" sends nothing and says so.
void TstVisualizacao::imprimeComProgresso()
{
    QFETCH(bool, cancela);
    QFETCH(int, copias);
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    QString titulo;
    ModalAnswer::onNext([&](QWidget *janela) {
        titulo = janela->windowTitle();
        control<QSpinBox>(janela, "Ecopias")->setValue(copias);
        botao(janela, "Bok")->click();
    });
    QStringList rotulos;
    // The progress dialog is created inside the click, so an application-wide event filter catches
    // it as it is shown. Returning false lets the event continue.
    struct Olheiro : QObject
    {
        std::function<void(QProgressDialog *)> viu;
        bool eventFilter(QObject *objeto, QEvent *evento) override
        {
            if (auto *p = qobject_cast<QProgressDialog *>(objeto); p && evento->type() == QEvent::Show)
                viu(p);
            return false;
        }
    } olheiro;
    olheiro.viu = [&](QProgressDialog *progresso) {
        rotulos << progresso->labelText() << QString::number(progresso->maximum());
        if (cancela)
            progresso->findChild<QPushButton *>()->click();
    };
    qApp->installEventFilter(&olheiro);
    QTest::mouseClick(botao(&preview, "bImprimir"), Qt::LeftButton);
    // Removed before olheiro goes out of scope at the end of the test.
    qApp->removeEventFilter(&olheiro);
    QCOMPARE(titulo, QStringLiteral("Configuração de Impressão"));
    // The maximum is 3, the page count, even with two copies.
    QCOMPARE(rotulos.value(1), QStringLiteral("3"));
    QVERIFY2(rotulos.value(0).startsWith(QStringLiteral("Imprimindo Pagina: ")),
             qPrintable(rotulos.join('|')));
    if (cancela) {
        QVERIFY(servicos.filas.enviados.isEmpty());
        QCOMPARE(servicos.mensagens,
                 QStringList{QStringLiteral("64:Impressão cancelada; nada foi enviado à impressora.")});
        return;
    }
    QVERIFY(servicos.mensagens.isEmpty());
    // Both copies go out in a single sendRaw call: the first half equals the second, and each half
    // holds three form feeds, one per page.
    QCOMPARE(servicos.filas.enviados.size(), 1);
    const QByteArray uma = servicos.filas.enviados.first().left(servicos.filas.enviados.first().size() / 2);
    QCOMPARE(servicos.filas.enviados.first(), uma + uma);
    QCOMPARE(int(uma.count('\f')), 3);
    // The copy count chosen in the dialog is kept in printSetup.
    QCOMPARE(printSetup().copies, 2);
}

void TstVisualizacao::email_data()
{
    QTest::addColumn<bool>("aceita");
    QTest::newRow("mail program") << true;
    QTest::newRow("no mail program") << false;
}

// The report as a PDF handed to the mail program with the title as subject; without one, the message names
// the PDF written.
void TstVisualizacao::email()
{
    QFETCH(bool, aceita);
    servicos.correio.aceita = aceita;
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    QTest::mouseClick(botao(&preview, "bEmail"), Qt::LeftButton);
    QCOMPARE(servicos.correio.assuntos, QStringList{trabalho().title});
    // The PDF is written whether or not the mail program accepts it; when it refuses, the message
    // names that file.
    const QString pdf = servicos.correio.anexos.value(0);
    QVERIFY2(pdf.endsWith(QStringLiteral(".pdf")), qPrintable(pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
    f.close();
    if (aceita) {
        QVERIFY(servicos.mensagens.isEmpty());
    } else {
        QCOMPARE(servicos.mensagens.size(), 1);
        QVERIFY2(servicos.mensagens.first().startsWith(
                     QStringLiteral("48:Não foi possível abrir o programa de e-mail: nenhum programa")) &&
                     servicos.mensagens.first().contains(pdf),
                 qPrintable(servicos.mensagens.first()));
    }
    // The PDF lies outside any temporary directory this test owns, so it is deleted here.
    QFile::remove(pdf);
}

// "Planilha...": UTF-8 with a byte-order mark, ";" between fields, quotes where a field needs them.
void TstVisualizacao::planilha()
{
    QTemporaryDir dir;
    TFVisualizaRelatorio preview(trabalho(), trabalho().title);
    preview.show();
    // Given "mes", the file appears as "mes.csv".
    respondeArquivo(dir.filePath(QStringLiteral("mes")));
    QTest::mouseClick(botao(&preview, "bCSV"), Qt::LeftButton);
    QFile f(dir.filePath(QStringLiteral("mes.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The field holding ";" and quotes is wrapped in quotes, with each inner quote doubled; "É" is
    // written as UTF-8 bytes.
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                     "DATA;PROFISSIONAL\r\n"
                                     "15/02/2020;\"JOS\xC3\x89; \"\"Z\xC3\x89\"\"\"\r\n"));
}

QTEST_MAIN(TstVisualizacao)
#include "tst_visualizacao.moc"
