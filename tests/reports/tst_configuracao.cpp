/*
 * Drives the report settings through the installed report job and its settings window. The tests
 * check what Relatorios.ini supplies, what the window writes back and which runs Configura
 * accepts. Each test builds a ReportFixture, seeds the file with writeIni and loads a section with
 * LoadRel. It then either calls Configura or queues a ModalAnswer callback that works the window
 * opened by edit. Messages never reach the screen: init installs a recorder for the test's
 * duration and cleanup removes it, so each test starts with an empty message list.
 */
#include "client/app/Messages.h"
#include "client/reports/IniFile.h"
#include "client/reports/ReportSettings.h"
#include "client/reports/uRelAutorizacoes.h"
#include "tests/reports/Relatorio.h"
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
class TstConfiguracao : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void semArquivoValemOsPadroes();
    void simNaoDoArquivo_data();
    void simNaoDoArquivo();
    void gravaAsChavesEmOrdem();
    void gravaPreservaOResto();
    void numeroInvalidoNaoGravaNada_data();
    void numeroInvalidoNaoGravaNada();
    void configuraComNumeroInvalido();
    void graficoNaoVoltaAoEpson();
    void editaMostraAJanela();
    void valorRecusadoNoArquivo_data();
    void valorRecusadoNoArquivo();

private:
    // Every message recorded as "kind:text", none shown.
    struct Servicos : Services
    {
        QStringList &mensagens;
        explicit Servicos(QStringList &m) : mensagens(m) {}
        bool showMessage(const QString &texto, int tipo) override
        {
            mensagens.append(QStringLiteral("%1:%2").arg(tipo).arg(texto));
            return false;
        }
    };
    QStringList mensagens_;
    Servicos servicos_{mensagens_};
    // Optional so init and cleanup can install and remove the services around each test rather
    // than for the whole object's life.
    std::optional<ScopedServices> instalados_;
};

void TstConfiguracao::init()
{
    mensagens_.clear();
    instalados_.emplace(servicos_);
}

void TstConfiguracao::cleanup()
{
    instalados_.reset();
}

void TstConfiguracao::semArquivoValemOsPadroes()
{
    ReportFixture r;
    // With no file, the column count and font passed here become the values, lines default to 66
    // and both start offsets to 0.
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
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
    QCOMPARE(r.job.values().acento, QStringLiteral("Não"));
    // Neither loading nor configuring creates the file.
    QVERIFY(!QFile::exists(r.job.settingsFile()));
}

void TstConfiguracao::simNaoDoArquivo_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("preview");
    QTest::newRow("windows-1252") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=N\xE3o\r\n") << "Não" << false;
    QTest::newRow("utf-8") << QByteArray("[REL_AUTORIZACOES]\nPREVIEW=N\xC3\xA3o\n") << "Não" << false;
    // The mark is skipped, and section and key names match regardless of case and surrounding
    // blanks.
    QTest::newRow("utf-8-bom") << QByteArray("\xEF\xBB\xBF[rel_autorizacoes]\npreview = Sim\n") << "Sim"
                               << true;
    // Only the exact text Sim turns preview on: lower-case sim is kept as read but counts as no.
    QTest::newRow("minusculo") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=sim\r\n") << "sim" << false;
    QTest::newRow("aspas") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=\"Sim\"\r\n") << "Sim" << true;
    // A key under another section is not seen, so the default Sim applies.
    QTest::newRow("outra-secao") << QByteArray("[OUTRO]\r\nPREVIEW=N\xE3o\r\n") << "Sim" << true;
    QTest::newRow("primeira-vale") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=Sim\r\nPREVIEW=N\xE3o\r\n")
                                   << "Sim" << true;
}

void TstConfiguracao::simNaoDoArquivo()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, texto);
    QFETCH(bool, preview);
    ReportFixture r;
    r.writeIni(arquivo);
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    // The raw text is checked before Configura turns it into the Preview flag.
    QCOMPARE(r.job.values().preview, texto);
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.job.RDP().Preview, preview);
}

void TstConfiguracao::gravaAsChavesEmOrdem()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    ModalAnswer::onNext([](QWidget *janela) {
        // The leading blank is dropped: the file gets LIN=72.
        control<QLineEdit>(janela, "Elinhas")->setText(QStringLiteral(" 72"));
        control<QComboBox>(janela, "Epreview")->setCurrentText(QStringLiteral("Não"));
        control<QCheckBox>(janela, "CBgrafico")->setChecked(false);
        control<QPushButton>(janela, "Bok")->click();
    });
    r.edit(TFrelAutorizacoes::section);
    QVERIFY(mensagens_.isEmpty());
    // The section's keys are written in this fixed order, with CRLF endings and windows-1252 text;
    // the unchecked graphic box becomes PGFRAFICO=Não.
    QCOMPARE(r.readIni(),
             QByteArray("[REL_AUTORIZACOES]\r\nLIN=72\r\nCOL=96\r\nLIN_INI=0\r\nCOL_INI=0\r\nLPP=Seis\r\n"
                        "TF=S12cpp\r\nACENTO=N\xE3o\r\nPREVIEW=N\xE3o\r\nRIMALINA=Sim\r\nZEBRADA=N\xE3o\r\n"
                        "RODAPE=Sim\r\nCABECALHO=Sim\r\nPGFRAFICO=N\xE3o\r\n"));
    // What was written reads back the same.
    r.change([](ReportValues &v) { v.lin.clear(); });
    // Clearing lin first and passing other defaults proves the values below come from the file,
    // not from the working copy or the arguments.
    r.job.LoadRel(TFrelAutorizacoes::section, 80, QStringLiteral("S10cpp"));
    QCOMPARE(r.job.values().lin, QStringLiteral("72"));
    QCOMPARE(r.job.values().tf, QStringLiteral("S12cpp"));
    QVERIFY(!r.job.values().grafico);
}

// Other sections, comments and keys stay; known keys change in place, new ones join their section.
void TstConfiguracao::gravaPreservaOResto()
{
    ReportFixture r;
    r.writeIni("; relatorios\n[OUTRO]\nLIN=40\n\n[REL_AUTORIZACOES]\nCOL=132\nEXTRA=1\n\n[FIM]\nX=Y\n");
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    QCOMPARE(r.job.values().col, QStringLiteral("132"));
    ModalAnswer::onNext([](QWidget *janela) { control<QPushButton>(janela, "Bok")->click(); });
    r.edit(TFrelAutorizacoes::section);
    const QByteArray gravado = r.readIni();
    // The LF file comes back with CRLF. COL=132 and EXTRA=1 stay where they were, and the missing
    // keys follow the section's last key, ahead of the blank line that separates it from [FIM].
    QVERIFY(gravado.startsWith(
        "; relatorios\r\n[OUTRO]\r\nLIN=40\r\n\r\n[REL_AUTORIZACOES]\r\nCOL=132\r\nEXTRA=1\r\n"
        "LIN=66\r\nLIN_INI=0\r\n"));
    QVERIFY(gravado.endsWith("PGFRAFICO=Sim\r\n\r\n[FIM]\r\nX=Y\r\n"));
    // The other section's value survives, and the key is found in lower case.
    QCOMPARE(
        IniFile(r.job.settingsFile()).readText(QStringLiteral("OUTRO"), QStringLiteral("lin"), QString()),
        QStringLiteral("40"));
}

void TstConfiguracao::numeroInvalidoNaoGravaNada_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("rotulo");
    QTest::newRow("linhas") << "Elinhas"
                            << "Quantidade Linhas:";
    QTest::newRow("colunas") << "Ecolunas"
                             << "Quantidade Colunas:";
    QTest::newRow("linha-inicial") << "ElinhaIni"
                                   << "Linha Inicial:";
    QTest::newRow("coluna-inicial") << "EcolunaIni"
                                    << "Coluna Inicial:";
}

void TstConfiguracao::numeroInvalidoNaoGravaNada()
{
    QFETCH(QString, campo);
    QFETCH(QString, rotulo);
    ReportFixture r;
    r.writeIni("[REL_AUTORIZACOES]\r\nLIN=60\r\n");
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    ModalAnswer::onNext([&](QWidget *janela) {
        auto *edit = janela->findChild<QLineEdit *>(campo);
        auto *outro = janela->findChild<QLineEdit *>(QStringLiteral("Elinhas"));
        // Elinhas gets a valid 70 first; in the linhas row the same field then takes 12a, so the
        // bad text always wins.
        outro->setText(QStringLiteral("70"));
        edit->setText(QStringLiteral("12a"));
        janela->findChild<QPushButton *>(QStringLiteral("Bok"))->click();
        // The window stays open on the message; then the operator cancels.
        QVERIFY(janela->isVisible());
        janela->findChild<QPushButton *>(QStringLiteral("Bcancelar"))->click();
    });
    r.edit(TFrelAutorizacoes::section);
    // Exactly one message, naming the field's label and the rejected text.
    QCOMPARE(mensagens_,
             QStringList{QStringLiteral("16:%1 \"12a\" não é um número inteiro válido.").arg(rotulo)});
    // The file is untouched, including the valid 70 typed into Elinhas.
    QCOMPARE(r.readIni(), QByteArray("[REL_AUTORIZACOES]\r\nLIN=60\r\n"));
}

void TstConfiguracao::configuraComNumeroInvalido()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    r.change([](ReportValues &v) { v.lin = QStringLiteral("sessenta"); });
    // Without the window to refuse it, a non-numeric line count in the working copy makes
    // Configura throw SettingsError.
    QVERIFY_THROWS_EXCEPTION(SettingsError,
                             r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString()));
}

void TstConfiguracao::graficoNaoVoltaAoEpson()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    r.change([](ReportValues &v) { v.grafico = false; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    // The default printer is Grafico; turning grafico off the first time switches it to Epson.
    QCOMPARE(r.job.RDP().Impressora, PrinterModel::Epson);
    r.change([](ReportValues &v) { v.grafico = true; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    r.change([](ReportValues &v) { v.grafico = false; });
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    // After a run with grafico on, turning it off again leaves Grafico, so the printer is not
    // recomputed from the flag alone.
    QCOMPARE(r.job.RDP().Impressora, PrinterModel::Grafico);
}

// Edita reloads the section when the window shows; the operator's values are saved with "&Ok".
void TstConfiguracao::editaMostraAJanela()
{
    ReportFixture r;
    r.writeIni("[REL_AUTORIZACOES]\r\nTF=S17cpp\r\n");
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    // This working-copy change is discarded: the window shows the file's S17cpp because Edita
    // reloads the section.
    r.change([](ReportValues &v) { v.tf = QStringLiteral("S05cpp"); });
    QString titulo;
    QString fonte;
    ModalAnswer::onNext([&](QWidget *janela) {
        titulo = janela->windowTitle();
        fonte = janela->findChild<QComboBox *>(QStringLiteral("Efonte"))->currentText();
        janela->findChild<QComboBox *>(QStringLiteral("Elpp"))->setCurrentText(QStringLiteral("Oito"));
        // Pressing Space on the button activates it the way a keyboard user would, instead of
        // calling click().
        QTest::keyClick(janela->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::Key_Space);
    });
    r.edit(TFrelAutorizacoes::section);
    QCOMPARE(titulo, QStringLiteral("Configuração de relatório"));
    QCOMPARE(fonte, QStringLiteral("S17cpp"));
    QVERIFY(r.readIni().contains("LPP=Oito\r\n"));
}

void TstConfiguracao::valorRecusadoNoArquivo_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("mensagem");
    // Arguments are the key, the text found and the default used.
    const QString m =
        QStringLiteral("48:Relatorios.ini, [REL_AUTORIZACOES] %1: \"%2\" não é válido; usado %3.");
    QTest::newRow("sign") << QByteArray("COL_INI=-1") << "EcolunaIni"
                          << "0"
                          << m.arg(QStringLiteral("COL_INI"), QStringLiteral("-1"), QStringLiteral("0"));
    QTest::newRow("letters") << QByteArray("LIN=sessenta") << "Elinhas"
                             << "66"
                             << m.arg(QStringLiteral("LIN"), QStringLiteral("sessenta"),
                                      QStringLiteral("66"));
    // Refused even though it is all digits, because it does not fit 32 bits.
    QTest::newRow("beyond 32 bits") << QByteArray("COL=99999999999") << "Ecolunas"
                                    << "96"
                                    << m.arg(QStringLiteral("COL"), QStringLiteral("99999999999"),
                                             QStringLiteral("96"));
    // Fits an integer but is refused as a page length.
    QTest::newRow("no page that big")
        << QByteArray("LIN=100000") << "Elinhas"
        << "66" << m.arg(QStringLiteral("LIN"), QStringLiteral("100000"), QStringLiteral("66"));
    // Zero is refused for the line count, as a negative start column is in the first row.
    QTest::newRow("no lines") << QByteArray("LIN=0") << "Elinhas"
                              << "66"
                              << m.arg(QStringLiteral("LIN"), QStringLiteral("0"), QStringLiteral("66"));
}

// A value the window would refuse, stored in the file: named once, its default used for the run and shown in
// the window, so "&Ok" writes the default back.
void TstConfiguracao::valorRecusadoNoArquivo()
{
    QFETCH(QByteArray, linha);
    QFETCH(QString, campo);
    QFETCH(QString, padrao);
    QFETCH(QString, mensagem);
    ReportFixture r;
    r.writeIni("[REL_AUTORIZACOES]\r\n" + linha + "\r\nLIN_INI=2\r\n");
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    // Loading twice still yields a single message: each bad value is reported once.
    r.job.LoadRel(TFrelAutorizacoes::section, 96, QStringLiteral("S12cpp"));
    QCOMPARE(mensagens_, QStringList{mensagem});
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    // The run uses 96 columns, the COL default, whichever key is bad.
    QCOMPARE(r.job.RDP().TamanhoQteColunas, 96);
    QString mostrado;
    QString linhaIni;
    ModalAnswer::onNext([&](QWidget *janela) {
        // control takes a C string, hence the Latin-1 conversion of the field name.
        mostrado = control<QLineEdit>(janela, campo.toLatin1().constData())->text();
        linhaIni = control<QLineEdit>(janela, "ElinhaIni")->text();
        janela->findChild<QPushButton *>(QStringLiteral("Bok"))->click();
    });
    r.edit(TFrelAutorizacoes::section);
    QCOMPARE(mostrado, padrao);
    // The valid LIN_INI=2 next to the bad value is still read.
    QCOMPARE(linhaIni, QStringLiteral("2"));
    // For COL_INI=-1, indexOf gives 7 and left(8) is COL_INI=, so the search is for CRLF COL_INI=0
    // CRLF, a whole line.
    const QByteArray chave = linha.left(linha.indexOf('=') + 1);
    QVERIFY2(r.readIni().contains("\r\n" + chave + padrao.toLatin1() + "\r\n"), r.readIni().constData());
    // Edita reloads the section, yet no second message appears.
    QCOMPARE(mensagens_.size(), 1);
}

QTEST_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
