/*
 * Routes finished jobs to the preview or the printer. Keeps this object's job installed as the
 * current one while it lives, and restores the previous one when it is destroyed.
 */
#include "client/reports/ProgramReportJob.h"

#include "client/reports/ReportOutput.h"
#include "client/reports/VisualizaRelatorio.h"

#include <QPointer>
#include <QWidget>

void sendToScreen(ReportJob &job, QWidget *parent)
{
    // QPointer becomes null if the window is destroyed before a job finishes.
    const QPointer<QWidget> over(parent);
    job.RDP().setOutput([over](const TextJob &textJob, bool preview, const QString &caption) {
        if (preview)
            previewJob(textJob, caption, over);
        else
            printJob(textJob, over);
    });
}

ProgramReportJob::ProgramReportJob(QWidget *mainWindow) : m_previous(installReportJob(&m_job))
{
    sendToScreen(m_job, mainWindow);
}

ProgramReportJob::~ProgramReportJob()
{
    installReportJob(m_previous);
}
