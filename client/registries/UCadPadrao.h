#pragma once

#include "client/app/DataSet.h"
#include "client/registries/RegistryDefinition.h"
#include "client/registries/TableModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDataWidgetMapper;
class QLineEdit;

namespace Ui {
class TFCadPadrao;
}

// The standard registry window: the company's rows in a grid with a search box on "&Consultar", one row's
// editors with Incluir, Salvar, Alterar, Desistir and Excluir on "[F2] Cadastro". Owns the in-memory table,
// the grid's model over it and the one mapper binding editors to columns; the button states follow the
// table's state. It lists, searches, proposes the next code, saves and deletes through the registry's
// definition; each registry adds its editors and its rights.
class TFCadPadrao : public QWidget
{
    Q_OBJECT

public:
    ~TFCadPadrao() override;

    DataSet fdCad;
    TableModel *dsCad = nullptr;
    int iIndex = 0;

    void Limpa_Campos();

    const RegistryDefinition &definition() const { return m_definition; }

protected:
    explicit TFCadPadrao(const RegistryDefinition &definition, QWidget *parent = nullptr);

    // Handlers a registry extends (calling these first) or replaces.
    virtual void FormShow();
    virtual void dsCadDataChange();
    virtual void BIncluirClick();
    virtual void bAlterarClick();
    virtual void bSalvarClick();
    virtual void bExcluirClick();
    // Enter in the search box.
    virtual void edBuscarKeyPress();
    virtual void JvToolBar1DblClick() {}

    void FormKeyUp(int key);
    void pgPadraoChange();
    void edBuscarChange();
    void TabCadShow();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void bDesistirClick();
    void FormClose();

    enum class SaveResult
    {
        Saved,
        NoName,
        NoCode,
        EmptyReply,
        Failed,
    };
    // Sends the current row (Salvar while inserting, else Atualizar); posts it on a reply, cancels it on an
    // empty one, leaves it as it was on an error (whose text goes to reply). Shows nothing.
    SaveResult save(QString &reply);
    // Sends a record: a new one through Salvar, so a key another operator took meanwhile is refused, not
    // overwritten; an existing one through Atualizar. The server's reply; throws on a refusal.
    static QString sendRecord(const TFuncoes_BD &record, bool isNew);
    // Whether the record's key is on the server; nothing when the query failed (its message shown).
    std::optional<bool> existsOnServer(const TFuncoes_BD &record);
    // The current row (the edit buffer while editing) as a new record.
    std::unique_ptr<TFuncoes_BD> currentRecord() const;

    // Puts the registry's editors into gbCad; binds an editor to a column through the mapper. The code
    // column's editor is editable only while inserting, so a change can never point a save at another row.
    void addFields(QWidget *fields);
    void mapEditor(QLineEdit *editor, const QString &column);
    QLineEdit *editorOf(const QString &column) const;
    // Writes a column of the row being edited or inserted and shows it in the grid and the editors.
    void setField(const QString &column, const QVariant &value);
    // Loads the table, "Carregando..." on the list until the reply is read; when the query failed (its
    // message shown), the list is open and empty.
    void load(const QString &sql);
    // The list of a window being shown: loaded once the window is on screen at its size (the main window
    // places a new child window after showing it), so the operator sees the window and "Carregando..." at
    // once rather than a small empty window while the reply comes.
    void loadWhenShown(const QString &sql);
    // Opens the table, empty with the registry's fields, when it is closed.
    void openTable();
    // Commits the editors into the row being edited.
    void commitEditors();
    // Closes the child window (or the window itself outside the frame).
    void closeWindow();
    // The base form's controls, for the registry's own handlers.
    Ui::TFCadPadrao *ui() const { return m_ui.get(); }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void syncGrid();
    void syncEditors();
    void gridRowChanged(const QModelIndex &current);
    void installFilter(QWidget *widget);
    bool isSearchBox(const QObject *object) const;

    const RegistryDefinition &m_definition;
    std::unique_ptr<Ui::TFCadPadrao> m_ui;
    QDataWidgetMapper *m_mapper = nullptr;
    QLineEdit *m_keyEditor = nullptr;
    // The table of the last highest-code query, kept in the shared scratch slot while the window lives.
    std::unique_ptr<DataSet> m_codeTable;
    bool m_shown = false;
    bool m_loading = false;
    int m_pressedKey = 0;
    int m_mappedRow = -2;
    DataSet::State m_mappedState = DataSet::State::Inactive;
};
