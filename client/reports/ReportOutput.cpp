#include "client/reports/ReportOutput.h"
#include "ui_ConfiguracaoImpressao.h"
#include "ui_VisualizaRelatorio.h"

#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/TextMode.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>

#include <optional>
#include <utility>

// One page of the preview on its sheet: the side strips of continuous paper when the job asks for them.
class PreviewSheet : public QWidget
{
public:
    PreviewSheet(const TextJob &trabalho, QWidget *parent) : QWidget(parent), m_trabalho(trabalho)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The match to mark on the page shown, or none.
    void marca(std::optional<TextMatch> achado)
    {
        m_marca = achado;
        update();
    }
    // Where a line and column of the page sit on the sheet.
    QRect celula(int linha, int coluna, int tamanho) const
    {
        const double largura = m_bloco.width() / qMax(1, m_trabalho.colunas);
        const double altura = m_bloco.height() / qMax(1, m_trabalho.linhas);
        return QRectF(m_margem + coluna * largura, 0.2 * m_dpi + linha * altura, tamanho * largura, altura)
            .toAlignedRect();
    }

    void define(int pagina, double zoom)
    {
        m_pagina = pagina;
        const QSizeF pol = sizeInInches(m_trabalho);
        const double dpi = logicalDpiX() * zoom;
        m_margem = (m_trabalho.remalina ? 0.6 : 0.3) * dpi;
        m_bloco = QSizeF(pol.width() * dpi, pol.height() * logicalDpiY() * zoom);
        m_dpi = dpi;
        setFixedSize(int(m_bloco.width() + 2 * m_margem), int(m_bloco.height() + 0.4 * dpi));
        update();
    }

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_trabalho.remalina) {
            // Tractor strips: a perforation line and a row of holes down each side.
            const double faixa = 0.5 * m_dpi;
            const QColor cor(0xDD, 0xE6, 0xF0);
            p.fillRect(QRectF(0, 0, faixa, height()), cor);
            p.fillRect(QRectF(width() - faixa, 0, faixa, height()), cor);
            p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            p.drawLine(QPointF(faixa, 0), QPointF(faixa, height()));
            p.drawLine(QPointF(width() - faixa, 0), QPointF(width() - faixa, height()));
            p.setPen(Qt::gray);
            p.setBrush(QColor(0xA0, 0xA8, 0xB0));
            const double raio = 0.07 * m_dpi;
            for (double y = 0.25 * m_dpi; y < height(); y += 0.5 * m_dpi) {
                p.drawEllipse(QPointF(faixa / 2, y), raio, raio);
                p.drawEllipse(QPointF(width() - faixa / 2, y), raio, raio);
            }
            p.setBrush(Qt::NoBrush);
        }
        if (m_marca && m_marca->pagina == m_pagina)
            p.fillRect(celula(m_marca->linha, m_marca->coluna, m_marca->tamanho), QColor(0xFF, 0xE0, 0x40));
        drawPage(p, m_trabalho, m_pagina, QRectF(QPointF(m_margem, 0.2 * m_dpi), m_bloco),
                 m_trabalho.zebrada);
    }

private:
    const TextJob &m_trabalho;
    int m_pagina = 0;
    double m_margem = 0;
    double m_dpi = 96;
    QSizeF m_bloco;
    std::optional<TextMatch> m_marca;
};

namespace {

// The progress window while pages go out: "Imprimindo Pagina: N", N of M, and "Cancelar".
class ProgressoImpressao
{
public:
    ProgressoImpressao(int total, const QString &titulo, QWidget *parent)
        : m_dialogo(QString(), QStringLiteral("Cancelar"), 0, total, parent)
    {
        m_dialogo.setObjectName(QStringLiteral("FProgressoImpressao"));
        m_dialogo.setWindowTitle(titulo);
        m_dialogo.setWindowModality(Qt::WindowModal);
        m_dialogo.setMinimumDuration(0);
        m_dialogo.setAutoReset(false);
        m_dialogo.setAutoClose(false);
        auto *barra = new QProgressBar(&m_dialogo);
        barra->setFormat(QStringLiteral("%v de %m"));
        // The range after the bar: a new bar brings its own.
        m_dialogo.setBar(barra);
        m_dialogo.setRange(0, total);
    }
    // Before page pagina (from 1); false once the operator cancelled.
    bool pagina(int pagina)
    {
        m_dialogo.setLabelText(QStringLiteral("Imprimindo Pagina: %1").arg(pagina));
        m_dialogo.setValue(pagina - 1);
        QCoreApplication::processEvents();
        return !m_dialogo.wasCanceled();
    }
    void fim() { m_dialogo.setValue(m_dialogo.maximum()); }

private:
    QProgressDialog m_dialogo;
};

const QString canceladaTexto = QStringLiteral("Impressão cancelada; nada foi enviado à impressora.");

// The printer and the setup to print with; nothing when there is none or the operator cancelled.
std::optional<PrintSetup> escolheImpressora(const TextJob &trabalho, QWidget *parent, bool soConfigurar,
                                            PrinterModel &modelo)
{
    platform::PrintQueues &filas = services().printQueues();
    const QStringList impressoras = filas.names();
    if (impressoras.isEmpty()) {
        MostraMensagem(
            QStringLiteral("Nenhuma impressora está instalada. O relatório pode ser visualizado na "
                           "tela ou salvo em PDF."),
            MsgAlerta);
        return std::nullopt;
    }
    TFConfiguracaoImpressao setup(impressoras, filas.defaultName(), trabalho.modelo, parent);
    if (soConfigurar)
        setup.findChild<QPushButton *>(QStringLiteral("Bok"))->setText(QStringLiteral("&Ok"));
    if (setup.exec() != QDialog::Accepted)
        return std::nullopt;
    printSetup() = setup.escolha();
    modelo = setup.modelo();
    return printSetup();
}

QPageSize tamanhoDoPapel(const QString &papel)
{
    if (papel == QLatin1String("Carta"))
        return QPageSize(QPageSize::Letter);
    if (papel == QLatin1String("Ofício"))
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

bool gravaArquivo(const QString &arquivo, const QByteArray &bytes)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        MostraMensagem(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()),
            MsgErro);
        return false;
    }
    return true;
}

} // namespace

PrintSetup &printSetup()
{
    static PrintSetup setup;
    return setup;
}

void previewJob(const TextJob &trabalho, const QString &caption, QWidget *parent)
{
    TFVisualizaRelatorio janela(trabalho, caption, parent);
    janela.exec();
}

bool saveJob(const TextJob &trabalho, const QString &arquivo)
{
    if (arquivo.endsWith(QLatin1String(".prn"), Qt::CaseInsensitive))
        return gravaArquivo(arquivo, textModeBytes(trabalho));
    if (arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QString erro;
        if (!writePdf(trabalho, arquivo, erro)) {
            MostraMensagem(erro, MsgErro);
            return false;
        }
        return true;
    }
    return gravaArquivo(arquivo, reportDocumentBytes(trabalho));
}

bool saveCsv(const TextJob &trabalho, const QString &arquivo)
{
    return gravaArquivo(arquivo, reportCsvBytes(trabalho));
}

void mailJob(const TextJob &trabalho)
{
    // A file of its own per message: the mail program reads it when the message goes, maybe much later.
    const QDir pasta(QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                     QStringLiteral("/Rodarezuror"));
    QString nome = trabalho.titulo.isEmpty() ? QStringLiteral("Relatorio") : trabalho.titulo;
    nome.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
    const QString arquivo = QDir::toNativeSeparators(
        pasta.filePath(nome + QLatin1Char(' ') +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) +
                       QStringLiteral(".pdf")));
    QString erro;
    if (!pasta.mkpath(QStringLiteral(".")) || !writePdf(trabalho, arquivo, erro)) {
        MostraMensagem(erro.isEmpty() ? QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta.path())
                                      : erro,
                       MsgErro);
        return;
    }
    if (!services().mailClient().compose(trabalho.titulo, arquivo, erro))
        MostraMensagem(QStringLiteral("Não foi possível abrir o programa de e-mail: %1\n"
                                      "O relatório foi gravado em %2; anexe-o a uma mensagem.")
                           .arg(erro, arquivo),
                       MsgAlerta);
}

bool configurePrinting(const TextJob &trabalho, QWidget *parent)
{
    PrinterModel modelo = trabalho.modelo;
    return escolheImpressora(trabalho, parent, true, modelo).has_value();
}

void printJob(const TextJob &trabalho, QWidget *parent)
{
    TextJob job = trabalho;
    const std::optional<PrintSetup> setup = escolheImpressora(trabalho, parent, false, job.modelo);
    if (!setup)
        return;
    const QString fila = setup->impressora;
    ProgressoImpressao progresso(int(job.paginas.size()), job.titulo, parent);
    QString erro;
    if (job.modelo == PrinterModel::Grafico) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(fila);
        printer.setDocName(job.titulo);
        printer.setCopyCount(setup->copias);
        printer.setPageSize(tamanhoDoPapel(setup->papel));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        bool cancelada = false;
        // An aborted print run leaves nothing in the queue: the driver's file is dropped unsent.
        const bool ok = printer.isValid() && drawJob(printer, job, erro, [&](int pagina) {
                            cancelada = !progresso.pagina(pagina);
                            if (cancelada)
                                printer.abort();
                            return !cancelada;
                        });
        progresso.fim();
        if (cancelada)
            MostraMensagem(canceladaTexto, MsgInformacao);
        else if (!ok)
            MostraMensagem(QStringLiteral("Não foi possível imprimir em %1. %2").arg(fila, erro), MsgErro);
        return;
    }
    // The text mode goes as one raw job once every page is ready, so a cancel sends nothing.
    for (int p = 1; p <= job.paginas.size(); ++p) {
        if (!progresso.pagina(p)) {
            progresso.fim();
            MostraMensagem(canceladaTexto, MsgInformacao);
            return;
        }
    }
    progresso.fim();
    const QByteArray bytes = textModeBytes(job);
    if (!services().printQueues().sendRaw(fila, job.titulo, bytes.repeated(qMax(1, setup->copias)), erro))
        MostraMensagem(QStringLiteral("Não foi possível imprimir em %1: %2").arg(fila, erro), MsgErro);
}

TFVisualizaRelatorio::TFVisualizaRelatorio(TextJob trabalho, const QString &caption, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFVisualizaRelatorio>()), m_trabalho(std::move(trabalho))
{
    m_ui->setupUi(this);
    setWindowTitle(caption);
    m_ui->ScrollPagina->setBackgroundRole(QPalette::Dark);
    m_folha = new PreviewSheet(m_trabalho, m_ui->ScrollPagina);
    m_folha->setObjectName(QStringLiteral("Folha"));
    m_ui->ScrollPagina->setWidget(m_folha);

    connect(m_ui->bPrimeira, &QToolButton::clicked, this, [this] { mostraPagina(0); });
    connect(m_ui->bAnterior, &QToolButton::clicked, this, [this] { mostraPagina(m_pagina - 1); });
    connect(m_ui->bProxima, &QToolButton::clicked, this, [this] { mostraPagina(m_pagina + 1); });
    connect(m_ui->bUltima, &QToolButton::clicked, this,
            [this] { mostraPagina(int(m_trabalho.paginas.size()) - 1); });
    connect(m_ui->Czoom, &QComboBox::currentIndexChanged, this, &TFVisualizaRelatorio::ZoomChange);
    connect(m_ui->bConfigurar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bConfigurarClick);
    connect(m_ui->bImprimir, &QPushButton::clicked, this, &TFVisualizaRelatorio::bImprimirClick);
    connect(m_ui->bSalvar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bSalvarClick);
    connect(m_ui->bCarregar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bCarregarClick);
    connect(m_ui->bProcurar, &QPushButton::clicked, this, &TFVisualizaRelatorio::abreBusca);
    connect(m_ui->bPDF, &QPushButton::clicked, this, &TFVisualizaRelatorio::bPDFClick);
    connect(m_ui->bEmail, &QPushButton::clicked, this, &TFVisualizaRelatorio::bEmailClick);
    connect(m_ui->bCSV, &QPushButton::clicked, this, &TFVisualizaRelatorio::bCSVClick);
    connect(m_ui->bFechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bBuscaProxima, &QToolButton::clicked, this, [this] { procura(1); });
    connect(m_ui->bBuscaAnterior, &QToolButton::clicked, this, [this] { procura(-1); });

    if (const QScreen *tela = screen())
        resize(tela->availableGeometry().size() * 0.85);
    mostraPagina(0);
}

TFVisualizaRelatorio::~TFVisualizaRelatorio() = default;

void TFVisualizaRelatorio::mostraPagina(int indice)
{
    const int total = int(m_trabalho.paginas.size());
    m_pagina = qBound(0, indice, qMax(0, total - 1));
    m_ui->LPagina->setText(QStringLiteral("Página %1 de %2").arg(total ? m_pagina + 1 : 0).arg(total));
    m_ui->bPrimeira->setEnabled(m_pagina > 0);
    m_ui->bAnterior->setEnabled(m_pagina > 0);
    m_ui->bProxima->setEnabled(m_pagina + 1 < total);
    m_ui->bUltima->setEnabled(m_pagina + 1 < total);
    ZoomChange();
}

void TFVisualizaRelatorio::ZoomChange()
{
    const double zoom = m_ui->Czoom->currentText().remove(QLatin1Char('%')).toDouble() / 100.0;
    m_folha->define(m_pagina, zoom > 0 ? zoom : 1.0);
}

void TFVisualizaRelatorio::keyPressEvent(QKeyEvent *evento)
{
    const bool naBusca = m_ui->PainelBusca->isVisible();
    if (evento->matches(QKeySequence::Find)) {
        abreBusca();
        return;
    }
    switch (evento->key()) {
    case Qt::Key_F3:
        procura(evento->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the search box finds the next match instead of pressing a button.
        if (naBusca && m_ui->Ebusca->hasFocus()) {
            procura(1);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (naBusca) {
            fechaBusca();
            return;
        }
        break;
    case Qt::Key_PageDown:
        mostraPagina(m_pagina + 1);
        return;
    case Qt::Key_PageUp:
        mostraPagina(m_pagina - 1);
        return;
    case Qt::Key_Home:
        mostraPagina(0);
        return;
    case Qt::Key_End:
        mostraPagina(int(m_trabalho.paginas.size()) - 1);
        return;
    case Qt::Key_Plus:
        m_ui->Czoom->setCurrentIndex(qMin(m_ui->Czoom->currentIndex() + 1, m_ui->Czoom->count() - 1));
        return;
    case Qt::Key_Minus:
        m_ui->Czoom->setCurrentIndex(qMax(m_ui->Czoom->currentIndex() - 1, 0));
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(evento);
}

void TFVisualizaRelatorio::abreBusca()
{
    m_ui->PainelBusca->show();
    m_ui->Ebusca->setFocus();
    m_ui->Ebusca->selectAll();
}

void TFVisualizaRelatorio::fechaBusca()
{
    m_ui->PainelBusca->hide();
    m_ui->LBusca->clear();
    // Searched again, it starts from the page shown.
    m_buscado.clear();
    m_ocorrencia = -1;
    m_folha->marca(std::nullopt);
    setFocus();
}

void TFVisualizaRelatorio::procura(int passo)
{
    if (!m_ui->PainelBusca->isVisible() || m_ui->Ebusca->text().trimmed().isEmpty()) {
        abreBusca();
        return;
    }
    if (m_ui->Ebusca->text() != m_buscado) {
        m_buscado = m_ui->Ebusca->text();
        m_achados = findInJob(m_trabalho, m_buscado);
        // The first match from the page shown on (backwards: the last one before it).
        m_ocorrencia = -1;
        for (int i = 0; i < m_achados.size(); ++i) {
            if (m_achados.at(i).pagina >= m_pagina) {
                m_ocorrencia = passo > 0 ? i - 1 : i;
                break;
            }
        }
        if (m_ocorrencia < 0 && passo < 0)
            m_ocorrencia = int(m_achados.size());
    }
    if (m_achados.isEmpty()) {
        m_ocorrencia = -1;
        m_folha->marca(std::nullopt);
        m_ui->LBusca->setText(QStringLiteral("não encontrado"));
        return;
    }
    const int n = int(m_achados.size());
    m_ocorrencia = ((m_ocorrencia + passo) % n + n) % n;
    const TextMatch &achado = m_achados.at(m_ocorrencia);
    mostraPagina(achado.pagina);
    m_folha->marca(achado);
    const QRect onde = m_folha->celula(achado.linha, achado.coluna, achado.tamanho);
    m_ui->ScrollPagina->ensureVisible(onde.center().x(), onde.center().y(), onde.width(), 3 * onde.height());
    m_ui->LBusca->setText(QStringLiteral("%1 de %2").arg(m_ocorrencia + 1).arg(n));
}

QString TFVisualizaRelatorio::nomeSalvar(const QString &titulo, const QString &filtro, const QString &sufixo)
{
    QString arquivo =
        QFileDialog::getSaveFileName(this, titulo, m_trabalho.titulo + QLatin1Char('.') + sufixo, filtro);
    // A name typed without an ending gets the one of the kind asked for.
    if (arquivo.isEmpty() || !QFileInfo(arquivo).suffix().isEmpty())
        return arquivo;
    return arquivo + QLatin1Char('.') + sufixo;
}

void TFVisualizaRelatorio::bConfigurarClick()
{
    configurePrinting(m_trabalho, this);
}

void TFVisualizaRelatorio::bImprimirClick()
{
    printJob(m_trabalho, this);
}

void TFVisualizaRelatorio::bSalvarClick()
{
    const QString arquivo =
        nomeSalvar(QStringLiteral("Salvar relatório"),
                   QStringLiteral("Relatório (*.%1);;Arquivo para a impressora, modo texto (*.prn)")
                       .arg(QLatin1String(kReportDocumentSuffix)),
                   QLatin1String(kReportDocumentSuffix));
    if (!arquivo.isEmpty())
        saveJob(m_trabalho, arquivo);
}

void TFVisualizaRelatorio::bCarregarClick()
{
    const QString arquivo = QFileDialog::getOpenFileName(
        this, QStringLiteral("Abrir relatório"), QString(),
        QStringLiteral("Relatório (*.%1);;Todos os arquivos (*)").arg(QLatin1String(kReportDocumentSuffix)));
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    QString erro;
    TextJob lido;
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, f.errorString());
    } else if (!readReportDocument(f.size() > reportDocumentMaxBytes ? QByteArray() : f.readAll(), lido,
                                   erro)) {
        erro = QStringLiteral("%1\n%2").arg(erro, QDir::toNativeSeparators(arquivo));
    }
    if (!erro.isEmpty()) {
        MostraMensagem(erro, MsgErro);
        return;
    }
    TFVisualizaRelatorio outra(std::move(lido), QString(), this);
    outra.setWindowTitle(outra.trabalho().titulo);
    outra.exec();
}

void TFVisualizaRelatorio::bPDFClick()
{
    const QString arquivo =
        nomeSalvar(QStringLiteral("Salvar em PDF"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!arquivo.isEmpty())
        saveJob(m_trabalho, arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                ? arquivo
                                : arquivo + QStringLiteral(".pdf"));
}

void TFVisualizaRelatorio::bEmailClick()
{
    mailJob(m_trabalho);
}

void TFVisualizaRelatorio::bCSVClick()
{
    const QString arquivo = nomeSalvar(QStringLiteral("Salvar planilha"),
                                       QStringLiteral("Planilha CSV (*.csv)"), QStringLiteral("csv"));
    if (!arquivo.isEmpty())
        saveCsv(m_trabalho, arquivo);
}

TFConfiguracaoImpressao::TFConfiguracaoImpressao(const QStringList &impressoras, const QString &padrao,
                                                 PrinterModel modeloJob, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFConfiguracaoImpressao>()), m_modeloJob(modeloJob)
{
    m_ui->setupUi(this);
    m_ui->Eimpressora->addItems(impressoras);
    const PrintSetup &atual = printSetup();
    if (impressoras.contains(atual.impressora))
        m_ui->Eimpressora->setCurrentText(atual.impressora);
    else if (impressoras.contains(padrao))
        m_ui->Eimpressora->setCurrentText(padrao);
    m_ui->Epapel->setCurrentText(atual.papel);
    m_ui->Ecopias->setValue(atual.copias);
    connect(m_ui->Eimpressora, &QComboBox::currentIndexChanged, this,
            &TFConfiguracaoImpressao::EimpressoraChange);
    connect(m_ui->Bok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Bcancelar, &QPushButton::clicked, this, &QDialog::reject);
    EimpressoraChange();
}

TFConfiguracaoImpressao::~TFConfiguracaoImpressao() = default;

QString TFConfiguracaoImpressao::impressora() const
{
    return m_ui->Eimpressora->currentText();
}

PrinterModel TFConfiguracaoImpressao::modelo() const
{
    return modelForName(m_ui->Eimpressora->currentText()).value_or(m_modeloJob);
}

PrintSetup TFConfiguracaoImpressao::escolha() const
{
    return {impressora(), m_ui->Epapel->currentText(), m_ui->Ecopias->value()};
}

void TFConfiguracaoImpressao::EimpressoraChange()
{
    switch (modelo()) {
    case PrinterModel::Grafico:
        m_ui->Lmodo->setText(QStringLiteral("Gráfico (driver da impressora)"));
        break;
    case PrinterModel::HP:
        m_ui->Lmodo->setText(QStringLiteral("Texto, códigos PCL"));
        break;
    default:
        m_ui->Lmodo->setText(QStringLiteral("Texto, códigos Epson"));
        break;
    }
}
