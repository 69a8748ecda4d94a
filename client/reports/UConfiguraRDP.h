#pragma once

#include "client/reports/TextPrinter.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Ui {
class TFrdp;
}

// A settings value that is not what it must be; the message names the field.
class ErroConfiguracao : public std::runtime_error
{
public:
    explicit ErroConfiguracao(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
};

// The program-wide print state shared by the settings window and the reports.
extern QString SecaoAtual;
extern QString FonteRel;
extern quint8 ColunasRel;
extern QString Cab01;
extern QString Cab02;
extern QString Cab03;
extern qint32 LinhaAtual;
extern qint32 LinhaIni;
extern qint32 ColunaIni;

// The report layout settings window: the one instance, Frdp, lives for the whole run and owns the program's
// printer (RDP). Its controls hold the working copy of the current report's settings.
class TFrdp : public QDialog
{
    Q_OBJECT
public:
    explicit TFrdp(QWidget *parent = nullptr);
    ~TFrdp() override;

    TextPrinter RDP;
    quint8 _traco = 0;

    // Loads the section into the controls without showing the window.
    void LoadRel(const QString &NomeDaSecao, quint8 _colunas, const QString &_fonte);
    // Whether the working copy sends the next job to the preview ("Sim").
    bool preview() const;
    // Shows the window modally for the section.
    void Edita(const QString &NomedaSecao);
    // Applies the controls to RDP and sets the header texts of the next job. Throws ErroConfiguracao on a
    // field that must be an integer and is not; the steps before it stay applied.
    void Configura(const QString &pcab01, const QString &pCab02, const QString &pCab03, int ptraco,
                   const QString &titulo);

    // The settings file; tests point it elsewhere.
    static QString &arquivo();

    void FormShow();
    void BokClick();
    void BcancelarClick();
    void RDPNewPage(int Pagina);
    void RDPBeforeNewPage(int Pagina);

protected:
    void showEvent(QShowEvent *evento) override;

private:
    // Loads the section into the controls; the file's refused values are added to problemas.
    void carrega(QStringList *problemas);

    std::unique_ptr<Ui::TFrdp> m_ui;
};

extern TFrdp *Frdp;

// Prints texto through RDP at linha and at coluna plus ColunaIni, in the default style.
void ImprimeTexto(int linha, int coluna, const QString &texto);

// The system's short date format (Brazilian Portuguese).
QString shortDate(const QDate &data);
