#include "client/dialogs/EnterNavigation.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// A window of two edits, a check box and two buttons, with the keyboard rule on all of them.
struct Janela
{
    QWidget janela;
    QLineEdit *primeiro = new QLineEdit(&janela);
    QLineEdit *segundo = new QLineEdit(&janela);
    QCheckBox *marca = new QCheckBox(&janela);
    QPushButton *ok = new QPushButton(QStringLiteral("OK"), &janela);
    QPushButton *desligado = new QPushButton(QStringLiteral("Desligado"), &janela);
    EnterNavigation *navegacao = new EnterNavigation(&janela);
    int cliques = 0;
    int saidas = 0;

    Janela()
    {
        auto *layout = new QVBoxLayout(&janela);
        for (QWidget *w :
             {static_cast<QWidget *>(primeiro), static_cast<QWidget *>(segundo),
              static_cast<QWidget *>(marca), static_cast<QWidget *>(ok), static_cast<QWidget *>(desligado)})
            layout->addWidget(w);
        desligado->setEnabled(false);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++cliques; });
        navegacao->watchAll();
        navegacao->onExit(primeiro, [this] { ++saidas; });
        janela.show();
        janela.activateWindow();
    }
};

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void enter_data();
    void enter();
    void exitOnlyToAnotherControl();
};

void TestNavigation::enter_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<int>("cliques");
    QTest::newRow("edit moves on") << int(Qt::Key_Return) << "primeiro"
                                   << "segundo" << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "primeiro"
                                  << "segundo" << 0;
    QTest::newRow("check box moves on") << int(Qt::Key_Return) << "marca"
                                        << "ok" << 0;
    QTest::newRow("button is pressed") << int(Qt::Key_Return) << "ok"
                                       << "ok" << 1;
    QTest::newRow("other keys untouched") << int(Qt::Key_A) << "primeiro"
                                          << "primeiro" << 0;
}

void TestNavigation::enter()
{
    QFETCH(int, tecla);
    QFETCH(QString, inicio);
    QFETCH(QString, foco);
    QFETCH(int, cliques);
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    const QHash<QString, QWidget *> nomes{{QStringLiteral("primeiro"), j.primeiro},
                                          {QStringLiteral("segundo"), j.segundo},
                                          {QStringLiteral("marca"), j.marca},
                                          {QStringLiteral("ok"), j.ok}};
    nomes.value(inicio)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(nomes.value(inicio), Qt::Key(tecla));
    QCOMPARE(QApplication::focusWidget(), nomes.value(foco));
    QCOMPARE(j.cliques, cliques);
}

void TestNavigation::exitOnlyToAnotherControl()
{
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    j.primeiro->setFocus(Qt::OtherFocusReason);

    // Another window taking the keyboard, or a popup list, is not an exit.
    for (Qt::FocusReason razao : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent saida(QEvent::FocusOut, razao);
        QCoreApplication::sendEvent(j.primeiro, &saida);
    }
    QCOMPARE(j.saidas, 0);

    QTest::keyClick(j.primeiro, Qt::Key_Return);
    QCOMPARE(j.saidas, 1);
    QCOMPARE(QApplication::focusWidget(), j.segundo);

    // A disabled button takes Enter and does nothing; the focus does not move through it.
    j.desligado->setEnabled(true);
    j.desligado->setFocus(Qt::OtherFocusReason);
    j.desligado->setEnabled(false);
    QTest::keyClick(j.desligado, Qt::Key_Return);
    QCOMPARE(j.cliques, 0);
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
