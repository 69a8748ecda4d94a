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
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    const TextPrinter &rdp = r.frdp.RDP;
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
    QCOMPARE(LinhaIni, 0);
    QCOMPARE(ColunaIni, 0);
    QCOMPARE(control<QComboBox>(&r.frdp, "Eacento")->currentText(), QStringLiteral("Não"));
    QVERIFY(!QFile::exists(TFrdp::arquivo()));
}

void TstConfiguracao::simNaoDoArquivo_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("preview");
    QTest::newRow("windows-1252") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=N\xE3o\r\n") << "Não" << false;
    QTest::newRow("utf-8") << QByteArray("[REL_AUTORIZACOES]\nPREVIEW=N\xC3\xA3o\n") << "Não" << false;
    QTest::newRow("utf-8-bom") << QByteArray("\xEF\xBB\xBF[rel_autorizacoes]\npreview = Sim\n") << "Sim"
                               << true;
    QTest::newRow("minusculo") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=sim\r\n") << "sim" << false;
    QTest::newRow("aspas") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=\"Sim\"\r\n") << "Sim" << true;
    QTest::newRow("outra-secao") << QByteArray("[OUTRO]\r\nPREVIEW=N\xE3o\r\n") << "Sim" << true;
    QTest::newRow("primeira-vale") << QByteArray("[REL_AUTORIZACOES]\r\nPREVIEW=Sim\r\nPREVIEW=N\xE3o\r\n")
                                   << "Sim" << true;
}

void TstConfiguracao::simNaoDoArquivo()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, texto);
    QFETCH(bool, preview);
    RelatorioTeste r;
    r.escreveIni(arquivo);
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    QCOMPARE(control<QComboBox>(&r.frdp, "Epreview")->currentText(), texto);
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.frdp.RDP.Preview, preview);
}

void TstConfiguracao::gravaAsChavesEmOrdem()
{
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    control<QLineEdit>(&r.frdp, "Elinhas")->setText(QStringLiteral(" 72"));
    control<QComboBox>(&r.frdp, "Epreview")->setCurrentText(QStringLiteral("Não"));
    control<QCheckBox>(&r.frdp, "CBgrafico")->setChecked(false);
    control<QPushButton>(&r.frdp, "Bok")->click();
    QVERIFY(mensagens_.isEmpty());
    QCOMPARE(r.leIni(),
             QByteArray("[REL_AUTORIZACOES]\r\nLIN=72\r\nCOL=96\r\nLIN_INI=0\r\nCOL_INI=0\r\nLPP=Seis\r\n"
                        "TF=S12cpp\r\nACENTO=N\xE3o\r\nPREVIEW=N\xE3o\r\nRIMALINA=Sim\r\nZEBRADA=N\xE3o\r\n"
                        "RODAPE=Sim\r\nCABECALHO=Sim\r\nPGFRAFICO=N\xE3o\r\n"));
    // What was written reads back the same.
    control<QLineEdit>(&r.frdp, "Elinhas")->clear();
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 80, QStringLiteral("S10cpp"));
    QCOMPARE(control<QLineEdit>(&r.frdp, "Elinhas")->text(), QStringLiteral("72"));
    QCOMPARE(control<QComboBox>(&r.frdp, "Efonte")->currentText(), QStringLiteral("S12cpp"));
    QVERIFY(!control<QCheckBox>(&r.frdp, "CBgrafico")->isChecked());
}

// Other sections, comments and keys stay; known keys change in place, new ones join their section.
void TstConfiguracao::gravaPreservaOResto()
{
    RelatorioTeste r;
    r.escreveIni("; relatorios\n[OUTRO]\nLIN=40\n\n[REL_AUTORIZACOES]\nCOL=132\nEXTRA=1\n\n[FIM]\nX=Y\n");
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    QCOMPARE(control<QLineEdit>(&r.frdp, "Ecolunas")->text(), QStringLiteral("132"));
    control<QPushButton>(&r.frdp, "Bok")->click();
    const QByteArray gravado = r.leIni();
    QVERIFY(gravado.startsWith(
        "; relatorios\r\n[OUTRO]\r\nLIN=40\r\n\r\n[REL_AUTORIZACOES]\r\nCOL=132\r\nEXTRA=1\r\n"
        "LIN=66\r\nLIN_INI=0\r\n"));
    QVERIFY(gravado.endsWith("PGFRAFICO=Sim\r\n\r\n[FIM]\r\nX=Y\r\n"));
    QCOMPARE(IniFile(TFrdp::arquivo()).leTexto(QStringLiteral("OUTRO"), QStringLiteral("lin"), QString()),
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
    RelatorioTeste r;
    r.escreveIni("[REL_AUTORIZACOES]\r\nLIN=60\r\n");
    SecaoAtual = TFrelAutorizacoes::secao;
    ModalAnswer::onNext([&](QWidget *janela) {
        auto *edit = janela->findChild<QLineEdit *>(campo);
        auto *outro = janela->findChild<QLineEdit *>(QStringLiteral("Elinhas"));
        outro->setText(QStringLiteral("70"));
        edit->setText(QStringLiteral("12a"));
        janela->findChild<QPushButton *>(QStringLiteral("Bok"))->click();
        // The window stays open on the message; then the operator cancels.
        QVERIFY(janela->isVisible());
        janela->findChild<QPushButton *>(QStringLiteral("Bcancelar"))->click();
    });
    r.frdp.Edita(TFrelAutorizacoes::secao);
    QCOMPARE(mensagens_,
             QStringList{QStringLiteral("16:%1 \"12a\" não é um número inteiro válido.").arg(rotulo)});
    QCOMPARE(r.leIni(), QByteArray("[REL_AUTORIZACOES]\r\nLIN=60\r\n"));
}

void TstConfiguracao::configuraComNumeroInvalido()
{
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    control<QLineEdit>(&r.frdp, "Elinhas")->setText(QStringLiteral("sessenta"));
    QVERIFY_THROWS_EXCEPTION(ErroConfiguracao,
                             r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString()));
}

void TstConfiguracao::graficoNaoVoltaAoEpson()
{
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    control<QCheckBox>(&r.frdp, "CBgrafico")->setChecked(false);
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.frdp.RDP.Impressora, PrinterModel::Epson);
    control<QCheckBox>(&r.frdp, "CBgrafico")->setChecked(true);
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    control<QCheckBox>(&r.frdp, "CBgrafico")->setChecked(false);
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.frdp.RDP.Impressora, PrinterModel::Grafico);
}

// Edita reloads the section when the window shows; the operator's values are saved with "&Ok".
void TstConfiguracao::editaMostraAJanela()
{
    RelatorioTeste r;
    r.escreveIni("[REL_AUTORIZACOES]\r\nTF=S17cpp\r\n");
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    control<QComboBox>(&r.frdp, "Efonte")->setCurrentText(QStringLiteral("S05cpp"));
    QString titulo;
    QString fonte;
    ModalAnswer::onNext([&](QWidget *janela) {
        titulo = janela->windowTitle();
        fonte = janela->findChild<QComboBox *>(QStringLiteral("Efonte"))->currentText();
        janela->findChild<QComboBox *>(QStringLiteral("Elpp"))->setCurrentText(QStringLiteral("Oito"));
        QTest::keyClick(janela->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::Key_Space);
    });
    r.frdp.Edita(TFrelAutorizacoes::secao);
    QCOMPARE(titulo, QStringLiteral("Configuração de relatório"));
    QCOMPARE(fonte, QStringLiteral("S17cpp"));
    QVERIFY(r.leIni().contains("LPP=Oito\r\n"));
}

void TstConfiguracao::valorRecusadoNoArquivo_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("mensagem");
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
void TstConfiguracao::valorRecusadoNoArquivo()
{
    QFETCH(QByteArray, linha);
    QFETCH(QString, campo);
    QFETCH(QString, padrao);
    QFETCH(QString, mensagem);
    RelatorioTeste r;
    r.escreveIni("[REL_AUTORIZACOES]\r\n" + linha + "\r\nLIN_INI=2\r\n");
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    QCOMPARE(mensagens_, QStringList{mensagem});
    QCOMPARE(control<QLineEdit>(&r.frdp, campo.toLatin1().constData())->text(), padrao);
    QCOMPARE(control<QLineEdit>(&r.frdp, "ElinhaIni")->text(), QStringLiteral("2"));
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 96, QString());
    QCOMPARE(r.frdp.RDP.TamanhoQteColunas, 96);
    ModalAnswer::onNext(
        [](QWidget *janela) { janela->findChild<QPushButton *>(QStringLiteral("Bok"))->click(); });
    r.frdp.Edita(TFrelAutorizacoes::secao);
    const QByteArray chave = linha.left(linha.indexOf('=') + 1);
    QVERIFY2(r.leIni().contains("\r\n" + chave + padrao.toLatin1() + "\r\n"), r.leIni().constData());
    QCOMPARE(mensagens_.size(), 1);
}

QTEST_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
