#include "client/dialogs/uConfirma.h"
#include "ui_uConfirma.h"

#include "client/app/LoginState.h"
#include "common/uFuncoes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFMR *FMR = nullptr;

namespace {
const QColor infoBk(0xFF, 0xFF, 0xE1);
} // namespace

TFMR::TFMR()
    : MessageWindow({QStringLiteral("Mensagem de Confirmação"), Qt::yellow, infoBk, Qt::yellow, infoBk,
                     Qt::red, Qt::blue, true, 425},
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
    resposta_ = bpadrao == QStringLiteral("SIM") ? 1 : 0;
    exec();
    return resposta_ == 1;
}

int TFMR::ConfirmaOuOutro(const QString &msg, const QString &outro)
{
    m_ui->Boutro->setText(outro);
    m_ui->Boutro->show();
    applyLayout(msg, 14, 220, 10, 180);
    resposta_ = 0;
    exec();
    m_ui->Boutro->hide();
    return resposta_;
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
    raise();
    activateWindow();
    const QString letreiro = bannerText();
    QFont fonte = m_ui->Letreiro->font();
    fonte.setPointSize(letreiro.size() <= 20 ? 14 : 12);
    m_ui->Letreiro->setFont(fonte);
    m_ui->Letreiro->setText(letreiro);
    if (resposta_ == 1)
        m_ui->Bsim->setFocus();
    else
        m_ui->Bnao->setFocus();
    resposta_ = 0;
}

void TFMR::keyPressEvent(QKeyEvent *event)
{
    const QString tecla = event->text();
    if (tecla == QStringLiteral("S") || tecla == QStringLiteral("s")) {
        m_ui->Bsim->click();
        return;
    }
    if (tecla == QStringLiteral("N") || tecla == QStringLiteral("n")) {
        m_ui->Bnao->click();
        return;
    }
    MessageWindow::keyPressEvent(event);
}

void TFMR::BsimClick()
{
    resposta_ = 1;
    accept();
}

void TFMR::BoutroClick()
{
    resposta_ = 2;
    accept();
}

void TFMR::BnaoClick()
{
    resposta_ = 0;
    reject();
}
