/*
 * Sends a finished TextJob out of the program: to a file chosen by its extension, to CSV, to a PDF
 * attached to a mail message, or to a printer. Printing starts in choosePrinter, which shows the
 * print setup, stores the accepted choice in printSetup() and returns it. printJob then draws a
 * graphic job through QPrinter page by page, or builds the text-mode bytes and hands them to the
 * queue as one raw job. PrintProgress is shown on either path, and its cancel flag is read before
 * every page. The function that meets a failure shows it through MostraMensagem.
 */
#include "client/reports/ReportOutput.h"

#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/reports/ConfiguracaoImpressao.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/ReportDocument.h"
#include "client/reports/TextMode.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <optional>

namespace {

// The progress window while pages go out: "Imprimindo Pagina: N", N of M, and "Cancelar".
class PrintProgress
{
public:
    // The range is 0..total and the value is set to page - 1 before each page, so the bar counts
    // pages done: with 3 pages it reads 0, 1, 2, and end() brings it to 3.
    PrintProgress(int total, const QString &title, QWidget *parent)
        : m_dialog(QString(), QStringLiteral("Cancelar"), 0, total, parent)
    {
        m_dialog.setObjectName(QStringLiteral("FProgressoImpressao"));
        m_dialog.setWindowTitle(title);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        // Reaching the maximum neither resets nor closes the dialog, so end() can fill the bar;
        // the window goes away with the object.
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
        // Lets the window repaint and take a click on "Cancelar", so wasCanceled can turn true
        // between pages.
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    }
    void end() { m_dialog.setValue(m_dialog.maximum()); }

private:
    QProgressDialog m_dialog;
};

const QString kCancelledText = QStringLiteral("Impressão cancelada; nada foi enviado à impressora.");

// The printer and the setup to print with; nothing when there is none or the operator cancelled.
std::optional<PrintSetup> choosePrinter(const TextJob &textJob, QWidget *parent, bool setupOnly,
                                        PrinterModel &model)
{
    platform::PrintQueues &queues = services().printQueues();
    const QStringList printers = queues.names();
    // With no installed queue no setup window opens: the operator is pointed to preview and PDF,
    // and nothing is chosen.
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
    // The accepted choice is kept in printSetup() for later prints, and the model picked in the
    // window goes back through model.
    printSetup() = setup.choice();
    model = setup.model();
    return printSetup();
}

bool writeFile(const QString &file, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces file only on commit, so a failed write
    // leaves any earlier file as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        MostraMensagem(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(file, f.errorString()),
                       MsgErro);
        return false;
    }
    return true;
}

} // namespace

bool saveJob(const TextJob &textJob, const QString &file)
{
    // Extensions are compared without case: "Rel.PDF" gets a PDF, while "Rel.txt" or a name with
    // no extension gets the report document.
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
    // The characters Windows refuses in file names become "_": a title "Vendas 1/2" gives "Vendas
    // 1_2", followed by the time to the second and ".pdf".
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
    const QString file = QDir::toNativeSeparators(
        folder.filePath(name + QLatin1Char(' ') +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) +
                        QStringLiteral(".pdf")));
    QString error;
    // Because of the short-circuit, writePdf is not called when the folder cannot be made; error
    // then stays empty, and that picks the folder message.
    if (!folder.mkpath(QStringLiteral(".")) || !writePdf(textJob, file, error)) {
        MostraMensagem(
            error.isEmpty() ? QStringLiteral("Não foi possível criar a pasta %1.").arg(folder.path()) : error,
            MsgErro);
        return;
    }
    // The asking window owns the mail window: it stays behind it, and cannot ask again meanwhile.
    const quintptr owner = parent ? quintptr(parent->window()->winId()) : 0;
    // When compose fails, the PDF stays in the temporary folder, and the message names it.
    if (!services().mailClient().compose(textJob.title, file, owner, error))
        MostraMensagem(QStringLiteral("Não foi possível abrir o programa de e-mail: %1\n"
                                      "O relatório foi gravado em %2; anexe-o a uma mensagem.")
                           .arg(error, file),
                       MsgAlerta);
}

bool configurePrinting(const TextJob &textJob, QWidget *parent)
{
    // choosePrinter writes the model back into this local copy, which is then dropped; only
    // printSetup() keeps the choice.
    PrinterModel model = textJob.model;
    return choosePrinter(textJob, parent, true, model).has_value();
}

void printJob(const TextJob &textJob, QWidget *parent)
{
    // A copy, so the model picked in the setup window applies to this print only.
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
        // Fills the bar whether drawing finished, failed or was cancelled; a cancel is reported in
        // place of any drawing error.
        progress.end();
        if (cancelled)
            MostraMensagem(kCancelledText, MsgInformacao);
        else if (!ok)
            MostraMensagem(QStringLiteral("Não foi possível imprimir em %1. %2").arg(queue, error), MsgErro);
        return;
    }
    // The text mode goes as one raw job once every page is ready, so a cancel sends nothing.
    for (int p = 1; p <= job.pages.size(); ++p) {
        if (!progress.nextPage(p)) {
            progress.end();
            MostraMensagem(kCancelledText, MsgInformacao);
            return;
        }
    }
    progress.end();
    const QByteArray bytes = textModeBytes(job);
    // Copies are the whole stream repeated inside one raw job, at least once: 3 copies send it
    // three times, and 0 still sends one.
    if (!services().printQueues().sendRaw(queue, job.title, bytes.repeated(qMax(1, setup->copies)), error))
        MostraMensagem(QStringLiteral("Não foi possível imprimir em %1: %2").arg(queue, error), MsgErro);
}
