#include "UrelAncestral.h"
#include "ui_UrelAncestral.h"

#include "Mensagem.h"
#include "UConfiguraRDP.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

bool AbortaImpressao = false;

TFrelAncestral::TFrelAncestral(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFrelAncestral>())
{
    m_ui->setupUi(this);
    Panel2 = m_ui->Panel2;
    Panel1 = m_ui->Panel1;
    Bok = m_ui->Bok;
    Baborta = m_ui->Baborta;
    Bconfig = m_ui->Bconfig;
    Bfechar = m_ui->Bfechar;
    SB = m_ui->SB;
    Acfechar = new QAction(QStringLiteral("Fechar"), this);
    Acfechar->setObjectName(QStringLiteral("Acfechar"));
    Acfechar->setShortcut(QKeySequence(Qt::Key_Escape));
    Acfechar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Acfechar);
    connect(Acfechar, &QAction::triggered, this, &TFrelAncestral::AcfecharExecute);
    connect(Bok, &QPushButton::clicked, this, [this] { BokClick(); });
    connect(Baborta, &QPushButton::clicked, this, &TFrelAncestral::BabortaClick);
    connect(Bconfig, &QPushButton::clicked, this, [this] { BconfigClick(); });
    connect(Bfechar, &QPushButton::clicked, this, &TFrelAncestral::BfecharClick);
    qApp->installEventFilter(this);
}

TFrelAncestral::~TFrelAncestral()
{
    qApp->removeEventFilter(this);
}

void TFrelAncestral::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (!m_mostrado) {
        m_mostrado = true;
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
    const bool preview = Frdp && Frdp->Epreview->currentText() == QLatin1String("Sim");
    Bok->setText(preview ? QStringLiteral("Visualizar...") : QStringLiteral("Imprimir..."));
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
    Bok->setEnabled(_flag);
    Bconfig->setEnabled(_flag);
    Bfechar->setEnabled(_flag);
    Acfechar->setEnabled(_flag);
    Baborta->setEnabled(!_flag);
    AbortaImpressao = false;
    SB->clearMessage();
    MostraPainelImpressao(QString());
    if (!_flag)
        Baborta->setFocus();
}

void TFrelAncestral::BconfigClick()
{
    atualizaCaptionBok();
}

void TFrelAncestral::BabortaClick()
{
    AbortaImpressao = MostraMensagem(QStringLiteral("Confirma Abortar impressão?"), MsgPergunta);
}

void TFrelAncestral::BfecharClick()
{
    close();
}

void TFrelAncestral::AcfecharExecute()
{
    close();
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
    QTimer::singleShot(0, this, [this] {
        if (QWidget *janela = parentWidget())
            janela->close(); // the child window's frame
        else
            close();
    });
}

// Enter moves the focus to the next control of the window, as on the other windows of the program, and
// presses a focused button.
bool TFrelAncestral::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(objeto);
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (w && enter && isAncestorOf(w)) {
            if (auto *botao = qobject_cast<QPushButton *>(w)) {
                // Enter presses the focused button, as a click would.
                if (botao->isEnabled())
                    botao->click();
                return true;
            }
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) ||
                qobject_cast<QComboBox *>(w)) {
                focusNextChild();
                return true;
            }
        }
    }
    return QWidget::eventFilter(objeto, evento);
}
