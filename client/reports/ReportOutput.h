#pragma once

#include "TextPage.h"

#include <QDialog>
#include <QString>
#include <memory>

class PreviewSheet;
namespace Ui {
class TFVisualizaRelatorio;
class TFConfiguracaoImpressao;
} // namespace Ui

// Where a closed job goes: the preview window, or a printer chosen in the print setup.

// Shows the job in the preview window, modally; caption is the window's caption.
void previewJob(const TextJob &trabalho, const QString &caption, QWidget *parent);
// Asks for a printer and prints: through the driver in graphic mode, or as raw text with the printer's own
// codes. The printer-name mapping list decides the mode when it knows the name, else the job's model does.
// With no printer installed it says so and prints nothing.
void printJob(const TextJob &trabalho, QWidget *parent);
// Saves the job: a name ending in ".prn" gets the text-mode bytes, anything else a PDF. False with the
// reason shown.
bool saveJob(const TextJob &trabalho, const QString &arquivo);

// The preview window: one page at a time, zoom, first/previous/next/last, print and save.
class TFVisualizaRelatorio : public QDialog
{
    Q_OBJECT
public:
    TFVisualizaRelatorio(TextJob trabalho, const QString &caption, QWidget *parent = nullptr);
    ~TFVisualizaRelatorio() override;

    int pagina() const { return m_pagina; }
    void mostraPagina(int indice);
    const TextJob &trabalho() const { return m_trabalho; }

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void ZoomChange();
    void bImprimirClick();
    void bSalvarClick();

    std::unique_ptr<Ui::TFVisualizaRelatorio> m_ui;
    TextJob m_trabalho;
    PreviewSheet *m_folha = nullptr;
    int m_pagina = 0;
};

// The print setup: the printer and the mode that printer gets.
class TFConfiguracaoImpressao : public QDialog
{
    Q_OBJECT
public:
    TFConfiguracaoImpressao(const QStringList &impressoras, const QString &padrao, PrinterModel modeloJob,
                            QWidget *parent = nullptr);
    ~TFConfiguracaoImpressao() override;

    // The chosen printer, and the mode it gets.
    QString impressora() const;
    PrinterModel modelo() const;

private:
    void EimpressoraChange();

    std::unique_ptr<Ui::TFConfiguracaoImpressao> m_ui;
    PrinterModel m_modeloJob;
};
