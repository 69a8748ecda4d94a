#include "uConfirma.h"

#include "EstadoLogin.h"
#include "uFuncoes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFMR *FMR = nullptr;

namespace {
const QColor infoBk(0xFF, 0xFF, 0xE1);
} // namespace

TFMR::TFMR()
    : JanelaMensagem({QStringLiteral("Mensagem de Confirmação"), Qt::yellow, infoBk, Qt::yellow, infoBk,
                      Qt::red, Qt::blue, true, 425, QStringLiteral("Sim")})
{
    setObjectName(QStringLiteral("FMR"));
    // Bsim left, Bnao right; Bnao first in the tab order.
    disconnect(Bsim, nullptr, this, nullptr);
    Bsim->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    Bnao = new QPushButton(QStringLiteral("Não"), Panel1);
    Bnao->setObjectName(QStringLiteral("Bnao"));
    Bnao->setAutoDefault(true);
    Bnao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    Bnao->setStyleSheet(QStringLiteral("QPushButton { color: red; font-weight: bold; }"));
    auto *faixa = static_cast<QHBoxLayout *>(Panel1->layout());
    faixa->addStretch(1);
    faixa->addWidget(Bnao);
    setTabOrder(Bnao, Bsim);
    connect(Bsim, &QPushButton::clicked, this, &TFMR::BsimClick);
    connect(Bnao, &QPushButton::clicked, this, &TFMR::BnaoClick);
}

bool TFMR::Confirma(const QString &msg, const QString &bpadrao)
{
    aplicaLayout(msg, 14, 220, 10, 180);
    resposta_ = bpadrao == QStringLiteral("SIM") ? 1 : 0;
    exec();
    return resposta_ == 1;
}

QString TFMR::textoLetreiro() const
{
    return QStringLiteral("ATENÇÃO ") + Apara(estadoLogin().NomeUsuario);
}

void TFMR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centraNaJanelaPrincipal();
    raise();
    activateWindow();
    const QString letreiro = textoLetreiro();
    QFont fonte = Letreiro->font();
    fonte.setPointSize(letreiro.size() <= 20 ? 14 : 12);
    Letreiro->setFont(fonte);
    Letreiro->setText(letreiro);
    if (resposta_ == 1)
        Bsim->setFocus();
    else
        Bnao->setFocus();
    resposta_ = 0;
}

void TFMR::keyPressEvent(QKeyEvent *event)
{
    const QString tecla = event->text();
    if (tecla == QStringLiteral("S") || tecla == QStringLiteral("s")) {
        Bsim->click();
        return;
    }
    if (tecla == QStringLiteral("N") || tecla == QStringLiteral("n")) {
        Bnao->click();
        return;
    }
    JanelaMensagem::keyPressEvent(event);
}

void TFMR::BsimClick()
{
    resposta_ = 1;
    accept();
}

void TFMR::BnaoClick()
{
    resposta_ = 0;
    reject();
}
