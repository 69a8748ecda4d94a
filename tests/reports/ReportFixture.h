#pragma once

#include "client/reports/ProgramReportJob.h"
#include "client/reports/ReportJob.h"
#include "client/reports/TextPage.h"
#include "client/reports/UConfiguraRDP.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The program's report job on a throw-away Relatorios.ini, installed for the fixture's scope, its finished
// jobs kept instead of shown.
struct ReportFixture
{
    QTemporaryDir dir;
    ReportJob job{dir.filePath(QStringLiteral("Relatorios.ini"))};
    QList<TextJob> jobs;
    QList<bool> previews;

    // keep: keep the finished jobs instead of showing or printing them.
    explicit ReportFixture(bool keep = true) : m_previous(installReportJob(&job))
    {
        if (keep) {
            job.RDP().setOutput([this](const TextJob &t, bool preview, const QString &) {
                jobs.append(t);
                previews.append(preview);
            });
        } else {
            sendToScreen(job, nullptr);
        }
    }
    ~ReportFixture() { installReportJob(m_previous); }
    ReportFixture(const ReportFixture &) = delete;
    ReportFixture &operator=(const ReportFixture &) = delete;

    // Shows the settings window for the section, as "&Configurar" does; the next modal answer drives it.
    void edit(const QString &section) { TFrdp(job).Edita(section); }
    // Changes the job's working copy, as the settings window hands it back.
    void change(const std::function<void(ReportValues &)> &edit)
    {
        ReportValues values = job.values();
        edit(values);
        job.setValues(values);
    }
    void writeIni(const QByteArray &bytes)
    {
        QFile f(job.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readIni() const
    {
        QFile f(job.settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    ReportJob *m_previous;
};

// Compares text with tests/reports/golden/<name>.txt; RZ_WRITE_GOLDEN=1 writes the file instead.
inline bool matchesGolden(const QString &name, const QString &text)
{
    const QString path = QDir(qEnvironmentVariable("RZ_SOURCE_DIR"))
                             .filePath(QStringLiteral("tests/reports/golden/%1.txt").arg(name));
    QFile f(path);
    if (qEnvironmentVariableIntValue("RZ_WRITE_GOLDEN")) {
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(text.toUtf8());
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("missing golden file %s", qPrintable(path));
        return false;
    }
    const QString expected = QString::fromUtf8(f.readAll());
    if (expected == text)
        return true;
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i)) {
            qWarning("%s line %lld:\n expected: [%s]\n   actual: [%s]", qPrintable(name), i + 1,
                     qPrintable(a.value(i)), qPrintable(b.value(i)));
            break;
        }
    }
    return false;
}
