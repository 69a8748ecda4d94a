#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class TFMenu;
}

// The main window: a multiple-document frame with the function buttons and the status bar.
class TFMenu : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFMenu(QWidget *parent = nullptr);
    ~TFMenu() override;

    // The card issuer prefix of the settings, put into the login state after the start-up login.
    QString configuredCardPrefix;

    void AplicaAcessos();
    // Operator code and name in status panel 1.
    void showOperator();
    // Text of the status panel at index (0 to 3).
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);

    // Opens a child window of type T inside the frame, or brings the open one forward; decided only from
    // the open child windows.
    template <typename T> T *AbreJanelaMDI()
    {
        const QList<QMdiSubWindow *> children = childArea()->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow *child : children) {
            if (auto *childWindow = qobject_cast<T *>(child->widget())) {
                bringForward(child);
                return childWindow;
            }
        }
        auto *childWindow = new T();
        addChild(childWindow);
        return childWindow;
    }

    // One child: tile (it fills the area); two or more: cascade.
    void arrangeChildren();

signals:
    // The start-up login succeeded and the window offers its functions.
    void startupLoginDone();

protected:
    // Child windows are asked to close first, so a running report stops at its next row.
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *childArea() const;
    void Timer1Timer();
    void bProfissionaisClick();
    void bSubCPClick();
    void bAutorizacaoClick();
    void bRelatorioClick();
    void JvXPButton1Click();
    void JvXPButton24Click();
    void JvXPButton14Click();
    void bringForward(QMdiSubWindow *child);
    void addChild(QWidget *childWindow);
    void tileHorizontal();
    // Closes the frames whose window is gone.
    void closeEmptyFrames();
    // Runs a window opener; an error leaving it is shown in the standard error box.
    void guarded(const std::function<void()> &action);

    std::unique_ptr<Ui::TFMenu> m_ui;
    QList<QLabel *> m_panels; // the four status panels
    QTimer *m_timer1 = nullptr;
};

extern TFMenu *FMenu;
