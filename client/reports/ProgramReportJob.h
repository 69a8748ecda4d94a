#pragma once

#include "client/reports/ReportJob.h"

class QWidget;

// Sends the job's finished jobs to the preview window or to the printer, as its preview setting says, over
// parent.
void sendToScreen(ReportJob &job, QWidget *parent);

// The program's report job for the run, its jobs shown or printed over the main window; installed
// (installReportJob) while it lives.
class ProgramReportJob
{
public:
    explicit ProgramReportJob(QWidget *mainWindow);
    ~ProgramReportJob();
    ProgramReportJob(const ProgramReportJob &) = delete;
    ProgramReportJob &operator=(const ProgramReportJob &) = delete;

    ReportJob &job() { return m_job; }

private:
    ReportJob m_job;
    ReportJob *m_previous = nullptr;
};
