#pragma once

#include "client/app/DataSet.h"
#include "client/registries/TableModel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QDataWidgetMapper;
class QLineEdit;

namespace Ui {
class TFCadPadrao;
}

// The standard registry window: the company's rows in a grid with a search box on "&Consultar", one row's
// editors with Incluir, Salvar, Alterar, Desistir and Excluir on "[F2] Cadastro". Owns the in-memory table,
// the grid's model over it and the one mapper binding editors to columns; the button states follow the
// table's state. Each registry adds its fields, the list, search, save and delete.
class TFCadPadrao : public QWidget
{
    Q_OBJECT

public:
    ~TFCadPadrao() override;

    DataSet fdCad;
    TableModel *dsCad = nullptr;
    int iIndex = 0;

    void Limpa_Campos();

protected:
    // campos: the table's fields, in grid order (the columns a query must bring).
    TFCadPadrao(const QList<MemColumn> &campos, QWidget *parent = nullptr);

    // Handlers a registry extends (calling these first) or replaces.
    virtual void FormShow();
    virtual void dsCadDataChange();
    virtual void BIncluirClick();
    virtual void bAlterarClick();
    virtual void bSalvarClick() {}
    virtual void bExcluirClick() {}
    // Enter in the search box.
    virtual void edBuscarKeyPress() {}
    virtual void JvToolBar1DblClick() {}

    void FormKeyUp(int tecla);
    void pgPadraoChange();
    void edBuscarChange();
    void TabCadShow();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int coluna);
    void bDesistirClick();
    void FormClose();

    // Puts the registry's editors into gbCad; binds an editor to a column through the mapper.
    void colocaCampos(QWidget *campos);
    void mapeia(QLineEdit *editor, const QString &coluna);
    // The key's code editor: editable only while inserting, so a change can never point a save at another
    // row.
    void defineEditorChave(QLineEdit *editor) { m_editorChave = editor; }
    // Writes a column of the row being edited or inserted and shows it in the grid and the editors.
    void defineCampo(const QString &coluna, const QVariant &valor);
    // Loads the table, "Carregando..." on the list until the reply is read; when the query failed (its
    // message shown), the list is open and empty.
    void carrega(const QString &sql);
    // The list of a window being shown: loaded once the window is on screen at its size (the main window
    // places a new child window after showing it), so the operator sees the window and "Carregando..." at
    // once rather than a small empty window while the reply comes.
    void carregaAoMostrar(const QString &sql);
    // Opens the table, empty with the registry's fields, when it is closed.
    void abreTabela();
    // The delete steps every registry shares: the "Excluir ?" question (default No), the command, the
    // server's reply (a reply with "OK" removes the current row). sql builds the command when answered yes.
    void excluiRegistro(const std::function<QString()> &sql);
    // Commits the editors into the row being edited.
    void confirmaEditores();
    // Closes the child window (or the window itself outside the frame).
    void fechaJanela();
    // The base form's controls, for the registry's own handlers.
    Ui::TFCadPadrao *ui() const { return m_ui.get(); }

    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void sincronizaGrade();
    void sincronizaEditores();
    void gradeMudouLinha(const QModelIndex &atual);
    void instalaFiltro(QWidget *widget);
    bool ehCaixaDeBusca(const QObject *objeto) const;

    std::unique_ptr<Ui::TFCadPadrao> m_ui;
    QDataWidgetMapper *m_mapper = nullptr;
    QList<MemColumn> m_campos;
    QLineEdit *m_editorChave = nullptr;
    bool m_mostrada = false;
    bool m_carregando = false;
    int m_teclaPressionada = 0;
    int m_linhaMapeada = -2;
    DataSet::State m_estadoMapeado = DataSet::State::Inactive;
};
