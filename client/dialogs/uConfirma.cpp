/*
 * Runs the confirmation window: a Sim/Não question, optionally with a third button, answered by
 * mouse or by the S and N keys. Before each show, m_answer carries the default into showEvent,
 * which focuses the matching button and then clears it. From then on only a button handler sets
 * the answer, so closing without pressing one (Escape) reports 0.
 */
#include "client/dialogs/uConfirma.h"
#include "ui_uConfirma.h"

#include "client/app/LoginState.h"
#include "common/uFuncoes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFMR *FMR = nullptr;

namespace {
const QColor kInfoBackground(0xFF, 0xFF, 0xE1);
} // namespace

TFMR::TFMR()
    : MessageWindow({QStringLiteral("Mensagem de Confirmação"), Qt::yellow, kInfoBackground, Qt::yellow,
                     kInfoBackground, Qt::red, Qt::blue, true, 425},
                    OwnForm{}),
      m_ui(std::make_unique<Ui::TFMR>())
{
    // Bsim left, Bnao right; Bnao first in the tab order.
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FMR"));
    setUpFrame({m_ui->Letreiro, m_ui->Label1, m_ui->Panel1, m_ui->Bsim});
    connect(m_ui->Bsim, &QPushButton::clicked, this, &TFMR::BsimClick);
    connect(m_ui->Bnao, &QPushButton::clicked, this, &TFMR::BnaoClick);
    connect(m_ui->Boutro, &QPushButton::clicked, this, &TFMR::BoutroClick);
}

TFMR::~TFMR() = default;

bool TFMR::Confirma(const QString &msg, const QString &bpadrao)
{
    m_ui->Boutro->hide();
    applyLayout(msg, 14, 220, 10, 180);
    // Any default other than exactly "SIM" puts the focus on "Não".
    m_answer = bpadrao == QStringLiteral("SIM") ? 1 : 0;
    exec();
    return m_answer == 1;
}

int TFMR::ConfirmaOuOutro(const QString &msg, const QString &other)
{
    m_ui->Boutro->setText(other);
    m_ui->Boutro->show();
    applyLayout(msg, 14, 220, 10, 180);
    // No default here, so "Não" takes the focus.
    m_answer = 0;
    exec();
    m_ui->Boutro->hide();
    return m_answer;
}

QString TFMR::bannerText() const
{
    return QStringLiteral("ATENÇÃO ") + Apara(loginState().NomeUsuario);
}

void TFMR::showEvent(QShowEvent *event)
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): this window places, titles and focuses itself
    QDialog::showEvent(event);
    centreOnMainWindow();
    // Brought in front and activated so it receives the keyboard.
    raise();
    activateWindow();
    const QString banner = bannerText();
    QFont font = m_ui->Letreiro->font();
    // "ATENÇÃO " plus a trimmed 15-character name makes 23 characters, over 20, so the banner
    // drops to 12 points.
    font.setPointSize(banner.size() <= 20 ? 14 : 12);
    m_ui->Letreiro->setFont(font);
    m_ui->Letreiro->setText(banner);
    if (m_answer == 1)
        m_ui->Bsim->setFocus();
    else
        m_ui->Bnao->setFocus();
    // Cleared after choosing the focus, so only a button press sets the answer.
    m_answer = 0;
}

void TFMR::keyPressEvent(QKeyEvent *event)
{
    // Compares the typed text, so either case answers; Enter, Escape and other keys go to the base
    // handling.
    const QString key = event->text();
    if (key == QStringLiteral("S") || key == QStringLiteral("s")) {
        m_ui->Bsim->click();
        return;
    }
    if (key == QStringLiteral("N") || key == QStringLiteral("n")) {
        m_ui->Bnao->click();
        return;
    }
    MessageWindow::keyPressEvent(event);
}

void TFMR::BsimClick()
{
    m_answer = 1;
    accept();
}

void TFMR::BoutroClick()
{
    m_answer = 2;
    accept();
}

void TFMR::BnaoClick()
{
    m_answer = 0;
    // reject ends exec like accept; callers read m_answer, not exec's result.
    reject();
}
