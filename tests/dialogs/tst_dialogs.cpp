#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/dialogs/Dialogs.h"
#include "client/dialogs/uConfirma.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void layoutBySize_data();
    void layoutBySize();
    void answers_data();
    void answers();
    void confirmDefaultsToYes_data();
    void confirmDefaultsToYes();
    void confirmationBanner_data();
    void confirmationBanner();
    void kindsWithoutWindow_data();
    void kindsWithoutWindow();
};

namespace {
// The client's message display: the real dialog windows.
struct Servicos : Services
{
    bool showMessage(const QString &texto, int tipo) override { return showMessageInDialogs(texto, tipo); }
} servicos;

struct Visto
{
    QString classe;
    QString letreiro;
    QString texto;
    int altura = 0;
    int largura = 0;
    int pontos = 0;
    int pontosLetreiro = 0;
    QString foco;
};

Visto observa(QWidget *janela)
{
    Visto v;
    v.classe = QString::fromLatin1(janela->metaObject()->className());
    auto *letreiro = janela->findChild<QLabel *>(QStringLiteral("Letreiro"));
    auto *label = janela->findChild<QLabel *>(QStringLiteral("Label1"));
    v.letreiro = letreiro->text();
    v.pontosLetreiro = letreiro->font().pointSize();
    v.texto = label->text();
    v.pontos = label->font().pointSize();
    v.altura = janela->height();
    v.largura = janela->width();
    v.foco = janela->focusWidget() ? janela->focusWidget()->objectName() : QString();
    return v;
}

} // namespace

void TestDialogs::initTestCase()
{
    createDialogs();
    installServices(&servicos);
}

void TestDialogs::cleanup()
{
    clearLoginState();
}

void TestDialogs::layoutBySize_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<int>("pontos");
    QTest::addColumn<int>("altura");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("letreiro");
    const QString alerta = QStringLiteral("ALERTA!!!");
    const QString erro = QStringLiteral("OCORREU UM ERRO");
    const QString info = QStringLiteral("INFORMAÇÃO!!!");
    QTest::newRow("alert empty") << 48 << 0 << 20 << 250 << 488 << alerta;
    QTest::newRow("alert 40") << 48 << 40 << 20 << 250 << 488 << alerta;
    QTest::newRow("alert 41") << 48 << 41 << 14 << 251 << 488 << alerta;
    QTest::newRow("error 40") << 16 << 40 << 20 << 250 << 488 << erro;
    QTest::newRow("error 41") << 16 << 41 << 14 << 251 << 488 << erro;
    QTest::newRow("info 40") << 64 << 40 << 20 << 250 << 576 << info;
    QTest::newRow("info 120") << 64 << 120 << 14 << 330 << 576 << info;
    QTest::newRow("question 40") << 32 << 40 << 14 << 220 << 425 << QStringLiteral("ATENÇÃO ");
    QTest::newRow("question 41") << 32 << 41 << 10 << 221 << 425 << QStringLiteral("ATENÇÃO ");
    QTest::newRow("question 100") << 32 << 100 << 10 << 280 << 425 << QStringLiteral("ATENÇÃO ");
}

void TestDialogs::layoutBySize()
{
    QFETCH(int, tipo);
    QFETCH(int, tamanho);
    QFETCH(int, pontos);
    QFETCH(int, altura);
    QFETCH(int, largura);
    QFETCH(QString, letreiro);
    const QString texto(tamanho, QLatin1Char('m'));
    Visto v;
    ModalAnswer::onNext([&v](QWidget *janela) {
        v = observa(janela);
        QTest::keyClick(janela, Qt::Key_Escape);
    });
    QCOMPARE(MostraMensagem(texto, tipo), false);
    QCOMPARE(v.texto, texto);
    QCOMPARE(v.pontos, pontos);
    QCOMPARE(v.altura, altura);
    QCOMPARE(v.largura, largura);
    QCOMPARE(v.letreiro, letreiro);
    // Message windows focus "OK"; a question focuses "Não".
    QCOMPARE(v.foco, tipo == 32 ? QStringLiteral("Bnao") : QStringLiteral("Bsim"));
}

void TestDialogs::answers_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("botao"); // clicked when set, else the key is pressed
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("question Enter answers Não") << 32 << "" << int(Qt::Key_Return) << "" << false;
    QTest::newRow("question space answers Não") << 32 << "" << int(Qt::Key_Space) << " " << false;
    QTest::newRow("question s answers Sim") << 32 << "" << int(Qt::Key_S) << "s" << true;
    QTest::newRow("question S answers Sim") << 32 << "" << int(Qt::Key_S) << "S" << true;
    QTest::newRow("question n answers Não") << 32 << "" << int(Qt::Key_N) << "n" << false;
    QTest::newRow("question click Sim") << 32 << "Bsim" << 0 << "" << true;
    QTest::newRow("question click Não") << 32 << "Bnao" << 0 << "" << false;
    QTest::newRow("question Escape answers Não") << 32 << "" << int(Qt::Key_Escape) << "" << false;
    QTest::newRow("alert Enter closes") << 48 << "" << int(Qt::Key_Return) << "" << false;
    QTest::newRow("error space closes") << 16 << "" << int(Qt::Key_Space) << " " << false;
    QTest::newRow("info click OK closes") << 64 << "Bsim" << 0 << "" << false;
}

void TestDialogs::answers()
{
    QFETCH(int, tipo);
    QFETCH(QString, botao);
    QFETCH(int, tecla);
    QFETCH(QString, texto);
    QFETCH(bool, esperado);
    if (botao.isEmpty())
        ModalAnswer::pressKey(tecla, texto);
    else
        ModalAnswer::clickButton(botao);
    QCOMPARE(MostraMensagem(QStringLiteral("Confirma ?"), tipo), esperado);
}

void TestDialogs::confirmDefaultsToYes_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("SIM focuses Sim") << "SIM"
                                     << "Bsim" << true;
    QTest::newRow("sim is not SIM") << "sim"
                                    << "Bnao" << false;
    QTest::newRow("NAO") << "NAO"
                         << "Bnao" << false;
}

void TestDialogs::confirmDefaultsToYes()
{
    QFETCH(QString, padrao);
    QFETCH(QString, foco);
    QFETCH(bool, esperado);
    QString focado;
    int tagAoMostrar = -1;
    ModalAnswer::onNext([&focado, &tagAoMostrar](QWidget *janela) {
        focado = janela->focusWidget()->objectName();
        tagAoMostrar = static_cast<TFMR *>(janela)->respostaTag();
        QTest::keyClick(janela->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(FMR->Confirma(QStringLiteral("Confirma ?"), padrao), esperado);
    QCOMPARE(focado, foco);
    // Once shown, the storage holds 0 until a button is pressed.
    QCOMPARE(tagAoMostrar, 0);
}

void TestDialogs::confirmationBanner_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("letreiro");
    QTest::addColumn<int>("pontos");
    QTest::newRow("before login") << ""
                                  << "ATENÇÃO " << 14;
    QTest::newRow("12 characters fits 20") << "JOSE DA SILV"
                                           << "ATENÇÃO JOSE DA SILV" << 14;
    QTest::newRow("13 characters gives 21") << "JOSE DA SILVA"
                                            << "ATENÇÃO JOSE DA SILVA" << 12;
    QTest::newRow("blanks trimmed") << "  ANA  "
                                    << "ATENÇÃO ANA" << 14;
}

void TestDialogs::confirmationBanner()
{
    QFETCH(QString, nome);
    QFETCH(QString, letreiro);
    QFETCH(int, pontos);
    loginState().NomeUsuario = nome;
    Visto v;
    ModalAnswer::onNext([&v](QWidget *janela) {
        v = observa(janela);
        QTest::keyClick(janela, Qt::Key_N);
    });
    QCOMPARE(MostraMensagem(QStringLiteral("Confirma ?"), MsgPergunta), false);
    QCOMPARE(v.letreiro, letreiro);
    QCOMPARE(v.pontosLetreiro, pontos);
}

void TestDialogs::kindsWithoutWindow_data()
{
    QTest::addColumn<int>("tipo");
    QTest::newRow("0") << 0;
    QTest::newRow("100") << 100;
    QTest::newRow("-16") << -16;
}

void TestDialogs::kindsWithoutWindow()
{
    QFETCH(int, tipo);
    ModalWatcher watcher;
    QCOMPARE(MostraMensagem(QStringLiteral("nada"), tipo), false);
    QTest::qWait(50);
    QVERIFY(watcher.texts.isEmpty());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
