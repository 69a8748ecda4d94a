#pragma once

#include "client/reports/ReportSettings.h"
#include "client/reports/TextPrinter.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

// A report's print run, without widgets: the text printer (the program's RDP), the working copy of the
// report's section of Relatorios.ini, the header texts, rule width and origin of the job, the page header and
// footer, the next body line, and the abort flag. Report windows ask it; the settings window edits its
// values. Nothing is shared between two jobs.
class ReportJob
{
public:
    explicit ReportJob(QString settingsFile = reportSettingsFile());
    ReportJob(const ReportJob &) = delete;
    ReportJob &operator=(const ReportJob &) = delete;

    TextPrinter &RDP() { return m_printer; }
    const TextPrinter &RDP() const { return m_printer; }
    const QString &settingsFile() const { return m_settingsFile; }

    // The section of the settings file in use, and the report's defaults for "COL" and "TF".
    const QString &SecaoAtual() const { return m_section; }
    quint8 ColunasRel() const { return m_defaultColumns; }
    const QString &FonteRel() const { return m_defaultPitch; }

    // Takes the section and the report's defaults, then the section's values from the file. A value the
    // settings window would refuse is named once per job through MostraMensagem; its default is used, so
    // "&Ok" in the settings window repairs it.
    void LoadRel(const QString &NomeDaSecao, quint8 _colunas, const QString &_fonte);
    // The section the settings window edits; the defaults stay those of the last LoadRel.
    void setSection(const QString &section) { m_section = section; }
    // The section's values as the file holds them now, with the defaults of the last LoadRel.
    ReportValues fileValues(QStringList *problems = nullptr) const;

    // The working copy: what the next Configura applies and what the header and footer test at every page.
    const ReportValues &values() const { return m_values; }
    void setValues(const ReportValues &values) { m_values = values; }
    // Whether the working copy sends the next job to the preview ("Sim").
    bool preview() const;

    // Applies the working copy to RDP and sets the header texts of the next job. Throws SettingsError on a
    // number that is not valid; the steps before it stay applied.
    void Configura(const QString &pcab01, const QString &pCab02, const QString &pCab03, int ptraco,
                   const QString &titulo);

    const QString &Cab01() const { return m_cab01; }
    const QString &Cab02() const { return m_cab02; }
    const QString &Cab03() const { return m_cab03; }
    // Width of the "=" rules of the job, in characters.
    quint8 traco() const { return m_rule; }
    // Top offset in lines and left offset in columns of the job.
    int LinhaIni() const { return m_firstLine; }
    int ColunaIni() const { return m_firstColumn; }

    // The next body line: set by Configura (0) and the page header, advanced by the report.
    int LinhaAtual() const { return m_line; }
    void advanceLine(int lines = 1) { m_line += lines; }

    // Prints text through RDP at line and at column plus ColunaIni, in the default style.
    void ImprimeTexto(int line, int column, const QString &text);

    // Set once the operator confirmed the abort of the running report; the report's loop reads it before
    // each row.
    bool AbortaImpressao() const { return m_abort; }
    void setAbortaImpressao(bool abort) { m_abort = abort; }

    // The page header and footer: RDP's new-page and page-end events.
    void RDPNewPage(int Pagina);
    void RDPBeforeNewPage(int Pagina);

private:
    TextPrinter m_printer;
    QString m_settingsFile;
    QString m_section;
    quint8 m_defaultColumns = 0;
    QString m_defaultPitch;
    ReportValues m_values;
    QString m_cab01;
    QString m_cab02;
    QString m_cab03;
    quint8 m_rule = 0;
    int m_firstLine = 0;
    int m_firstColumn = 0;
    int m_line = 0;
    bool m_abort = false;
    // Problems of the settings file already named.
    QSet<QString> m_problemsShown;
};

// The program's report job, or nullptr; the client installs one at start, tests one of their own.
ReportJob *reportJob();
// Installs job (nullptr: none) and returns the one installed before. The caller keeps ownership; the job
// must outlive its installation.
ReportJob *installReportJob(ReportJob *job);

// The system's short date format (Brazilian Portuguese).
QString shortDate(const QDate &date);
