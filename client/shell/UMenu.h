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
    QString prefixoConfigurado;

    void AplicaAcessos();
    // Operator code and name in status panel 1.
    void MostraOperador();
    // Text of the status panel at indice (0 to 3).
    QString textoPainel(int indice) const;
    void defineTextoPainel(int indice, const QString &texto);

    // Opens a child window of type T inside the frame, or brings the open one forward; decided only from
    // the open child windows.
    template <typename T> T *AbreJanelaMDI()
    {
        const QList<QMdiSubWindow *> filhas = areaFilhas()->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow *filha : filhas) {
            if (auto *janela = qobject_cast<T *>(filha->widget())) {
                trazParaFrente(filha);
                return janela;
            }
        }
        auto *janela = new T();
        adicionaFilha(janela);
        return janela;
    }

    // One child: tile (it fills the area); two or more: cascade.
    void OrganizaFilhas();

signals:
    // The start-up login succeeded and the window offers its functions.
    void startupLoginDone();

protected:
    // Child windows are asked to close first, so a running report stops at its next row.
    void closeEvent(QCloseEvent *evento) override;

private:
    QMdiArea *areaFilhas() const;
    void Timer1Timer();
    void bProfissionaisClick();
    void bSubCPClick();
    void bAutorizacaoClick();
    void bRelatorioClick();
    void JvXPButton1Click();
    void JvXPButton24Click();
    void JvXPButton14Click();
    void trazParaFrente(QMdiSubWindow *filha);
    void adicionaFilha(QWidget *janela);
    void tileHorizontal();
    // Closes the frames whose window is gone.
    void fechaMoldurasVazias();
    // Runs a window opener; an error leaving it is shown in the standard error box.
    void protegido(const std::function<void()> &acao);

    std::unique_ptr<Ui::TFMenu> m_ui;
    QList<QLabel *> m_paineis; // the four status panels
    QTimer *m_timer1 = nullptr;
};

extern TFMenu *FMenu;
