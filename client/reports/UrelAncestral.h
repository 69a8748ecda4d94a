#pragma once

#include "client/app/DataSet.h"

#include <QWidget>
#include <memory>

class ReportJob;
namespace Ui {
class TFrelAncestral;
}

// Base of the report windows: a child window of the main window with print, abort, configure and close,
// a status bar for progress texts and the tables of the report's queries. It runs its reports on the
// program's report job (reportJob()); without one it neither loads settings nor prints. Derived windows put
// their inputs in Panel2 (placeInputs) and supply BokClick.
class TFrelAncestral : public QWidget
{
    Q_OBJECT
public:
    explicit TFrelAncestral(QWidget *parent = nullptr);
    ~TFrelAncestral() override;

    DataSet tTempA;
    DataSet tTempB;
    DataSet tTempC;

    // true: ready (print, configure, close); false: printing (only abort). Clears the job's abort flag and
    // the progress texts.
    void botoes(bool _flag);
    // Whether a report is running (between botoes(false) and botoes(true)).
    bool printing() const { return m_printing; }

    virtual void FormShow();
    virtual void BconfigClick();
    virtual void BokClick() {}
    virtual bool FormCanResize() { return false; }
    void BabortaClick();
    void BfecharClick();
    void AcfecharExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Puts the report's inputs into Panel2, above a stretch.
    void placeInputs(QWidget *inputs);
    // The base form's controls, for the report's own handlers.
    Ui::TFrelAncestral *ui() const { return m_ui.get(); }
    // Set when a close was asked for while a report ran; the report ends at its next row and then closes.
    bool closeRequested() const { return m_closeWhenDone; }
    // For the derived report at its end: closes the window when a close was asked for during the run.
    void finishRequestedClose();
    // "Visualizar..." or "Imprimir..." by the job's preview setting.
    void updateBokCaption();

private:
    std::unique_ptr<Ui::TFrelAncestral> m_ui;
    bool m_printing = false;
    bool m_closeWhenDone = false;
    bool m_shown = false;
};
