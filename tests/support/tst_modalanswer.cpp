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
class MessageLikeDialog : public QDialog
{
public:
    MessageLikeDialog()
    {
        setWindowTitle(QStringLiteral("Confirmação"));
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral("Deseja gravar as alterações?"), this);
        label->setObjectName(QStringLiteral("Label1"));
        layout->addWidget(label);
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
class Forgotten : public QObject
{
    Q_OBJECT

private slots:
    void noAnswer()
    {
        MessageLikeDialog dialog;
        dialog.exec();
        QVERIFY(true);
    }
    void answerThatClosesNothing()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("Excluir o médico?"),
                        QMessageBox::Yes | QMessageBox::No);
        ModalAnswer::onNext([](QWidget *) {}); // answers, but closes nothing
        box.exec();
    }
    void testAfter() { QVERIFY(true); }
};

class TstModalAnswer : public QObject
{
    Q_OBJECT

private slots:
    void forgottenWindowFailsWithItsTexts();
    void slowQueuedAnswerIsLeftAlone();
    void slowWatcherIsLeftAlone();
    void describeNamesClassTitleAndTexts();
};

// The forgotten windows fail their tests with the window's title and texts, well before any time-out.
void TstModalAnswer::forgottenWindowFailsWithItsTexts()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--forgotten")});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(output));
    QCOMPARE(child.exitCode(), 2); // two failed tests
    QVERIFY2(output.contains(QStringLiteral("FAIL!  : Forgotten::noAnswer() a modal window no answer took: "
                                            "QDialog \"Confirmação\" \"Deseja gravar as alterações?\" "
                                            "\"Cartão 6360199110001238\"")),
             qPrintable(output));
    QVERIFY2(output.contains(
                 QStringLiteral("FAIL!  : Forgotten::answerThatClosesNothing() a modal window no answer "
                                "took: QMessageBox \"Atenção\" \"Excluir o médico?\"")),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("PASS   : Forgotten::testAfter()")), qPrintable(output));
}

// A queued answer that takes its time is left alone: the window is its own until its handler returns.
void TstModalAnswer::slowQueuedAnswerIsLeftAlone()
{
    MessageLikeDialog dialog;
    ModalAnswer::onNext([](QWidget *w) {
        QTest::qWait(ModalAnswer::kGuardGraceMs + 500);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

// Likewise a watcher's handler.
void TstModalAnswer::slowWatcherIsLeftAlone()
{
    ModalWatcher watch([](QWidget *w) {
        QTest::qWait(ModalAnswer::kGuardGraceMs + 500);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Bok")), Qt::LeftButton);
    });
    MessageLikeDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(watch.texts, QStringList{QStringLiteral("Deseja gravar as alterações?")});
}

void TstModalAnswer::describeNamesClassTitleAndTexts()
{
    MessageLikeDialog dialog;
    QCOMPARE(ModalAnswer::describe(&dialog),
             QStringLiteral(
                 "QDialog \"Confirmação\" \"Deseja gravar as alterações?\" \"Cartão 6360199110001238\""));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    if (args.removeAll(QStringLiteral("--forgotten")) > 0) {
        Forgotten forgotten;
        return QTest::qExec(&forgotten, args);
    }
    TstModalAnswer t;
    return QTest::qExec(&t, args);
}

#include "tst_modalanswer.moc"
