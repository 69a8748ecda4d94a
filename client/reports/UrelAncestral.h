#pragma once

#include "client/app/DataSet.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TFrelAncestral;
}

// True once the operator confirmed the abort of the running report; the report's loop reads it before each
// row.
extern bool AbortaImpressao;

// Base of the report windows: a child window of the main window with print, abort, configure and close,
// a status bar for progress texts and the tables of the report's queries. Derived windows put their inputs
// in Panel2 (colocaEntradas) and supply BokClick.
class TFrelAncestral : public QWidget
{
    Q_OBJECT
public:
    explicit TFrelAncestral(QWidget *parent = nullptr);
    ~TFrelAncestral() override;

    DataSet tTempA;
    DataSet tTempB;
    DataSet tTempC;

    // true: ready (print, configure, close); false: printing (only abort). Clears AbortaImpressao and the
    // progress texts.
    void botoes(bool _flag);
    // Whether a report is running (between botoes(false) and botoes(true)).
    bool imprimindo() const { return m_imprimindo; }

    virtual void FormShow();
    virtual void BconfigClick();
    virtual void BokClick() {}
    virtual bool FormCanResize() { return false; }
    void BabortaClick();
    void BfecharClick();
    void AcfecharExecute();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    // Puts the report's inputs into Panel2, above a stretch.
    void colocaEntradas(QWidget *entradas);
    // The base form's controls, for the report's own handlers.
    Ui::TFrelAncestral *ui() const { return m_ui.get(); }
    // Set when a close was asked for while a report ran; the report ends at its next row and then closes.
    bool fechamentoPedido() const { return m_fecharAoTerminar; }
    // For the derived report at its end: closes the window when a close was asked for during the run.
    void concluiFechamentoPedido();
    void atualizaCaptionBok();

private:
    std::unique_ptr<Ui::TFrelAncestral> m_ui;
    bool m_imprimindo = false;
    bool m_fecharAoTerminar = false;
    bool m_mostrado = false;
};
