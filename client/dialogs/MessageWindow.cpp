/*
 * Builds the shared message-window frame and places it on screen. The shared-form constructor
 * builds the form and calls setUpFrame; an OwnForm subclass builds its own form first and then
 * calls setUpFrame itself. Each show sizes the text by its length, centres the window on the
 * visible main window clear of the widgets held by the most recent KeepVisible, and paints a
 * gradient between banner and strip. KeepVisible guards share one static widget list, and each
 * guard restores the list it replaced.
 */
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
// The widget list installed by the most recent KeepVisible guard; starts empty.
QList<const QWidget *> &guardedWidgets()
{
    static QList<const QWidget *> list;
    return list;
}

QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}
} // namespace

// Sets up no form, so m_ui stays null; the subclass must call setUpFrame before showing, since
// showEvent and paintEvent use the Frame pointers.
MessageWindow::MessageWindow(Appearance appearance, OwnForm /*ownForm*/)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_appearance(std::move(appearance))
{}

MessageWindow::MessageWindow(const Appearance &appearance) : MessageWindow(appearance, OwnForm{})
{
    m_ui = std::make_unique<Ui::MessageWindow>();
    m_ui->setupUi(this);
    setUpFrame({m_ui->Letreiro, m_ui->Label1, m_ui->Panel1, m_ui->Bsim});
    // OK only accepts, which ends exec.
    connect(m_ui->Bsim, &QPushButton::clicked, this, &MessageWindow::BsimClick);
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::setUpFrame(const Frame &frame)
{
    m_frame = frame;
    setWindowTitle(m_appearance.caption);
    setFixedWidth(m_appearance.width);

    m_frame.banner->setStyleSheet(
        QStringLiteral("QLabel { background: black; color: %1; font-weight: bold; }")
            .arg(cssColor(m_appearance.bannerColor)));

    QLabel *label = m_frame.text;
    // Transparent so the gradient painted in paintEvent shows behind the text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("Verdana"));
    font.setBold(m_appearance.boldText);
    label->setFont(font);
    QPalette textPalette = label->palette();
    textPalette.setColor(QPalette::WindowText, m_appearance.textColor);
    label->setPalette(textPalette);

    // Order matters: setWindowColor also paints the strip in the window colour, so the strip's own
    // colour must be set after it.
    setWindowColor(m_appearance.windowColor);
    QPalette stripPalette = m_frame.strip->palette();
    stripPalette.setColor(QPalette::Window, m_appearance.stripColor);
    m_frame.strip->setPalette(stripPalette);
}

void MessageWindow::applyLayout(const QString &text, int shortPoints, int shortHeight, int longPoints,
                                int longBase)
{
    const auto n = static_cast<int>(text.size());
    QFont font = m_frame.text->font();
    // With showText's values, a 30-character text gets 20 points and height 250; a 60-character
    // one gets 14 points and height 60 + 210 = 270.
    font.setPointSize(n <= 40 ? shortPoints : longPoints);
    m_frame.text->setFont(font);
    setFixedHeight(n <= 40 ? shortHeight : n + longBase);
    m_frame.text->setText(text);
}

bool MessageWindow::showText(const QString &msg)
{
    applyLayout(msg, 20, 250, 14, 210);
    // The result of exec is dropped, so the function reports true however the window closed.
    exec();
    return true;
}

void MessageWindow::showEvent(QShowEvent *event)
{
    centreOnMainWindow();
    QDialog::showEvent(event);
    // Set on every show, so the banner is refreshed each time, and OK takes the focus for Enter.
    m_frame.banner->setText(bannerText());
    m_frame.yes->setFocus();
}

void MessageWindow::BsimClick()
{
    accept();
}

// Also recolours the strip, so a later call, such as the alert's mensagem, overrides the strip
// colour set in setUpFrame.
void MessageWindow::setWindowColor(const QColor &color)
{
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, color);
    setPalette(windowPalette);
    QPalette stripPalette = m_frame.strip->palette();
    stripPalette.setColor(QPalette::Window, color);
    m_frame.strip->setPalette(stripPalette);
}

void MessageWindow::centreOnMainWindow()
{
    QRect area;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *topLevel : topLevels) {
        if (qobject_cast<QMainWindow *>(topLevel) && topLevel->isVisible()) {
            area = topLevel->frameGeometry();
            break;
        }
    }
    if (area.isEmpty() && screen())
        area = screen()->availableGeometry();
    const QRect guarded = KeepVisible::area();
    // The screen holding the guarded widgets bounds the placement; without guarded widgets it is
    // the window's own screen.
    QScreen *target = guarded.isEmpty() ? nullptr : QGuiApplication::screenAt(guarded.center());
    if (!target)
        target = screen();
    move(placeClearOf(size(), area.center(), guarded, target ? target->availableGeometry() : QRect()));
}

// Tries the four placements that just clear the guarded box, each clamped into screenArea. It
// drops any that still overlap and keeps the one whose centre moves least, by squared distance in
// 64 bits; on a tie the earlier candidate (below, above, right, left) wins. Example: a 150-pixel
// move down beats a 250-pixel move up, 22500 against 62500.
QPoint MessageWindow::placeClearOf(const QSize &windowSize, const QPoint &centre, const QRect &guarded,
                                   const QRect &screenArea)
{
    QRect centred(QPoint(0, 0), windowSize);
    centred.moveCenter(centre);
    if (guarded.isEmpty() || !centred.intersects(guarded))
        return centred.topLeft();
    // A small gap, so that the message does not touch what it must leave in sight.
    constexpr int gap = 8;
    QList<QRect> candidates;
    for (QRect r : {centred, centred, centred, centred})
        candidates.append(r);
    // QRect's bottom and right are inclusive, hence the extra 1 beyond each edge.
    candidates[0].moveTop(guarded.bottom() + 1 + gap);
    candidates[1].moveBottom(guarded.top() - 1 - gap);
    candidates[2].moveLeft(guarded.right() + 1 + gap);
    candidates[3].moveRight(guarded.left() - 1 - gap);
    QRect best;
    qint64 nearest = -1;
    // r is a copy, so clamping leaves candidates untouched.
    for (QRect r : candidates) {
        // Kept on the screen where it fits.
        if (screenArea.isValid()) {
            if (r.right() > screenArea.right())
                r.moveRight(screenArea.right());
            if (r.left() < screenArea.left())
                r.moveLeft(screenArea.left());
            if (r.bottom() > screenArea.bottom())
                r.moveBottom(screenArea.bottom());
            if (r.top() < screenArea.top())
                r.moveTop(screenArea.top());
        }
        if (r.intersects(guarded))
            continue;
        const QPoint d = r.center() - centred.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            best = r;
        }
    }
    // No room anywhere (a screen smaller than both together): the message goes below, as far as it can.
    return nearest < 0 ? candidates[0].topLeft() : best.topLeft();
}

// Saves the list in force and installs its own, so guards nest: the inner guard's widgets apply
// until it is destroyed and the outer list returns.
KeepVisible::KeepVisible(const QList<const QWidget *> &widgets) : m_previous(guardedWidgets())
{
    guardedWidgets() = widgets;
}

KeepVisible::~KeepVisible()
{
    guardedWidgets() = m_previous;
}

QRect KeepVisible::area()
{
    QRect area;
    for (const QWidget *w : std::as_const(guardedWidgets()))
        if (w->isVisible())
            area = area.united(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return area;
}

void MessageWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const int top = m_frame.banner->height();
    const int base = m_frame.strip->height();
    QLinearGradient gradient(0, top, 0, height() - base);
    gradient.setColorAt(0, m_appearance.gradientStart);
    gradient.setColorAt(1, m_appearance.gradientEnd);
    // The window colour first fills everything, so it shows behind banner and strip; the gradient
    // then covers only the band between them.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, top, width(), height() - top - base), gradient);
    QDialog::paintEvent(event);
}
