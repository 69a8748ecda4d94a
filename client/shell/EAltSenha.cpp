#include "EAltSenha.h"

#include "Abertura.h"
#include "Consultas.h"
#include "EstadoLogin.h"
#include "Imagens.h"
#include "MemTable.h"
#include "Mensagem.h"
#include "UAcesso.h"
#include "uFuncoes.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFAlteraSenha::TFAlteraSenha(QWidget *parent) : JanelaModal(parent)
{
    setObjectName(QStringLiteral("FAlteraSenha"));
    setWindowTitle(QStringLiteral("Vornexa"));
    setMinimumSize(283, 170);

    RelativePanel1 = new QLabel(QStringLiteral(" Alteração de Senha"), this);
    RelativePanel1->setObjectName(QStringLiteral("RelativePanel1"));
    RelativePanel1->setAutoFillBackground(true);
    RelativePanel1->setStyleSheet(QStringLiteral(
        "QLabel { background: palette(highlight); color: white; font-weight: bold; padding: 6px; }"));

    RzGroupBox1 = new QGroupBox(QStringLiteral(" Informação "), this);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    auto senha = [this](const QString &nome) {
        auto *e = new QLineEdit(RzGroupBox1);
        e->setObjectName(nome);
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        e->installEventFilter(this);
        return e;
    };
    EsenhaA = senha(QStringLiteral("EsenhaA"));
    ESenha1 = senha(QStringLiteral("ESenha1"));
    ESenha2 = senha(QStringLiteral("ESenha2"));
    auto *campos = new QFormLayout(RzGroupBox1);
    campos->addRow(QStringLiteral("Senha Atual"), EsenhaA);
    campos->addRow(QStringLiteral("Nova Senha"), ESenha1);
    campos->addRow(QStringLiteral("Confirmação"), ESenha2);

    bOK =
        BotaoComGlifo(this, QStringLiteral("bOK"), QStringLiteral("&Salvar"), Imagens::Glifo::Salvar, 24, 80);
    Bcancelar = BotaoComGlifo(this, QStringLiteral("Bcancelar"), QStringLiteral("Sair"), Imagens::Glifo::Sair,
                              24, 80);
    auto *faixa = new QHBoxLayout;
    faixa->addStretch(1);
    faixa->addWidget(bOK);
    faixa->addWidget(Bcancelar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(RelativePanel1);
    layout->addWidget(RzGroupBox1);
    layout->addLayout(faixa);

    setTabOrder(EsenhaA, ESenha1);
    setTabOrder(ESenha1, ESenha2);
    setTabOrder(ESenha2, bOK);
    setTabOrder(bOK, Bcancelar);
    EsenhaA->setFocus();

    connect(bOK, &QToolButton::clicked, this, &TFAlteraSenha::bOKClick);
    connect(Bcancelar, &QToolButton::clicked, this, &TFAlteraSenha::BcancelarClick);
}

QString TFAlteraSenha::sqlTrocaSenha(qint32 codigo, const QString &novaCodificada)
{
    // Three digits with leading zeros as the stored codes expect; wider codes keep all their digits.
    const int largura = qMax(3, int(QString::number(codigo).size()));
    return QStringLiteral("update USUARIOS set USENHA = SENHA, SENHA = ") + Aspas(novaCodificada) +
           QStringLiteral(" where CODIGO = ") + Aspas(NumeroComZeros(largura, 0, codigo));
}

QString TFAlteraSenha::codifica(const QString &senha)
{
    return CodificaSenha(PreencheDireita(MaiusculasAscii(senha), 6, QLatin1Char(' ')), 6);
}

bool TFAlteraSenha::sucesso(const QString &resposta)
{
    const QString maiusculas = MaiusculasAscii(resposta);
    return maiusculas.contains(QStringLiteral("SUCESSO")) || maiusculas.contains(QStringLiteral("OK"));
}

void TFAlteraSenha::bOKClick()
{
    try {
        trocaSenha();
    } catch (const std::exception &erro) {
        MostraMensagem(QStringLiteral("Ocorreu um erro ") + TextoDoErro(erro), MsgInformacao);
    }
}

void TFAlteraSenha::trocaSenha()
{
    const qint32 codigo = estadoLogin().CodUsuario;
    MemTable tabela(this);
    ExecutaConsulta(TFAcesso::sqlOperador(codigo), tabela);
    if (!tabela.isActive() || tabela.eof()) {
        MostraMensagem(QStringLiteral("Nao encontrei o usuário: ") + QString::number(codigo), MsgAlerta);
        return;
    }
    if (codifica(EsenhaA->text()) != tabela.asString(QStringLiteral("SENHA"))) {
        MostraMensagem(QStringLiteral("Senha atual inválida."), MsgAlerta);
        EsenhaA->setFocus();
        return;
    }
    if (ESenha1->text() != ESenha2->text()) {
        MostraMensagem(QStringLiteral("Senhas desiguais."), MsgAlerta);
        ESenha1->setFocus();
        return;
    }
    if (ESenha1->text() == EsenhaA->text()) {
        MostraMensagem(QStringLiteral("A nova senha dever ser diferente da atual."), MsgAlerta);
        ESenha1->setFocus();
        return;
    }
    const QString nova = codifica(ESenha1->text());
    if (!tabela.isNull(QStringLiteral("USENHA")) && nova == tabela.asString(QStringLiteral("USENHA"))) {
        MostraMensagem(QStringLiteral("A nova senhas dever ser diferente da ultima senha alterada."),
                       MsgAlerta);
        ESenha1->setFocus();
        return;
    }
    if (!MostraMensagem(QStringLiteral("Confirma ?"), MsgPergunta))
        return;
    if (sucesso(EnviaComando(sqlTrocaSenha(codigo, nova))))
        MostraMensagem(QStringLiteral("Senha alterada com sucesso."), MsgInformacao);
    else
        MostraMensagem(QStringLiteral("Não foi possível alterar sua senha."), MsgAlerta);
    accept();
}

void TFAlteraSenha::BcancelarClick()
{
    reject();
}

bool TFAlteraSenha::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in an edit moves to the next control.
    if (evento->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(objeto)) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return JanelaModal::eventFilter(objeto, evento);
}
