#include "client/dialogs/MessageWindow.h"
#include "ui_MessageWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {
QList<const QWidget *> &protegidos()
{
    static QList<const QWidget *> lista;
    return lista;
}

QString corCss(const QColor &cor)
{
    return cor.name(QColor::HexRgb);
}
} // namespace

MessageWindow::MessageWindow(Aparencia aparencia, FormularioProprio /*proprio*/)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_aparencia(std::move(aparencia))
{}

MessageWindow::MessageWindow(const Aparencia &aparencia) : MessageWindow(aparencia, FormularioProprio{})
{
    m_ui = std::make_unique<Ui::MessageWindow>();
    m_ui->setupUi(this);
    montaMoldura({m_ui->Letreiro, m_ui->Label1, m_ui->Panel1, m_ui->Bsim});
    connect(m_ui->Bsim, &QPushButton::clicked, this, &MessageWindow::BsimClick);
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::montaMoldura(const Moldura &moldura)
{
    m_moldura = moldura;
    setWindowTitle(m_aparencia.legenda);
    setFixedWidth(m_aparencia.largura);

    m_moldura.letreiro->setStyleSheet(
        QStringLiteral("QLabel { background: black; color: %1; font-weight: bold; }")
            .arg(corCss(m_aparencia.corLetreiro)));

    QLabel *texto = m_moldura.texto;
    texto->setAttribute(Qt::WA_TranslucentBackground);
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setBold(m_aparencia.textoNegrito);
    texto->setFont(fonte);
    QPalette paleta = texto->palette();
    paleta.setColor(QPalette::WindowText, m_aparencia.corTexto);
    texto->setPalette(paleta);

    defineCorJanela(m_aparencia.corJanela);
    QPalette corFaixa = m_moldura.faixa->palette();
    corFaixa.setColor(QPalette::Window, m_aparencia.corFaixa);
    m_moldura.faixa->setPalette(corFaixa);
}

void MessageWindow::aplicaLayout(const QString &texto, int pontosCurto, int alturaCurta, int pontosLongo,
                                 int baseLonga)
{
    const auto n = static_cast<int>(texto.size());
    QFont fonte = m_moldura.texto->font();
    fonte.setPointSize(n <= 40 ? pontosCurto : pontosLongo);
    m_moldura.texto->setFont(fonte);
    setFixedHeight(n <= 40 ? alturaCurta : n + baseLonga);
    m_moldura.texto->setText(texto);
}

bool MessageWindow::mostra(const QString &msg)
{
    aplicaLayout(msg, 20, 250, 14, 210);
    exec();
    return true;
}

void MessageWindow::showEvent(QShowEvent *event)
{
    centraNaJanelaPrincipal();
    QDialog::showEvent(event);
    m_moldura.letreiro->setText(textoLetreiro());
    m_moldura.sim->setFocus();
}

void MessageWindow::BsimClick()
{
    accept();
}

void MessageWindow::defineCorJanela(const QColor &cor)
{
    QPalette janela = palette();
    janela.setColor(QPalette::Window, cor);
    setPalette(janela);
    QPalette faixa = m_moldura.faixa->palette();
    faixa.setColor(QPalette::Window, cor);
    m_moldura.faixa->setPalette(faixa);
}

void MessageWindow::centraNaJanelaPrincipal()
{
    QRect area;
    const QWidgetList janelas = QApplication::topLevelWidgets();
    for (QWidget *janela : janelas) {
        if (qobject_cast<QMainWindow *>(janela) && janela->isVisible()) {
            area = janela->frameGeometry();
            break;
        }
    }
    if (area.isEmpty() && screen())
        area = screen()->availableGeometry();
    const QRect protegida = KeepVisible::area();
    QScreen *tela = protegida.isEmpty() ? nullptr : QGuiApplication::screenAt(protegida.center());
    if (!tela)
        tela = screen();
    move(posicaoSemCobrir(size(), area.center(), protegida, tela ? tela->availableGeometry() : QRect()));
}

QPoint MessageWindow::posicaoSemCobrir(const QSize &tamanho, const QPoint &centro, const QRect &protegida,
                                       const QRect &tela)
{
    QRect centrada(QPoint(0, 0), tamanho);
    centrada.moveCenter(centro);
    if (protegida.isEmpty() || !centrada.intersects(protegida))
        return centrada.topLeft();
    // A small gap, so that the message does not touch what it must leave in sight.
    constexpr int folga = 8;
    QList<QRect> candidatas;
    for (QRect r : {centrada, centrada, centrada, centrada})
        candidatas.append(r);
    candidatas[0].moveTop(protegida.bottom() + 1 + folga);
    candidatas[1].moveBottom(protegida.top() - 1 - folga);
    candidatas[2].moveLeft(protegida.right() + 1 + folga);
    candidatas[3].moveRight(protegida.left() - 1 - folga);
    QRect melhor;
    qint64 menorDistancia = -1;
    for (QRect r : candidatas) {
        // Kept on the screen where it fits.
        if (tela.isValid()) {
            if (r.right() > tela.right())
                r.moveRight(tela.right());
            if (r.left() < tela.left())
                r.moveLeft(tela.left());
            if (r.bottom() > tela.bottom())
                r.moveBottom(tela.bottom());
            if (r.top() < tela.top())
                r.moveTop(tela.top());
        }
        if (r.intersects(protegida))
            continue;
        const QPoint d = r.center() - centrada.center();
        const qint64 distancia = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (menorDistancia < 0 || distancia < menorDistancia) {
            menorDistancia = distancia;
            melhor = r;
        }
    }
    // No room anywhere (a screen smaller than both together): the message goes below, as far as it can.
    return menorDistancia < 0 ? candidatas[0].topLeft() : melhor.topLeft();
}

KeepVisible::KeepVisible(const QList<const QWidget *> &widgets) : m_anteriores(protegidos())
{
    protegidos() = widgets;
}

KeepVisible::~KeepVisible()
{
    protegidos() = m_anteriores;
}

QRect KeepVisible::area()
{
    QRect area;
    for (const QWidget *w : std::as_const(protegidos()))
        if (w->isVisible())
            area = area.united(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return area;
}

void MessageWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const int topo = m_moldura.letreiro->height();
    const int base = m_moldura.faixa->height();
    QLinearGradient gradiente(0, topo, 0, height() - base);
    gradiente.setColorAt(0, m_aparencia.gradienteInicio);
    gradiente.setColorAt(1, m_aparencia.gradienteFim);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, topo, width(), height() - topo - base), gradiente);
    QDialog::paintEvent(event);
}
