#include "client/reports/UrelAncestral.h"
#include "ui_UrelAncestral.h"

#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/dialogs/ChildWindow.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/reports/ReportJob.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TFrelAncestral::TFrelAncestral(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFrelAncestral>())
{
    m_ui->setupUi(this);
    connect(m_ui->Acfechar, &QAction::triggered, this, &TFrelAncestral::AcfecharExecute);
    connect(m_ui->Bok, &QPushButton::clicked, this, [this] { BokClick(); });
    connect(m_ui->Baborta, &QPushButton::clicked, this, &TFrelAncestral::BabortaClick);
    connect(m_ui->Bconfig, &QPushButton::clicked, this, [this] { BconfigClick(); });
    connect(m_ui->Bfechar, &QPushButton::clicked, this, &TFrelAncestral::BfecharClick);
}

TFrelAncestral::~TFrelAncestral() = default;

void TFrelAncestral::placeInputs(QWidget *inputs)
{
    auto *layout = new QVBoxLayout(m_ui->Panel2);
    layout->addWidget(inputs);
    layout->addStretch(1);
}

void TFrelAncestral::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Enter moves on from the inputs and presses a focused button, the report's inputs included.
        (new EnterNavigation(this))->watchAll();
        if (!FormCanResize())
            setFixedSize(sizeHint());
        // Centred in the main window's area, once the child window's frame has its size.
        QTimer::singleShot(0, this, [this] {
            if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame->mdiArea())
                frame->move(frame->mdiArea()->viewport()->rect().center() - frame->rect().center());
        });
        FormShow();
    }
}

void TFrelAncestral::updateBokCaption()
{
    const ReportJob *job = reportJob();
    const bool preview = job && job->preview();
    m_ui->Bok->setText(preview ? QStringLiteral("Visualizar...") : QStringLiteral("Imprimir..."));
}

void TFrelAncestral::FormShow()
{
    updateBokCaption();
    botoes(true);
}

void TFrelAncestral::botoes(bool _flag)
{
    m_printing = !_flag;
    m_ui->Bok->setEnabled(_flag);
    m_ui->Bconfig->setEnabled(_flag);
    m_ui->Bfechar->setEnabled(_flag);
    m_ui->Acfechar->setEnabled(_flag);
    m_ui->Baborta->setEnabled(!_flag);
    if (ReportJob *job = reportJob())
        job->setAbortaImpressao(false);
    m_ui->SB->clearMessage();
    services().showPrintProgress(QString());
    if (!_flag)
        m_ui->Baborta->setFocus();
}

void TFrelAncestral::BconfigClick()
{
    updateBokCaption();
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a handler of the window
void TFrelAncestral::BabortaClick()
{
    const bool abort = MostraMensagem(QStringLiteral("Confirma Abortar impressão?"), MsgPergunta);
    if (ReportJob *job = reportJob())
        job->setAbortaImpressao(abort);
}

void TFrelAncestral::BfecharClick()
{
    closeChildWindow(this);
}

void TFrelAncestral::AcfecharExecute()
{
    closeChildWindow(this);
}

// Closing while a report runs (title bar, the main window ending): the run stops at its next row as an
// abort would, its job is dropped unseen, and the window closes then; the window never goes mid-row.
void TFrelAncestral::closeEvent(QCloseEvent *event)
{
    if (m_printing) {
        m_closeWhenDone = true;
        if (ReportJob *job = reportJob())
            job->setAbortaImpressao(true);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFrelAncestral::finishRequestedClose()
{
    if (!m_closeWhenDone)
        return;
    m_closeWhenDone = false;
    // After the handler that ran the report has returned.
    QTimer::singleShot(0, this, [this] { closeChildWindow(this); });
}
