#include "ReportOutput.h"
#include "ui_ConfiguracaoImpressao.h"
#include "ui_VisualizaRelatorio.h"

#include "Messages.h"
#include "PageDrawing.h"
#include "Services.h"
#include "TextMode.h"
#include "platform/PrintQueues.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <utility>

// One page of the preview on its sheet: the side strips of continuous paper when the job asks for them.
class PreviewSheet : public QWidget
{
public:
    PreviewSheet(const TextJob &trabalho, QWidget *parent) : QWidget(parent), m_trabalho(trabalho)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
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
        drawPage(p, m_trabalho, m_pagina, QRectF(QPointF(m_margem, 0.2 * m_dpi), m_bloco),
                 m_trabalho.zebrada);
    }

private:
    const TextJob &m_trabalho;
    int m_pagina = 0;
    double m_margem = 0;
    double m_dpi = 96;
    QSizeF m_bloco;
};

void previewJob(const TextJob &trabalho, const QString &caption, QWidget *parent)
{
    TFVisualizaRelatorio janela(trabalho, caption, parent);
    janela.exec();
}

bool saveJob(const TextJob &trabalho, const QString &arquivo)
{
    QString erro;
    if (arquivo.endsWith(QLatin1String(".prn"), Qt::CaseInsensitive)) {
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(textModeBytes(trabalho)) < 0 || !f.commit()) {
            MostraMensagem(
                QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()),
                MsgErro);
            return false;
        }
        return true;
    }
    if (!writePdf(trabalho, arquivo, erro)) {
        MostraMensagem(erro, MsgErro);
        return false;
    }
    return true;
}

void printJob(const TextJob &trabalho, QWidget *parent)
{
    platform::PrintQueues &filas = services().printQueues();
    const QStringList impressoras = filas.names();
    if (impressoras.isEmpty()) {
        MostraMensagem(
            QStringLiteral("Nenhuma impressora está instalada. O relatório pode ser visualizado na "
                           "tela ou salvo em PDF."),
            MsgAlerta);
        return;
    }
    TFConfiguracaoImpressao setup(impressoras, filas.defaultName(), trabalho.modelo, parent);
    if (setup.exec() != QDialog::Accepted)
        return;
    const QString fila = setup.impressora();
    TextJob job = trabalho;
    job.modelo = setup.modelo();
    QString erro;
    if (job.modelo == PrinterModel::Grafico) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(fila);
        printer.setDocName(job.titulo);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        if (!printer.isValid() || !drawJob(printer, job, erro)) {
            MostraMensagem(QStringLiteral("Não foi possível imprimir em %1. %2").arg(fila, erro), MsgErro);
        }
        return;
    }
    if (!filas.sendRaw(fila, job.titulo, textModeBytes(job), erro))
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
    connect(m_ui->bImprimir, &QPushButton::clicked, this, &TFVisualizaRelatorio::bImprimirClick);
    connect(m_ui->bSalvar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bSalvarClick);
    connect(m_ui->bFechar, &QPushButton::clicked, this, &QDialog::accept);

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
    switch (evento->key()) {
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
        QDialog::keyPressEvent(evento);
    }
}

void TFVisualizaRelatorio::bImprimirClick()
{
    printJob(m_trabalho, this);
}

void TFVisualizaRelatorio::bSalvarClick()
{
    const QString arquivo = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salvar relatório"), m_trabalho.titulo + QStringLiteral(".pdf"),
        QStringLiteral("PDF (*.pdf);;Arquivo para a impressora, modo texto (*.prn)"));
    if (arquivo.isEmpty())
        return;
    // A name typed without an ending gets the PDF one.
    saveJob(m_trabalho, QFileInfo(arquivo).suffix().isEmpty() ? arquivo + QStringLiteral(".pdf") : arquivo);
}

TFConfiguracaoImpressao::TFConfiguracaoImpressao(const QStringList &impressoras, const QString &padrao,
                                                 PrinterModel modeloJob, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFConfiguracaoImpressao>()), m_modeloJob(modeloJob)
{
    m_ui->setupUi(this);
    m_ui->Eimpressora->addItems(impressoras);
    if (impressoras.contains(padrao))
        m_ui->Eimpressora->setCurrentText(padrao);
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
