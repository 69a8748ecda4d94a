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
    PreviewSheet(const TextJob &textJob, QWidget *parent) : QWidget(parent), m_textJob(textJob)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The match to mark on the page shown, or none.
    void mark(std::optional<TextMatch> found)
    {
        m_mark = found;
        update();
    }
    // Where a line and column of the page sit on the sheet.
    QRect cell(int line, int column, int length) const
    {
        const double cellWidth = m_block.width() / qMax(1, m_textJob.columns);
        const double lineHeight = m_block.height() / qMax(1, m_textJob.lines);
        return QRectF(m_margin + column * cellWidth, 0.2 * m_dpi + line * lineHeight, length * cellWidth,
                      lineHeight)
            .toAlignedRect();
    }

    void setPage(int page, double zoom)
    {
        m_page = page;
        const QSizeF inches = sizeInInches(m_textJob);
        const double dpi = logicalDpiX() * zoom;
        m_margin = (m_textJob.sideStrips ? 0.6 : 0.3) * dpi;
        m_block = QSizeF(inches.width() * dpi, inches.height() * logicalDpiY() * zoom);
        m_dpi = dpi;
        setFixedSize(int(m_block.width() + 2 * m_margin), int(m_block.height() + 0.4 * dpi));
        update();
    }

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_textJob.sideStrips) {
            // Tractor strips: a perforation line and a row of holes down each side.
            const double strip = 0.5 * m_dpi;
            const QColor color(0xDD, 0xE6, 0xF0);
            p.fillRect(QRectF(0, 0, strip, height()), color);
            p.fillRect(QRectF(width() - strip, 0, strip, height()), color);
            p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            p.drawLine(QPointF(strip, 0), QPointF(strip, height()));
            p.drawLine(QPointF(width() - strip, 0), QPointF(width() - strip, height()));
            p.setPen(Qt::gray);
            p.setBrush(QColor(0xA0, 0xA8, 0xB0));
            const double radius = 0.07 * m_dpi;
            for (double y = 0.25 * m_dpi; y < height(); y += 0.5 * m_dpi) {
                p.drawEllipse(QPointF(strip / 2, y), radius, radius);
                p.drawEllipse(QPointF(width() - strip / 2, y), radius, radius);
            }
            p.setBrush(Qt::NoBrush);
        }
        if (m_mark && m_mark->page == m_page)
            p.fillRect(cell(m_mark->line, m_mark->column, m_mark->length), QColor(0xFF, 0xE0, 0x40));
        drawPage(p, m_textJob, m_page, QRectF(QPointF(m_margin, 0.2 * m_dpi), m_block), m_textJob.zebra);
    }

private:
    const TextJob &m_textJob;
    int m_page = 0;
    double m_margin = 0;
    double m_dpi = 96;
    QSizeF m_block;
    std::optional<TextMatch> m_mark;
};

namespace {

// The progress window while pages go out: "Imprimindo Pagina: N", N of M, and "Cancelar".
class PrintProgress
{
public:
    PrintProgress(int total, const QString &title, QWidget *parent)
        : m_dialog(QString(), QStringLiteral("Cancelar"), 0, total, parent)
    {
        m_dialog.setObjectName(QStringLiteral("FProgressoImpressao"));
        m_dialog.setWindowTitle(title);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        auto *bar = new QProgressBar(&m_dialog);
        bar->setFormat(QStringLiteral("%v de %m"));
        // The range after the bar: a new bar brings its own.
        m_dialog.setBar(bar);
        m_dialog.setRange(0, total);
    }
    // Before a page (from 1); false once the operator cancelled.
    bool nextPage(int page)
    {
        m_dialog.setLabelText(QStringLiteral("Imprimindo Pagina: %1").arg(page));
        m_dialog.setValue(page - 1);
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    }
    void end() { m_dialog.setValue(m_dialog.maximum()); }

private:
    QProgressDialog m_dialog;
};

const QString cancelledText = QStringLiteral("Impressão cancelada; nada foi enviado à impressora.");

// The printer and the setup to print with; nothing when there is none or the operator cancelled.
std::optional<PrintSetup> choosePrinter(const TextJob &textJob, QWidget *parent, bool setupOnly,
                                        PrinterModel &model)
{
    platform::PrintQueues &queues = services().printQueues();
    const QStringList printers = queues.names();
    if (printers.isEmpty()) {
        MostraMensagem(
            QStringLiteral("Nenhuma impressora está instalada. O relatório pode ser visualizado na "
                           "tela ou salvo em PDF."),
            MsgAlerta);
        return std::nullopt;
    }
    TFConfiguracaoImpressao setup(printers, queues.defaultName(), textJob.model, parent);
    if (setupOnly)
        setup.findChild<QPushButton *>(QStringLiteral("Bok"))->setText(QStringLiteral("&Ok"));
    if (setup.exec() != QDialog::Accepted)
        return std::nullopt;
    printSetup() = setup.choice();
    model = setup.model();
    return printSetup();
}

bool writeFile(const QString &file, const QByteArray &bytes)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        MostraMensagem(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(file, f.errorString()),
                       MsgErro);
        return false;
    }
    return true;
}

} // namespace

QPageSize paperSize(const QString &paper)
{
    if (paper == u"Carta")
        return QPageSize(QPageSize::Letter);
    if (paper == u"Ofício")
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

PrintSetup &printSetup()
{
    static PrintSetup setup;
    return setup;
}

void previewJob(const TextJob &textJob, const QString &caption, QWidget *parent)
{
    TFVisualizaRelatorio dialog(textJob, caption, parent);
    dialog.exec();
}

bool saveJob(const TextJob &textJob, const QString &file)
{
    if (file.endsWith(QLatin1String(".prn"), Qt::CaseInsensitive))
        return writeFile(file, textModeBytes(textJob));
    if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QString error;
        if (!writePdf(textJob, file, error)) {
            MostraMensagem(error, MsgErro);
            return false;
        }
        return true;
    }
    return writeFile(file, reportDocumentBytes(textJob));
}

bool saveCsv(const TextJob &textJob, const QString &file)
{
    return writeFile(file, reportCsvBytes(textJob));
}

void mailJob(const TextJob &textJob, QWidget *parent)
{
    // A file of its own per message: the mail program reads it when the message goes, maybe much later.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                      QStringLiteral("/Rodarezuror"));
    QString name = textJob.title.isEmpty() ? QStringLiteral("Relatorio") : textJob.title;
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
    const QString file = QDir::toNativeSeparators(
        folder.filePath(name + QLatin1Char(' ') +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) +
                        QStringLiteral(".pdf")));
    QString error;
    if (!folder.mkpath(QStringLiteral(".")) || !writePdf(textJob, file, error)) {
        MostraMensagem(
            error.isEmpty() ? QStringLiteral("Não foi possível criar a pasta %1.").arg(folder.path()) : error,
            MsgErro);
        return;
    }
    // The asking window owns the mail window: it stays behind it, and cannot ask again meanwhile.
    const quintptr owner = parent ? quintptr(parent->window()->winId()) : 0;
    if (!services().mailClient().compose(textJob.title, file, owner, error))
        MostraMensagem(QStringLiteral("Não foi possível abrir o programa de e-mail: %1\n"
                                      "O relatório foi gravado em %2; anexe-o a uma mensagem.")
                           .arg(error, file),
                       MsgAlerta);
}

bool configurePrinting(const TextJob &textJob, QWidget *parent)
{
    PrinterModel model = textJob.model;
    return choosePrinter(textJob, parent, true, model).has_value();
}

void printJob(const TextJob &textJob, QWidget *parent)
{
    TextJob job = textJob;
    const std::optional<PrintSetup> setup = choosePrinter(textJob, parent, false, job.model);
    if (!setup)
        return;
    const QString queue = setup->printer;
    PrintProgress progress(int(job.pages.size()), job.title, parent);
    QString error;
    if (job.model == PrinterModel::Grafico) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        printer.setDocName(job.title);
        printer.setCopyCount(setup->copies);
        printer.setPageSize(paperSize(setup->paper));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        bool cancelled = false;
        // An aborted print run leaves nothing in the queue: the driver's file is dropped unsent.
        const bool ok = printer.isValid() && drawJob(printer, job, error, [&](int page) {
                            cancelled = !progress.nextPage(page);
                            if (cancelled)
                                printer.abort();
                            return !cancelled;
                        });
        progress.end();
        if (cancelled)
            MostraMensagem(cancelledText, MsgInformacao);
        else if (!ok)
            MostraMensagem(QStringLiteral("Não foi possível imprimir em %1. %2").arg(queue, error), MsgErro);
        return;
    }
    // The text mode goes as one raw job once every page is ready, so a cancel sends nothing.
    for (int p = 1; p <= job.pages.size(); ++p) {
        if (!progress.nextPage(p)) {
            progress.end();
            MostraMensagem(cancelledText, MsgInformacao);
            return;
        }
    }
    progress.end();
    const QByteArray bytes = textModeBytes(job);
    if (!services().printQueues().sendRaw(queue, job.title, bytes.repeated(qMax(1, setup->copies)), error))
        MostraMensagem(QStringLiteral("Não foi possível imprimir em %1: %2").arg(queue, error), MsgErro);
}

TFVisualizaRelatorio::TFVisualizaRelatorio(TextJob textJob, const QString &caption, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFVisualizaRelatorio>()), m_textJob(std::move(textJob))
{
    m_ui->setupUi(this);
    setWindowTitle(caption);
    m_ui->ScrollPagina->setBackgroundRole(QPalette::Dark);
    m_sheet = new PreviewSheet(m_textJob, m_ui->ScrollPagina);
    m_sheet->setObjectName(QStringLiteral("Folha"));
    m_ui->ScrollPagina->setWidget(m_sheet);

    connect(m_ui->bPrimeira, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_ui->bAnterior, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_ui->bProxima, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_ui->bUltima, &QToolButton::clicked, this,
            [this] { showPage(int(m_textJob.pages.size()) - 1); });
    connect(m_ui->Czoom, &QComboBox::currentIndexChanged, this, &TFVisualizaRelatorio::ZoomChange);
    connect(m_ui->bConfigurar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bConfigurarClick);
    connect(m_ui->bImprimir, &QPushButton::clicked, this, &TFVisualizaRelatorio::bImprimirClick);
    connect(m_ui->bSalvar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bSalvarClick);
    connect(m_ui->bCarregar, &QPushButton::clicked, this, &TFVisualizaRelatorio::bCarregarClick);
    connect(m_ui->bProcurar, &QPushButton::clicked, this, &TFVisualizaRelatorio::openSearch);
    connect(m_ui->bPDF, &QPushButton::clicked, this, &TFVisualizaRelatorio::bPDFClick);
    connect(m_ui->bEmail, &QPushButton::clicked, this, &TFVisualizaRelatorio::bEmailClick);
    connect(m_ui->bCSV, &QPushButton::clicked, this, &TFVisualizaRelatorio::bCSVClick);
    connect(m_ui->bFechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bBuscaProxima, &QToolButton::clicked, this, [this] { findMatch(1); });
    connect(m_ui->bBuscaAnterior, &QToolButton::clicked, this, [this] { findMatch(-1); });

    if (const QScreen *display = screen())
        resize(display->availableGeometry().size() * 0.85);
    showPage(0);
}

TFVisualizaRelatorio::~TFVisualizaRelatorio() = default;

void TFVisualizaRelatorio::showPage(int index)
{
    const int total = int(m_textJob.pages.size());
    m_page = qBound(0, index, qMax(0, total - 1));
    m_ui->LPagina->setText(QStringLiteral("Página %1 de %2").arg(total ? m_page + 1 : 0).arg(total));
    m_ui->bPrimeira->setEnabled(m_page > 0);
    m_ui->bAnterior->setEnabled(m_page > 0);
    m_ui->bProxima->setEnabled(m_page + 1 < total);
    m_ui->bUltima->setEnabled(m_page + 1 < total);
    ZoomChange();
}

void TFVisualizaRelatorio::ZoomChange()
{
    const double zoom = m_ui->Czoom->currentText().remove(QLatin1Char('%')).toDouble() / 100.0;
    m_sheet->setPage(m_page, zoom > 0 ? zoom : 1.0);
}

void TFVisualizaRelatorio::keyPressEvent(QKeyEvent *event)
{
    const bool searching = m_ui->PainelBusca->isVisible();
    if (event->matches(QKeySequence::Find)) {
        openSearch();
        return;
    }
    switch (event->key()) {
    case Qt::Key_F3:
        findMatch(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the search box finds the next match instead of pressing a button.
        if (searching && m_ui->Ebusca->hasFocus()) {
            findMatch(1);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (searching) {
            closeSearch();
            return;
        }
        break;
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(int(m_textJob.pages.size()) - 1);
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
    QDialog::keyPressEvent(event);
}

void TFVisualizaRelatorio::openSearch()
{
    m_ui->PainelBusca->show();
    m_ui->Ebusca->setFocus();
    m_ui->Ebusca->selectAll();
}

void TFVisualizaRelatorio::closeSearch()
{
    m_ui->PainelBusca->hide();
    m_ui->LBusca->clear();
    // Searched again, it starts from the page shown.
    m_searched.clear();
    m_match = -1;
    m_sheet->mark(std::nullopt);
    setFocus();
}

void TFVisualizaRelatorio::findMatch(int step)
{
    if (!m_ui->PainelBusca->isVisible() || m_ui->Ebusca->text().trimmed().isEmpty()) {
        openSearch();
        return;
    }
    if (m_ui->Ebusca->text() != m_searched) {
        m_searched = m_ui->Ebusca->text();
        m_matches = findInJob(m_textJob, m_searched);
        // The first match from the page shown on (backwards: the last one before it).
        m_match = -1;
        for (int i = 0; i < m_matches.size(); ++i) {
            if (m_matches.at(i).page >= m_page) {
                m_match = step > 0 ? i - 1 : i;
                break;
            }
        }
        if (m_match < 0 && step < 0)
            m_match = int(m_matches.size());
    }
    if (m_matches.isEmpty()) {
        m_match = -1;
        m_sheet->mark(std::nullopt);
        m_ui->LBusca->setText(QStringLiteral("não encontrado"));
        return;
    }
    const int n = int(m_matches.size());
    m_match = ((m_match + step) % n + n) % n;
    const TextMatch &found = m_matches.at(m_match);
    showPage(found.page);
    m_sheet->mark(found);
    const QRect where = m_sheet->cell(found.line, found.column, found.length);
    m_ui->ScrollPagina->ensureVisible(where.center().x(), where.center().y(), where.width(),
                                      3 * where.height());
    m_ui->LBusca->setText(QStringLiteral("%1 de %2").arg(m_match + 1).arg(n));
}

QString TFVisualizaRelatorio::saveFileName(const QString &title, const QString &filter, const QString &suffix)
{
    QString file =
        QFileDialog::getSaveFileName(this, title, m_textJob.title + QLatin1Char('.') + suffix, filter);
    // A name typed without an ending gets the one of the kind asked for.
    if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return file;
    return file + QLatin1Char('.') + suffix;
}

void TFVisualizaRelatorio::bConfigurarClick()
{
    configurePrinting(m_textJob, this);
}

void TFVisualizaRelatorio::bImprimirClick()
{
    printJob(m_textJob, this);
}

void TFVisualizaRelatorio::bSalvarClick()
{
    const QString file =
        saveFileName(QStringLiteral("Salvar relatório"),
                     QStringLiteral("Relatório (*.%1);;Arquivo para a impressora, modo texto (*.prn)")
                         .arg(QLatin1String(kReportDocumentSuffix)),
                     QLatin1String(kReportDocumentSuffix));
    if (!file.isEmpty())
        saveJob(m_textJob, file);
}

void TFVisualizaRelatorio::bCarregarClick()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Abrir relatório"), QString(),
        QStringLiteral("Relatório (*.%1);;Todos os arquivos (*)").arg(QLatin1String(kReportDocumentSuffix)));
    if (file.isEmpty())
        return;
    QFile f(file);
    QString error;
    TextJob read;
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(file, f.errorString());
    } else if (!readReportDocument(f.size() > reportDocumentMaxBytes ? QByteArray() : f.readAll(), read,
                                   error)) {
        error = QStringLiteral("%1\n%2").arg(error, QDir::toNativeSeparators(file));
    }
    if (!error.isEmpty()) {
        MostraMensagem(error, MsgErro);
        return;
    }
    TFVisualizaRelatorio other(std::move(read), QString(), this);
    other.setWindowTitle(other.textJob().title);
    other.exec();
}

void TFVisualizaRelatorio::bPDFClick()
{
    const QString file =
        saveFileName(QStringLiteral("Salvar em PDF"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!file.isEmpty())
        saveJob(m_textJob, file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                               ? file
                               : file + QStringLiteral(".pdf"));
}

void TFVisualizaRelatorio::bEmailClick()
{
    mailJob(m_textJob, this);
}

void TFVisualizaRelatorio::bCSVClick()
{
    const QString file = saveFileName(QStringLiteral("Salvar planilha"),
                                      QStringLiteral("Planilha CSV (*.csv)"), QStringLiteral("csv"));
    if (!file.isEmpty())
        saveCsv(m_textJob, file);
}

TFConfiguracaoImpressao::TFConfiguracaoImpressao(const QStringList &printers, const QString &fallback,
                                                 PrinterModel jobModel, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFConfiguracaoImpressao>()), m_jobModel(jobModel)
{
    m_ui->setupUi(this);
    m_ui->Eimpressora->addItems(printers);
    const PrintSetup &current = printSetup();
    if (printers.contains(current.printer))
        m_ui->Eimpressora->setCurrentText(current.printer);
    else if (printers.contains(fallback))
        m_ui->Eimpressora->setCurrentText(fallback);
    m_ui->Epapel->setCurrentText(current.paper);
    m_ui->Ecopias->setValue(current.copies);
    connect(m_ui->Eimpressora, &QComboBox::currentIndexChanged, this,
            &TFConfiguracaoImpressao::EimpressoraChange);
    connect(m_ui->Bok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Bcancelar, &QPushButton::clicked, this, &QDialog::reject);
    EimpressoraChange();
}

TFConfiguracaoImpressao::~TFConfiguracaoImpressao() = default;

QString TFConfiguracaoImpressao::printer() const
{
    return m_ui->Eimpressora->currentText();
}

PrinterModel TFConfiguracaoImpressao::model() const
{
    return modelForName(m_ui->Eimpressora->currentText()).value_or(m_jobModel);
}

PrintSetup TFConfiguracaoImpressao::choice() const
{
    return {printer(), m_ui->Epapel->currentText(), m_ui->Ecopias->value()};
}

void TFConfiguracaoImpressao::EimpressoraChange()
{
    switch (model()) {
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
