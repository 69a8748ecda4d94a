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
    bool mostra(const QString &msg);

    // Where a window of the given size goes: centred on `centro`, unless that covers `protegida`; then the
    // nearest place inside `tela` that leaves it clear (above, below, beside). Screen coordinates.
    static QPoint posicaoSemCobrir(const QSize &tamanho, const QPoint &centro, const QRect &protegida,
                                   const QRect &tela);

protected:
    struct Aparencia
    {
        QString legenda;
        QColor corJanela;
        QColor corFaixa;
        QColor gradienteInicio;
        QColor gradienteFim;
        QColor corLetreiro;
        QColor corTexto;
        bool textoNegrito = true;
        int largura = 488;
    };

    // The controls every message window has (Letreiro, Label1, Panel1, Bsim).
    struct Moldura
    {
        QLabel *letreiro = nullptr;
        QLabel *texto = nullptr;
        QWidget *faixa = nullptr;
        QPushButton *sim = nullptr;
    };
    struct FormularioProprio
    {};

    // The message windows: the shared form, "OK" filling the strip.
    explicit MessageWindow(const Aparencia &aparencia);
    // A window with a form of its own: it sets up its form, then calls montaMoldura.
    MessageWindow(Aparencia aparencia, FormularioProprio proprio);
    // Applies the colours and fonts of the window kind to the form's controls.
    void montaMoldura(const Moldura &moldura);

    // The banner a message window sets each time it shows; the confirmation window sets its own.
    virtual QString textoLetreiro() const = 0;
    void showEvent(QShowEvent *event) override;
    void BsimClick();

    // Short layout up to 40 characters, long layout above, as the window kind gives them.
    void aplicaLayout(const QString &texto, int pontosCurto, int alturaCurta, int pontosLongo, int baseLonga);
    void defineCorJanela(const QColor &cor);
    // Centred on the main window, clear of the widgets a KeepVisible holds.
    void centraNaJanelaPrincipal();
    void paintEvent(QPaintEvent *event) override;

private:
    Aparencia m_aparencia;
    Moldura m_moldura;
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
    QList<const QWidget *> m_anteriores;
};
