#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QRect>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class MessageWindow;
}

// Common frame of the four message windows: borderless and modal, a banner on top, the message in the
// middle over a vertical gradient, a button strip below.
class MessageWindow : public QDialog
{
    Q_OBJECT
public:
    ~MessageWindow() override;

    // Message windows: layout by length, the text, shown modally; true once closed.
    bool showText(const QString &msg);

    // Where a window of the given size goes: centred on `centre`, unless that covers `guarded`; then the
    // nearest place inside `screenArea` that leaves it clear (above, below, beside). Screen coordinates.
    static QPoint placeClearOf(const QSize &windowSize, const QPoint &centre, const QRect &guarded,
                               const QRect &screenArea);

protected:
    struct Appearance
    {
        QString caption;
        QColor windowColor;
        QColor stripColor;
        QColor gradientStart;
        QColor gradientEnd;
        QColor bannerColor;
        QColor textColor;
        bool boldText = true;
        int width = 488;
    };

    // The controls every message window has (Letreiro, Label1, Panel1, Bsim).
    struct Frame
    {
        QLabel *banner = nullptr;
        QLabel *text = nullptr;
        QWidget *strip = nullptr;
        QPushButton *yes = nullptr;
    };
    struct OwnForm
    {};

    // The message windows: the shared form, "OK" filling the strip.
    explicit MessageWindow(const Appearance &appearance);
    // A window with a form of its own: it sets up its form, then calls setUpFrame.
    MessageWindow(Appearance appearance, OwnForm ownForm);
    // Applies the colours and fonts of the window kind to the form's controls.
    void setUpFrame(const Frame &frame);

    // The banner a message window sets each time it shows; the confirmation window sets its own.
    virtual QString bannerText() const = 0;
    void showEvent(QShowEvent *event) override;
    void BsimClick();

    // Short layout up to 40 characters, long layout above, as the window kind gives them.
    void applyLayout(const QString &text, int shortPoints, int shortHeight, int longPoints, int longBase);
    void setWindowColor(const QColor &color);
    // Centred on the main window, clear of the widgets a KeepVisible holds.
    void centreOnMainWindow();
    void paintEvent(QPaintEvent *event) override;

private:
    Appearance m_appearance;
    Frame m_frame;
    std::unique_ptr<Ui::MessageWindow> m_ui;
};

// While it lives, the message windows keep clear of these widgets: a number the operator must read stays in
// sight under the message that announces it. A guard on the stack, shorter-lived than the widgets.
class KeepVisible
{
public:
    explicit KeepVisible(const QList<const QWidget *> &widgets);
    ~KeepVisible();
    KeepVisible(const KeepVisible &) = delete;
    KeepVisible &operator=(const KeepVisible &) = delete;

    // The screen rectangle the visible ones take together; empty when none is visible.
    static QRect area();

private:
    QList<const QWidget *> m_previous;
};
