/*
 * Holds the current report job in one process-wide pointer and drives its text printer. LoadRel
 * reads the section's settings, and Configura turns them into printer settings and header texts.
 * The page callbacks wired in the constructor draw the header when a page starts and the footer
 * rule before a page ends. m_line tracks the first free body line below the header.
 */
#include "client/reports/ReportJob.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "common/uFuncoes.h"

#include <utility>

namespace {

const QString kYes = QStringLiteral("Sim");

ReportJob *&installedJob()
{
    // One pointer for the whole program, null until a job is installed.
    static ReportJob *job = nullptr;
    return job;
}

} // namespace

ReportJob *reportJob()
{
    return installedJob();
}

ReportJob *installReportJob(ReportJob *job)
{
    // Returns the previous job so the caller can restore it later.
    return std::exchange(installedJob(), job);
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

ReportJob::ReportJob(QString settingsFile) : m_settingsFile(std::move(settingsFile))
{
    m_printer.OnNewPage = [this](int page) { RDPNewPage(page); };
    m_printer.OnBeforeNewPage = [this](int page) { RDPBeforeNewPage(page); };
}

ReportValues ReportJob::fileValues(QStringList *problems) const
{
    return readReportValues(m_settingsFile, m_section, m_defaultColumns, m_defaultPitch, problems);
}

void ReportJob::LoadRel(const QString &NomeDaSecao, quint8 _colunas, const QString &_fonte)
{
    m_section = NomeDaSecao;
    m_defaultPitch = _fonte;
    m_defaultColumns = _colunas;
    QStringList problems;
    m_values = fileValues(&problems);
    QStringList fresh;
    // Each problem is shown once for the life of this job, even when later LoadRel calls report it
    // again.
    for (const QString &p : std::as_const(problems)) {
        if (!m_problemsShown.contains(p)) {
            m_problemsShown.insert(p);
            fresh.append(p);
        }
    }
    if (!fresh.isEmpty())
        MostraMensagem(fresh.join(QLatin1Char('\n')), MsgAlerta);
}

bool ReportJob::preview() const
{
    return m_values.preview == kYes;
}

void ReportJob::Configura(const QString &pcab01, const QString &pCab02, const QString &pCab03, int ptraco,
                          const QString &titulo)
{
    m_cab01 = pcab01;
    m_cab02 = pCab02;
    m_cab03 = pCab03;
    m_line = 0;
    const QString jobTitle = titulo.isEmpty() ? pcab01 : titulo;
    m_printer.TitulodoRelatorio = jobTitle;
    static const QList<std::pair<QString, FontPitch>> kPitches = {
        {QStringLiteral("S05cpp"), FontPitch::S05cpp},
        {QStringLiteral("S10cpp"), FontPitch::S10cpp},
        {QStringLiteral("S12cpp"), FontPitch::S12cpp},
        {QStringLiteral("S17cpp"), FontPitch::S17cpp},
        {QStringLiteral("S20cpp"), FontPitch::S20cpp}};
    // A pitch name not in the list leaves the printer's previous pitch.
    for (const auto &[name, pitch] : kPitches) {
        if (m_values.pitch == name)
            m_printer.FonteTamanhoPadrao = pitch;
    }
    // Any value but "Seis" gives eight lines per inch; accents are transliterated only for "Sim".
    m_printer.TamanhoQteLPP = m_values.lpp == QLatin1String("Seis") ? LinesPerInch::Seis : LinesPerInch::Oito;
    m_printer.Acentuacao = m_values.accents == kYes ? AccentMode::Transliterate : AccentMode::SemAcento;
    m_printer.TamanhoQteColunas = checkedValue(kCol, m_values.columns);
    m_printer.TamanhoQteLinhas = checkedValue(kLin, m_values.lines);
    m_printer.Preview = m_values.preview == kYes;
    m_printer.Remalina = m_values.sideStrips == kYes;
    m_printer.PaginaZebrada = m_values.zebra == kYes;
    m_printer.CaptionPreview = jobTitle;
    // graphic only switches the model to Grafico; when it is false the model keeps its previous
    // value.
    if (m_values.graphic)
        m_printer.Impressora = PrinterModel::Grafico;
    m_firstLine = checkedValue(kLinIni, m_values.firstLine);
    m_firstColumn = checkedValue(kColIni, m_values.firstColumn);
    m_rule = quint8(ptraco);
}

void ReportJob::RDPNewPage(int Pagina)
{
    const int top = m_firstLine;
    const int left = m_firstColumn;
    // Page number and date start 16 columns before the right edge, less the first-column offset:
    // 96 columns with first column 0 gives column 80.
    const int right = m_printer.TamanhoQteColunas - left - 16;
    m_line = top + 1;
    if (m_values.header == kYes) {
        m_printer.Imp(top + 1, left + 1, loginState().NomeEmpresa);
        m_printer.ImpF(top + 2, left + 1, m_cab01, FontStyle::Negrito);
        m_printer.Imp(top + 2, right, QStringLiteral("Pag.: ") + NumeroComZeros(3, 0, Pagina));
        m_printer.Imp(top + 3, left + 1, m_cab02);
        m_printer.Imp(top + 3, right, QStringLiteral("Data: ") + shortDate(services().today()));
        m_printer.Imp(top + 4, left + 1, Replica(QStringLiteral("="), m_rule));
        if (!m_cab03.isEmpty()) {
            m_printer.Imp(top + 5, left + 1, m_cab03);
            m_printer.Imp(top + 6, left + 1, Replica(QStringLiteral("="), m_rule));
            m_line = top + 7;
        } else {
            m_line = top + 5;
        }
    }
    services().showPrintProgress(QStringLiteral("Imprimindo Pagina: ") + QString::number(Pagina));
}

void ReportJob::RDPBeforeNewPage(int Pagina)
{
    Q_UNUSED(Pagina);
    services().showPrintProgress(QString());
    // The rule goes on the line before the last, on the page being left, because the printer calls
    // this before it starts the next page or closes.
    if (m_values.footer == kYes)
        m_printer.Imp(m_printer.TamanhoQteLinhas - 1, m_firstColumn + 1,
                      Replica(QStringLiteral("="), m_rule));
}

void ReportJob::ImprimeTexto(int line, int column, const QString &text)
{
    // Only the column is shifted by the first column; the line is passed as it is.
    m_printer.Imp(line, column + m_firstColumn, text);
}
