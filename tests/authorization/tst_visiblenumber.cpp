#include "client/authorization/UAutorizaoProced.h"
#include "client/dialogs/MessageWindow.h"
#include "client/shell/Openers.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

// The authorization number on the real screen while "Autorizado" is up. Run under Xvfb at the screen sizes
// operators have (visible_number.sh): the screen's own pixels are read back, so a window that covers the
// field shows, which a widget's own value never would.
class TstVisibleNumber : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placeClearOf_data();
    void placeClearOf();
    void numberOnScreen_data();
    void numberOnScreen();

private:
    ClientEnvironment m_env;
};

namespace {
// The part of `imagem` drawn in the field's red text colour.
int pixelsVermelhos(const QImage &imagem)
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            n += c.red() > 160 && c.green() < 100 && c.blue() < 100;
        }
    return n;
}

QString texto(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Share of pixels that agree between two images of the same size.
double iguais(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int l = 0; l < x.height(); ++l)
        for (int c = 0; c < x.width(); ++c)
            n += x.pixel(c, l) == y.pixel(c, l);
    return double(n) / (double(x.width()) * x.height());
}
} // namespace

void TstVisibleNumber::initTestCase()
{
    QVERIFY(m_env.start());
}

void TstVisibleNumber::init()
{
    m_env.reset();
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().PrefixoCartao = QStringLiteral("636019");
}

void TstVisibleNumber::placeClearOf_data()
{
    QTest::addColumn<QRect>("tela");
    QTest::addColumn<QPoint>("centro");
    QTest::addColumn<QRect>("protegida");
    QTest::addColumn<bool>("centrada");
    QTest::newRow("clear of the field: stays centred")
        << QRect(0, 0, 1280, 800) << QPoint(640, 400) << QRect(400, 650, 400, 30) << true;
    QTest::newRow("over the field: moves above")
        << QRect(0, 0, 1280, 800) << QPoint(640, 400) << QRect(340, 380, 600, 30) << false;
    QTest::newRow("field near the top: moves below")
        << QRect(0, 0, 1280, 800) << QPoint(640, 120) << QRect(340, 60, 600, 30) << false;
    QTest::newRow("short screen, field in the middle")
        << QRect(0, 0, 1366, 768) << QPoint(683, 384) << QRect(380, 360, 600, 40) << false;
    QTest::newRow("no field") << QRect(0, 0, 1920, 1080) << QPoint(960, 540) << QRect() << true;
}

void TstVisibleNumber::placeClearOf()
{
    QFETCH(QRect, tela);
    QFETCH(QPoint, centro);
    QFETCH(QRect, protegida);
    QFETCH(bool, centrada);
    const QSize tamanho(576, 250);
    const QRect r(MessageWindow::placeClearOf(tamanho, centro, protegida, tela), tamanho);
    QVERIFY(!r.intersects(protegida));
    QVERIFY(tela.contains(r));
    QCOMPARE(r.center() == centro || r.center() == centro - QPoint(1, 1), centrada);
}

void TstVisibleNumber::numberOnScreen_data()
{
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("principal"); // the main window: "maximizada", or a normal window's corner
    for (const char *principal : {"maximizada", "normal acima à esquerda", "normal abaixo à direita"}) {
        QTest::addRow("holder, main window %s", principal)
            << QStringLiteral("6360199110001238") << QStringLiteral("41998765432")
            << QString::fromUtf8(principal);
        QTest::addRow("dependent, main window %s", principal)
            << QStringLiteral("91000123000002") << QString() << QString::fromUtf8(principal);
    }
}

void TstVisibleNumber::numberOnScreen()
{
    QFETCH(QString, cartao);
    QFETCH(QString, fone);
    QFETCH(QString, principal);
    QScreen *tela = QGuiApplication::primaryScreen();
    const QRect area = tela->availableGeometry();

    // The main window as the program shows it. Without a window manager a maximised window keeps its
    // size, so it is given the whole screen by hand.
    QMainWindow menu;
    menu.setWindowTitle(QStringLiteral("Rodarezuror"));
    if (principal == QLatin1String("maximizada")) {
        menu.setGeometry(area);
        menu.showMaximized();
    } else {
        const QSize normal(area.width() * 2 / 3, area.height() * 2 / 3);
        menu.setGeometry(principal.contains(QLatin1String("acima"))
                             ? QRect(area.topLeft(), normal)
                             : QRect(QPoint(0, 0), normal)
                                   .translated(area.bottomRight() - QPoint(normal.width(), normal.height())));
        menu.show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    // The authorization window placed by the program's own opener.
    TFAutorizacaoSP w(&menu);
    auto *Ecartao = control<QLineEdit>(&w, "Ecartao");
    auto *Emedico = control<QComboBox>(&w, "Emedico");
    auto *Eprocedimento = control<QComboBox>(&w, "Eprocedimento");
    auto *EFone = control<QLineEdit>(&w, "EFone");
    auto *Eautorizacao = control<QLineEdit>(&w, "Eautorizacao");
    auto *bOK = control<QPushButton>(&w, "bOK");
    QVERIFY(Ecartao && Emedico && Eprocedimento && EFone && Eautorizacao && bOK);
    prepareModal(&w, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTest::qWait(100);
    Ecartao->setFocus();
    QTest::keyClicks(Ecartao, cartao);
    QTest::keyClick(Ecartao, Qt::Key_Return);
    QTRY_VERIFY(bOK->isEnabled());
    Emedico->setCurrentIndex(2);
    Eprocedimento->setCurrentIndex(3);
    if (!fone.isEmpty()) {
        EFone->setFocus();
        EFone->setCursorPosition(0);
        QTest::keyClicks(EFone, fone);
    }

    QStringList falhas;
    QString numero;
    int vezes = 0;
    ModalWatcher vistas([&](QWidget *janela) {
        ++vezes;
        if (!QTest::qWaitForWindowExposed(janela))
            falhas << QStringLiteral("the message did not show");
        QTest::qWait(300); // both windows painted
        numero = Eautorizacao->text();
        const QRect campo(Eautorizacao->mapToGlobal(QPoint(0, 0)), Eautorizacao->size());
        const QRect mensagem = janela->frameGeometry();
        if (!Eautorizacao->isVisible())
            falhas << QStringLiteral("the number's field is hidden");
        if (campo.intersects(mensagem))
            falhas << QStringLiteral("the message %1 covers the field %2").arg(texto(mensagem), texto(campo));
        if (!tela->geometry().contains(campo))
            falhas << QStringLiteral("the field %1 is off the screen").arg(texto(campo));
        // What the screen shows where the field is: the field as it draws itself, red digits included.
        const QImage naTela =
            tela->grabWindow(0, campo.x(), campo.y(), campo.width(), campo.height()).toImage();
        const QImage proprio = Eautorizacao->grab().toImage();
        if (pixelsVermelhos(naTela) < 15)
            falhas << QStringLiteral("no red digits on the screen where the number is");
        if (iguais(naTela, proprio) < 0.9)
            falhas << QStringLiteral("the screen shows something else over the field (%1% alike)")
                          .arg(qRound(iguais(naTela, proprio) * 100));
        QTest::keyClick(janela, Qt::Key_Return);
    });
    QTest::mouseClick(bOK, Qt::LeftButton);

    QTRY_COMPARE(vezes, 1);
    QCOMPARE(vistas.texts, QStringList{QStringLiteral("Autorizado")});
    QVERIFY(!numero.isEmpty());
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
    w.close();
}

QTEST_MAIN(TstVisibleNumber)
#include "tst_visiblenumber.moc"
