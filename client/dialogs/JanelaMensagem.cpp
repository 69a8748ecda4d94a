/*
 * Builds a frameless modal message window with a black banner, a wrapped text and a one-button
 * strip, sized by the message's length. When shown, it centres on the first visible main window,
 * or on the screen. It moves aside from the widgets a MantemVisivel object has registered. Those
 * registrations form one program-wide list that each MantemVisivel replaces and restores on
 * destruction, so nested scopes unwind in reverse order. paintEvent fills the text band between
 * the banner and the strip with a vertical gradient.
 */
#include "JanelaMensagem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The program-wide list of widgets a message must not cover. It holds raw pointers, so the widgets
// must outlive the MantemVisivel object that registered them.
QList<const QWidget *> &protegidos()
{
    static QList<const QWidget *> lista;
    return lista;
}

// These fixed heights also bound the gradient band in paintEvent.
constexpr int alturaLetreiro = 41;
constexpr int alturaFaixa = 41;

QString corCss(const QColor &cor)
{
    return cor.name(QColor::HexRgb);
}
} // namespace

JanelaMensagem::JanelaMensagem(const Aparencia &aparencia)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), gradienteInicio_(aparencia.gradienteInicio),
      gradienteFim_(aparencia.gradienteFim)
{
    setWindowTitle(aparencia.legenda);
    setModal(true);
    setFixedWidth(aparencia.largura);

    Letreiro = new QLabel(QStringLiteral("ATENÇÃO OPERIX"), this);
    Letreiro->setObjectName(QStringLiteral("Letreiro"));
    Letreiro->setAlignment(Qt::AlignCenter);
    Letreiro->setFixedHeight(alturaLetreiro);
    Letreiro->setAutoFillBackground(true);
    Letreiro->setStyleSheet(QStringLiteral("QLabel { background: black; color: %1; font-weight: bold; }")
                                .arg(corCss(aparencia.corLetreiro)));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setBold(aparencia.textoNegrito);
    Label1->setFont(fonte);
    QPalette paleta = Label1->palette();
    paleta.setColor(QPalette::WindowText, aparencia.corTexto);
    Label1->setPalette(paleta);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(alturaFaixa);
    Panel1->setAutoFillBackground(true);

    Bsim = new QPushButton(aparencia.textoBotao, Panel1);
    Bsim->setObjectName(QStringLiteral("Bsim"));
    Bsim->setAutoDefault(true);
    Bsim->setStyleSheet(QStringLiteral("QPushButton { color: green; font-weight: bold; }"));
    Bsim->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *faixa = new QHBoxLayout(Panel1);
    faixa->setContentsMargins(0, 0, 0, 0);
    faixa->setSpacing(0);
    faixa->addWidget(Bsim);
    connect(Bsim, &QPushButton::clicked, this, &JanelaMensagem::BsimClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Letreiro);
    layout->addWidget(Label1, 1);
    layout->addWidget(Panel1);

    // This also paints the strip in the window colour. The next lines then give the strip its own
    // colour, so the order matters.
    defineCorJanela(aparencia.corJanela);
    QPalette corFaixa = Panel1->palette();
    corFaixa.setColor(QPalette::Window, aparencia.corFaixa);
    Panel1->setPalette(corFaixa);
}

// Up to 40 characters use the short font size and a fixed height. Longer texts get the long size
// and a height of their length plus the base. With mostra's values, 30 characters give 20 points
// at 250 pixels, and 100 characters give 14 points at 310 pixels.
void JanelaMensagem::aplicaLayout(const QString &texto, int pontosCurto, int alturaCurta, int pontosLongo,
                                  int baseLonga)
{
    const auto n = static_cast<int>(texto.size());
    QFont fonte = Label1->font();
    fonte.setPointSize(n <= 40 ? pontosCurto : pontosLongo);
    Label1->setFont(fonte);
    setFixedHeight(n <= 40 ? alturaCurta : n + baseLonga);
    Label1->setText(texto);
}

bool JanelaMensagem::mostra(const QString &msg)
{
    aplicaLayout(msg, 20, 250, 14, 210);
    // exec() blocks until the button accepts. The result is always true.
    exec();
    return true;
}

void JanelaMensagem::showEvent(QShowEvent *event)
{
    // The window is placed before the base class shows it. Its width was fixed in the constructor
    // and its height by aplicaLayout.
    centraNaJanelaPrincipal();
    QDialog::showEvent(event);
    // The banner text is refreshed from textoLetreiro() on every show.
    Letreiro->setText(textoLetreiro());
    Bsim->setFocus();
}

void JanelaMensagem::BsimClick()
{
    accept();
}

void JanelaMensagem::defineCorJanela(const QColor &cor)
{
    QPalette janela = palette();
    janela.setColor(QPalette::Window, cor);
    setPalette(janela);
    QPalette faixa = Panel1->palette();
    faixa.setColor(QPalette::Window, cor);
    Panel1->setPalette(faixa);
}

void JanelaMensagem::centraNaJanelaPrincipal()
{
    QRect area;
    const QWidgetList janelas = QApplication::topLevelWidgets();
    // The first visible main window gives the area to centre on.
    for (QWidget *janela : janelas) {
        if (qobject_cast<QMainWindow *>(janela) && janela->isVisible()) {
            area = janela->frameGeometry();
            break;
        }
    }
    if (area.isEmpty() && screen())
        area = screen()->availableGeometry();
    const QRect protegida = MantemVisivel::area();
    // The screen is taken from the protected area's centre, so clamping keeps the message on the
    // screen where those widgets are.
    QScreen *tela = protegida.isEmpty() ? nullptr : QGuiApplication::screenAt(protegida.center());
    if (!tela)
        tela = screen();
    move(posicaoSemCobrir(size(), area.center(), protegida, tela ? tela->availableGeometry() : QRect()));
}

QPoint JanelaMensagem::posicaoSemCobrir(const QSize &tamanho, const QPoint &centro, const QRect &protegida,
                                        const QRect &tela)
{
    // The centred position is kept when nothing is protected or nothing is covered.
    QRect centrada(QPoint(0, 0), tamanho);
    centrada.moveCenter(centro);
    if (protegida.isEmpty() || !centrada.intersects(protegida))
        return centrada.topLeft();
    // A small gap, so that the message does not touch what it must leave in sight.
    constexpr int folga = 8;
    QList<QRect> candidatas;
    for (QRect r : {centrada, centrada, centrada, centrada})
        candidatas.append(r);
    // Below, above, right and left of the protected area, each with the gap. For example, a
    // protected rectangle ending at y 199 puts the candidate below at top 208.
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
        // A candidate still covering the protected area after clamping is dropped.
        if (r.intersects(protegida))
            continue;
        const QPoint d = r.center() - centrada.center();
        // The squared distance is computed in qint64, so large coordinates cannot overflow int.
        const qint64 distancia = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // Because the comparison is strict, ties go to the earlier candidate in the order below,
        // above, right, left.
        if (menorDistancia < 0 || distancia < menorDistancia) {
            menorDistancia = distancia;
            melhor = r;
        }
    }
    // No room anywhere (a screen smaller than both together): the message goes below, as far as it can.
    return menorDistancia < 0 ? candidatas[0].topLeft() : melhor.topLeft();
}

// The previous list is saved and replaced, and the destructor puts it back.
MantemVisivel::MantemVisivel(const QList<const QWidget *> &widgets) : m_anteriores(protegidos())
{
    protegidos() = widgets;
}

MantemVisivel::~MantemVisivel()
{
    protegidos() = m_anteriores;
}

QRect MantemVisivel::area()
{
    QRect area;
    // Hidden widgets are skipped. With none visible, the area is empty and the message stays
    // centred.
    for (const QWidget *w : std::as_const(protegidos()))
        if (w->isVisible())
            area = area.united(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return area;
}

void JanelaMensagem::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The gradient runs vertically from the banner's bottom to the strip's top.
    QLinearGradient gradiente(0, Letreiro->height(), 0, height() - Panel1->height());
    gradiente.setColorAt(0, gradienteInicio_);
    gradiente.setColorAt(1, gradienteFim_);
    // The whole window gets the window colour first. The band between the banner and the strip is
    // then painted over with the gradient.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, Letreiro->height(), width(), height() - Letreiro->height() - Panel1->height()),
                     gradiente);
    QDialog::paintEvent(event);
}
