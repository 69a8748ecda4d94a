#pragma once

#include "client/reports/ReportSettings.h"

#include <QDialog>
#include <memory>

class ReportJob;
namespace Ui {
class TFrdp;
}

// The report layout settings window ("Configuração de relatório"), named Frdp: shows the job's section as
// the settings file holds it; "&Ok" saves the values and closes, "&Cancelar" only closes. Either way the job
// keeps the values as they stand, for its next Configura.
class TFrdp : public QDialog
{
    Q_OBJECT
public:
    explicit TFrdp(ReportJob &job, QWidget *parent = nullptr);
    ~TFrdp() override;

    // Shows the window modally for the section.
    void Edita(const QString &NomedaSecao);

    // The controls' values as they stand.
    ReportValues values() const;
    void setValues(const ReportValues &values);

    void FormShow();
    void BokClick();
    void BcancelarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ReportJob &m_job;
    std::unique_ptr<Ui::TFrdp> m_ui;
};
