/*
 * Runs the settings window against a Relatorios.ini in a temporary directory and installs it as
 * the global Frdp. By default each finished job and its preview flag are captured instead of being
 * shown or printed. confereGolden checks produced text against a stored golden file.
 */
#pragma once

#include "client/reports/TextPage.h"
#include "client/reports/UConfiguraRDP.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The settings window on a throw-away Relatorios.ini, its finished jobs kept instead of shown.
struct RelatorioTeste
{
    QTemporaryDir dir;
    TFrdp frdp;
    QList<TextJob> trabalhos;
    QList<bool> previews;

    // guarda: keep the finished jobs instead of showing or printing them.
    explicit RelatorioTeste(bool guarda = true)
    {
        // The temporary directory starts empty, so each fixture begins with no settings file.
        TFrdp::arquivo() = dir.filePath(QStringLiteral("Relatorios.ini"));
        Frdp = &frdp;
        if (!guarda)
            return;
        frdp.RDP.defineSaida([this](const TextJob &t, bool preview, const QString &) {
            trabalhos.append(t);
            previews.append(preview);
        });
    }
    ~RelatorioTeste()
    {
        // Cleared only if it still points here, so a fixture installed afterwards is left in
        // place.
        if (Frdp == &frdp)
            Frdp = nullptr;
    }
    void escreveIni(const QByteArray &bytes)
    {
        QFile f(TFrdp::arquivo());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray leIni() const
    {
        QFile f(TFrdp::arquivo());
        // A missing file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Compares text with tests/reports/golden/<nome>.txt; RZ_GRAVA_GOLDEN=1 writes the file instead.
inline bool confereGolden(const QString &nome, const QString &texto)
{
    const QString caminho = QDir(qEnvironmentVariable("RZ_SOURCE_DIR"))
                                .filePath(QStringLiteral("tests/reports/golden/%1.txt").arg(nome));
    QFile f(caminho);
    // Any nonzero integer records the text and reports success, so the comparison below is
    // skipped.
    if (qEnvironmentVariableIntValue("RZ_GRAVA_GOLDEN")) {
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(texto.toUtf8());
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("missing golden file %s", qPrintable(caminho));
        return false;
    }
    const QString esperado = QString::fromUtf8(f.readAll());
    if (esperado == texto)
        return true;
    const QStringList a = esperado.split(QLatin1Char('\n'));
    const QStringList b = texto.split(QLatin1Char('\n'));
    // Only the first differing line is reported, counted from one; value() gives an empty string
    // past the end, so a missing line shows as [].
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i)) {
            qWarning("%s line %lld:\n expected: [%s]\n   actual: [%s]", qPrintable(nome), i + 1,
                     qPrintable(a.value(i)), qPrintable(b.value(i)));
            break;
        }
    }
    return false;
}
