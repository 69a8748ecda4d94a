#include "client/reports/UConfiguraRDP.h"
#include "ui_UConfiguraRDP.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/reports/ReportOutput.h"
#include "client/reports/ReportSettings.h"
#include "common/uFuncoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

QString SecaoAtual;
QString FonteRel;
quint8 ColunasRel = 0;
QString Cab01;
QString Cab02;
QString Cab03;
qint32 LinhaAtual = 0;
qint32 LinhaIni = 0;
qint32 ColunaIni = 0;
TFrdp *Frdp = nullptr;

namespace {

const QString sim = QStringLiteral("Sim");

// The integer in an edit, as the settings file takes it; otherwise an error that names the field by its
// label.
int inteiroDe(const QLineEdit *edit, const QString &campo, const IntegerKey &chave)
{
    int valor = 0;
    if (acceptedValue(chave, edit->text(), valor))
        return valor;
    qint32 qualquer = 0;
    if (!InteiroDecimal(edit->text(), qualquer))
        throw ErroConfiguracao(
            QStringLiteral("%1 \"%2\" não é um número inteiro válido.").arg(campo, edit->text()));
    throw ErroConfiguracao(QStringLiteral("%1 \"%2\" não é válido (de %3 a %4).")
                               .arg(campo, edit->text())
                               .arg(chave.minimo)
                               .arg(chave.maximo));
}

// Problems of the settings file already shown in this run.
QSet<QString> &problemasMostrados()
{
    static QSet<QString> mostrados;
    return mostrados;
}

} // namespace

QString shortDate(const QDate &data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString &TFrdp::arquivo()
{
    static QString caminho;
    if (caminho.isEmpty())
        caminho = reportSettingsFile();
    return caminho;
}

TFrdp::TFrdp(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFrdp>())
{
    m_ui->setupUi(this);
    // The program's one instance carries the global's name (the form's root would shadow it in setupUi).
    setObjectName(QStringLiteral("Frdp"));
    connect(m_ui->Bok, &QPushButton::clicked, this, &TFrdp::BokClick);
    connect(m_ui->Bcancelar, &QPushButton::clicked, this, &TFrdp::BcancelarClick);

    RDP.OnNewPage = [this](int pagina) { RDPNewPage(pagina); };
    RDP.OnBeforeNewPage = [this](int pagina) { RDPBeforeNewPage(pagina); };
    RDP.defineSaida([this](const TextJob &trabalho, bool preview, const QString &caption) {
        if (preview)
            previewJob(trabalho, caption, parentWidget());
        else
            printJob(trabalho, parentWidget());
    });
    if (!Frdp)
        Frdp = this;
}

TFrdp::~TFrdp()
{
    if (Frdp == this)
        Frdp = nullptr;
}

void TFrdp::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    FormShow();
}

void TFrdp::FormShow()
{
    carrega(nullptr);
}

void TFrdp::carrega(QStringList *problemas)
{
    const ReportValues v = readReportValues(arquivo(), SecaoAtual, ColunasRel, FonteRel, problemas);
    m_ui->Elinhas->setText(QString::number(v.lin));
    m_ui->Ecolunas->setText(QString::number(v.col));
    m_ui->ElinhaIni->setText(QString::number(v.linIni));
    m_ui->EcolunaIni->setText(QString::number(v.colIni));
    m_ui->Elpp->setCurrentText(v.lpp);
    m_ui->Efonte->setCurrentText(v.tf);
    m_ui->Eacento->setCurrentText(v.acento);
    m_ui->Epreview->setCurrentText(v.preview);
    m_ui->Erimalina->setCurrentText(v.rimalina);
    m_ui->Ezebrada->setCurrentText(v.zebrada);
    m_ui->Erodape->setCurrentText(v.rodape);
    m_ui->Ecabecalho->setCurrentText(v.cabecalho);
    m_ui->CBgrafico->setChecked(v.grafico);
}

void TFrdp::LoadRel(const QString &NomeDaSecao, quint8 _colunas, const QString &_fonte)
{
    SecaoAtual = NomeDaSecao;
    FonteRel = _fonte;
    ColunasRel = _colunas;
    // A value the window would refuse is named once a run; its default is used and shown, so "&Ok" repairs
    // it.
    QStringList problemas;
    carrega(&problemas);
    QStringList novos;
    for (const QString &p : std::as_const(problemas)) {
        if (!problemasMostrados().contains(p)) {
            problemasMostrados().insert(p);
            novos.append(p);
        }
    }
    if (!novos.isEmpty())
        MostraMensagem(novos.join(QLatin1Char('\n')), MsgAlerta);
}

bool TFrdp::preview() const
{
    return m_ui->Epreview->currentText() == sim;
}

void TFrdp::Edita(const QString &NomedaSecao)
{
    SecaoAtual = NomedaSecao;
    exec();
}

// Every number is checked before anything is written, so a bad field never leaves half the keys saved.
void TFrdp::BokClick()
{
    ReportValues v;
    try {
        v.lin = inteiroDe(m_ui->Elinhas, QStringLiteral("Quantidade Linhas:"), kLin);
        v.col = inteiroDe(m_ui->Ecolunas, QStringLiteral("Quantidade Colunas:"), kCol);
        v.linIni = inteiroDe(m_ui->ElinhaIni, QStringLiteral("Linha Inicial:"), kLinIni);
        v.colIni = inteiroDe(m_ui->EcolunaIni, QStringLiteral("Coluna Inicial:"), kColIni);
    } catch (const ErroConfiguracao &erro) {
        MostraMensagem(QString::fromStdString(erro.what()), MsgErro);
        return;
    }
    v.lpp = m_ui->Elpp->currentText();
    v.tf = m_ui->Efonte->currentText();
    v.acento = m_ui->Eacento->currentText();
    v.preview = m_ui->Epreview->currentText();
    v.rimalina = m_ui->Erimalina->currentText();
    v.zebrada = m_ui->Ezebrada->currentText();
    v.rodape = m_ui->Erodape->currentText();
    v.cabecalho = m_ui->Ecabecalho->currentText();
    v.grafico = m_ui->CBgrafico->isChecked();
    QString erro;
    if (!writeReportValues(arquivo(), SecaoAtual, v, erro)) {
        MostraMensagem(QStringLiteral("Não foi possível gravar as configurações: ") + erro, MsgErro);
        return;
    }
    accept();
}

void TFrdp::BcancelarClick()
{
    reject();
}

void TFrdp::Configura(const QString &pcab01, const QString &pCab02, const QString &pCab03, int ptraco,
                      const QString &titulo)
{
    Cab01 = pcab01;
    Cab02 = pCab02;
    Cab03 = pCab03;
    LinhaAtual = 0;
    const QString tituloJob = titulo.isEmpty() ? pcab01 : titulo;
    RDP.TitulodoRelatorio = tituloJob;
    static const QList<std::pair<QString, FontPitch>> fontes = {
        {QStringLiteral("S05cpp"), FontPitch::S05cpp},
        {QStringLiteral("S10cpp"), FontPitch::S10cpp},
        {QStringLiteral("S12cpp"), FontPitch::S12cpp},
        {QStringLiteral("S17cpp"), FontPitch::S17cpp},
        {QStringLiteral("S20cpp"), FontPitch::S20cpp}};
    for (const auto &[nome, fonte] : fontes) {
        if (m_ui->Efonte->currentText() == nome)
            RDP.FonteTamanhoPadrao = fonte;
    }
    RDP.TamanhoQteLPP =
        m_ui->Elpp->currentText() == QLatin1String("Seis") ? LinesPerInch::Seis : LinesPerInch::Oito;
    RDP.Acentuacao = m_ui->Eacento->currentText() == sim ? AccentMode::Transliterate : AccentMode::SemAcento;
    RDP.TamanhoQteColunas = inteiroDe(m_ui->Ecolunas, QStringLiteral("Quantidade Colunas:"), kCol);
    RDP.TamanhoQteLinhas = inteiroDe(m_ui->Elinhas, QStringLiteral("Quantidade Linhas:"), kLin);
    RDP.Preview = m_ui->Epreview->currentText() == sim;
    RDP.Remalina = m_ui->Erimalina->currentText() == sim;
    RDP.PaginaZebrada = m_ui->Ezebrada->currentText() == sim;
    RDP.CaptionPreview = tituloJob;
    if (m_ui->CBgrafico->isChecked())
        RDP.Impressora = PrinterModel::Grafico;
    LinhaIni = inteiroDe(m_ui->ElinhaIni, QStringLiteral("Linha Inicial:"), kLinIni);
    ColunaIni = inteiroDe(m_ui->EcolunaIni, QStringLiteral("Coluna Inicial:"), kColIni);
    _traco = quint8(ptraco);
}

void TFrdp::RDPNewPage(int Pagina)
{
    const int L = LinhaIni;
    const int C = ColunaIni;
    const int direita = RDP.TamanhoQteColunas - C - 16;
    LinhaAtual = L + 1;
    if (m_ui->Ecabecalho->currentText() == sim) {
        RDP.Imp(L + 1, C + 1, loginState().NomeEmpresa);
        RDP.ImpF(L + 2, C + 1, Cab01, FontStyle::Negrito);
        RDP.Imp(L + 2, direita, QStringLiteral("Pag.: ") + NumeroComZeros(3, 0, Pagina));
        RDP.Imp(L + 3, C + 1, Cab02);
        RDP.Imp(L + 3, direita, QStringLiteral("Data: ") + shortDate(services().today()));
        RDP.Imp(L + 4, C + 1, Replica(QStringLiteral("="), _traco));
        if (!Cab03.isEmpty()) {
            RDP.Imp(L + 5, C + 1, Cab03);
            RDP.Imp(L + 6, C + 1, Replica(QStringLiteral("="), _traco));
            LinhaAtual = L + 7;
        } else {
            LinhaAtual = L + 5;
        }
    }
    services().showPrintProgress(QStringLiteral("Imprimindo Pagina: ") + QString::number(Pagina));
}

void TFrdp::RDPBeforeNewPage(int Pagina)
{
    Q_UNUSED(Pagina);
    services().showPrintProgress(QString());
    if (m_ui->Erodape->currentText() == sim)
        RDP.Imp(RDP.TamanhoQteLinhas - 1, ColunaIni + 1, Replica(QStringLiteral("="), _traco));
}

void ImprimeTexto(int linha, int coluna, const QString &texto)
{
    if (Frdp)
        Frdp->RDP.Imp(linha, coluna + ColunaIni, texto);
}
