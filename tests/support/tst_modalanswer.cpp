#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog as the system's message windows are built: a title, a text in Label1, a second label and a button.
class Janela : public QDialog
{
public:
    Janela()
    {
        setWindowTitle(QStringLiteral("Confirmação"));
        auto *layout = new QVBoxLayout(this);
        auto *texto = new QLabel(QStringLiteral("Deseja gravar as alterações?"), this);
        texto->setObjectName(QStringLiteral("Label1"));
        layout->addWidget(texto);
        layout->addWidget(new QLabel(QStringLiteral("Cartão 6360199110001238"), this));
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("Bok"));
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    // As a window that asks again when closed would: only a button ends it.
    void reject() override {}
};

} // namespace

// Run as a child process: tests that leave a modal window unanswered. Each must fail on its own, quickly,
// naming the window, and the tests after it must still run.
class Esquecida : public QObject
{
    Q_OBJECT

private slots:
    void semResposta()
    {
        Janela janela;
        janela.exec();
        QVERIFY(true);
    }
    void respostaQueNaoFecha()
    {
        QMessageBox caixa(QMessageBox::Question, QStringLiteral("Atenção"),
                          QStringLiteral("Excluir o médico?"), QMessageBox::Yes | QMessageBox::No);
        ModalAnswer::onNext([](QWidget *) {}); // answers, but closes nothing
        caixa.exec();
    }
    void depois() { QVERIFY(true); }
};

class TstModalAnswer : public QObject
{
    Q_OBJECT

private slots:
    void esquecidaFalhaComOTexto();
    void respostaDemoradaNaFila();
    void vigiaDemorado();
    void descricao();
};

// The forgotten windows fail their tests with the window's title and texts, well before any time-out.
void TstModalAnswer::esquecidaFalhaComOTexto()
{
    QProcess filho;
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--esquecida")});
    QVERIFY(filho.waitForFinished(60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    QVERIFY2(filho.exitStatus() == QProcess::NormalExit, qPrintable(saida));
    QCOMPARE(filho.exitCode(), 2); // two failed tests
    QVERIFY2(saida.contains(QStringLiteral("FAIL!  : Esquecida::semResposta() a modal window no answer took: "
                                           "QDialog \"Confirmação\" \"Deseja gravar as alterações?\" "
                                           "\"Cartão 6360199110001238\"")),
             qPrintable(saida));
    QVERIFY2(
        saida.contains(QStringLiteral("FAIL!  : Esquecida::respostaQueNaoFecha() a modal window no answer "
                                      "took: QMessageBox \"Atenção\" \"Excluir o médico?\"")),
        qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("PASS   : Esquecida::depois()")), qPrintable(saida));
}

// A queued answer that takes its time is left alone: the window is its own until its handler returns.
void TstModalAnswer::respostaDemoradaNaFila()
{
    Janela janela;
    ModalAnswer::onNext([](QWidget *w) {
        QTest::qWait(ModalAnswer::guardGraceMs + 500);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::LeftButton);
    });
    QCOMPARE(janela.exec(), int(QDialog::Accepted));
}

// Likewise a watcher's handler.
void TstModalAnswer::vigiaDemorado()
{
    ModalWatcher watch([](QWidget *w) {
        QTest::qWait(ModalAnswer::guardGraceMs + 500);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::LeftButton);
    });
    Janela janela;
    QCOMPARE(janela.exec(), int(QDialog::Accepted));
    QCOMPARE(watch.texts, QStringList{QStringLiteral("Deseja gravar as alterações?")});
}

void TstModalAnswer::descricao()
{
    Janela janela;
    QCOMPARE(ModalAnswer::describe(&janela),
             QStringLiteral(
                 "QDialog \"Confirmação\" \"Deseja gravar as alterações?\" \"Cartão 6360199110001238\""));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.removeAll(QStringLiteral("--esquecida")) > 0) {
        Esquecida esquecida;
        return QTest::qExec(&esquecida, args);
    }
    TstModalAnswer t;
    return QTest::qExec(&t, args);
}

#include "tst_modalanswer.moc"
