#include "client/reports/UrelAncestral.h"
#include "ui_UrelAncestral.h"

#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/dialogs/ChildWindow.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/reports/UConfiguraRDP.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

bool AbortaImpressao = false;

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

void TFrelAncestral::colocaEntradas(QWidget *entradas)
{
    auto *layout = new QVBoxLayout(m_ui->Panel2);
    layout->addWidget(entradas);
    layout->addStretch(1);
}

void TFrelAncestral::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (!m_mostrado) {
        m_mostrado = true;
        // Enter moves on from the inputs and presses a focused button, the report's inputs included.
        (new EnterNavigation(this))->watchAll();
        if (!FormCanResize())
            setFixedSize(sizeHint());
        // Centred in the main window's area, once the child window's frame has its size.
        QTimer::singleShot(0, this, [this] {
            if (auto *filha = qobject_cast<QMdiSubWindow *>(parentWidget()); filha && filha->mdiArea())
                filha->move(filha->mdiArea()->viewport()->rect().center() - filha->rect().center());
        });
        FormShow();
    }
}

void TFrelAncestral::atualizaCaptionBok()
{
    const bool preview = Frdp && Frdp->preview();
    m_ui->Bok->setText(preview ? QStringLiteral("Visualizar...") : QStringLiteral("Imprimir..."));
}

void TFrelAncestral::FormShow()
{
    atualizaCaptionBok();
    botoes(true);
    AbortaImpressao = false;
}

void TFrelAncestral::botoes(bool _flag)
{
    m_imprimindo = !_flag;
    m_ui->Bok->setEnabled(_flag);
    m_ui->Bconfig->setEnabled(_flag);
    m_ui->Bfechar->setEnabled(_flag);
    m_ui->Acfechar->setEnabled(_flag);
    m_ui->Baborta->setEnabled(!_flag);
    AbortaImpressao = false;
    m_ui->SB->clearMessage();
    services().showPrintProgress(QString());
    if (!_flag)
        m_ui->Baborta->setFocus();
}

void TFrelAncestral::BconfigClick()
{
    atualizaCaptionBok();
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a handler of the window
void TFrelAncestral::BabortaClick()
{
    AbortaImpressao = MostraMensagem(QStringLiteral("Confirma Abortar impressão?"), MsgPergunta);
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
void TFrelAncestral::closeEvent(QCloseEvent *evento)
{
    if (m_imprimindo) {
        m_fecharAoTerminar = true;
        AbortaImpressao = true;
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

void TFrelAncestral::concluiFechamentoPedido()
{
    if (!m_fecharAoTerminar)
        return;
    m_fecharAoTerminar = false;
    // After the handler that ran the report has returned.
    QTimer::singleShot(0, this, [this] { closeChildWindow(this); });
}
