/*
 * Shows a TextJob page by page in a modal dialog. The dialog owns its own copy of the job. A
 * PreviewSheet inside the scroll area holds a reference to that copy, sizes itself from the job's
 * paper size, the zoom and the screen's dpi, and paints the strips, the search mark and the page
 * through drawPage. Navigation, keys and search all end in showPage, which clamps the index and
 * redraws at the current zoom. The remaining buttons pass the job to the printing, saving, mail
 * and CSV functions.
 */
#include "client/reports/VisualizaRelatorio.h"
#include "ui_VisualizaRelatorio.h"

#include "client/app/Messages.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/ReportOutput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <optional>
#include <utility>

// One page of the preview on its sheet: the side strips of continuous paper when the job asks for them.
class PreviewSheet : public QWidget
{
public:
    // The sheet keeps a reference, so the job it is given must outlive it; the dialog passes its
    // own m_textJob for that.
    PreviewSheet(const TextJob &textJob, QWidget *parent) : QWidget(parent), m_textJob(textJob)
    {
        // paintEvent fills the whole rect with white first, so Qt need not clear the background.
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
        // The text block is split evenly into lines by columns cells, and qMax keeps a zero count
        // from dividing by zero. For example, a 96-column job on a 768-pixel block gives 8-pixel
        // cells, so column 10 starts at m_margin + 80.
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
        // The margins are wider with side strips so the 0.5-inch strip fits beside the text, and
        // 0.2 inch is added above and below the block. At 96 dpi and zoom 1, a job 8 inches wide
        // with strips is int(768 + 2 * 57.6) = 883 pixels wide.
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
        // The highlight is filled before the text is drawn, so the text stays on top of it, and it
        // appears only on the page where the match was found.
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

void previewJob(const TextJob &textJob, const QString &caption, QWidget *parent)
{
    TFVisualizaRelatorio dialog(textJob, caption, parent);
    dialog.exec();
}

TFVisualizaRelatorio::TFVisualizaRelatorio(TextJob textJob, const QString &caption, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFVisualizaRelatorio>()), m_textJob(std::move(textJob))
{
    m_ui->setupUi(this);
    setWindowTitle(caption);
    m_ui->ScrollPagina->setBackgroundRole(QPalette::Dark);
    // The sheet refers to m_textJob, which the member initialisers have already moved into place,
    // not to the constructor's argument.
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
    // Showing page 0 also applies the zoom combo's current value, which gives the sheet its first
    // size.
    showPage(0);
}

TFVisualizaRelatorio::~TFVisualizaRelatorio() = default;

void TFVisualizaRelatorio::showPage(int index)
{
    const int total = int(m_textJob.pages.size());
    // With no pages, the index clamps to 0 and the label reads "Página 0 de 0"; next and last stay
    // disabled because 1 < 0 fails.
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
    // A zoom text such as "150%" gives 1.5. Text that does not parse gives 0, and then 100% is
    // used.
    const double zoom = m_ui->Czoom->currentText().remove(QLatin1Char('%')).toDouble() / 100.0;
    m_sheet->setPage(m_page, zoom > 0 ? zoom : 1.0);
}

void TFVisualizaRelatorio::keyPressEvent(QKeyEvent *event)
{
    // Read before handling, so Escape closes an open search panel instead of reaching QDialog,
    // which would close the whole preview.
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
        // Plus and minus step through the zoom list and stop at its ends; changing the index fires
        // ZoomChange through the signal.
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
    // The match list is rebuilt only when the text changes, so repeated F3 presses walk the same
    // list from the current match.
    if (m_ui->Ebusca->text() != m_searched) {
        m_searched = m_ui->Ebusca->text();
        m_matches = findInJob(m_textJob, m_searched);
        // The first match from the page shown on (backwards: the last one before it).
        m_match = -1;
        for (int i = 0; i < m_matches.size(); ++i) {
            if (m_matches.at(i).page >= m_page) {
                // m_match is set one before the target because the step below is added to it.
                // Example: with matches on pages 0, 2, 2 and 5 and page 2 shown, the loop stops at
                // i = 1. Forward sets 0, then 0 + 1 = 1; backward sets 1, then 1 - 1 = 0, the last
                // match on page 0.
                m_match = step > 0 ? i - 1 : i;
                break;
            }
        }
        // With nothing at or after the page, a backward search starts past the end so the step
        // lands on the last match. A forward search stays at -1 and lands on the first.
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
    // The double modulo wraps both ways because C++ % is negative for a negative left side: from 0
    // with step -1 and 4 matches, (-1 % 4 + 4) % 4 = 3.
    m_match = ((m_match + step) % n + n) % n;
    const TextMatch &found = m_matches.at(m_match);
    showPage(found.page);
    m_sheet->mark(found);
    const QRect where = m_sheet->cell(found.line, found.column, found.length);
    // The scroll area is asked for the cell's centre with a vertical margin of three line heights,
    // so the mark does not sit at the edge of the view.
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
        // The file's path, in the platform's separators, is added below the parser's message.
        error = QStringLiteral("%1\n%2").arg(error, QDir::toNativeSeparators(file));
    }
    if (!error.isEmpty()) {
        MostraMensagem(error, MsgErro);
        return;
    }
    // The opened report is shown in a second modal preview on top of this one; this dialog's own
    // job is unchanged.
    TFVisualizaRelatorio other(std::move(read), QString(), this);
    // The caption argument is empty, so the caption is set to the loaded job's title.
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
