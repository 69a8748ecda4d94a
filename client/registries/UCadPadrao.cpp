#include "client/registries/UCadPadrao.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/dialogs/ChildWindow.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/dialogs/ErrorReport.h"
#include "client/dialogs/ModalWindow.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/serverlink/UCM.h"
#include "common/uFuncoes.h"
#include "ui_UCadPadrao.h"
#include "wireformat/ServerError.h"

#include <QApplication>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolTip>

namespace {

const QColor focusColour(255, 251, 230); // cream: the focused edit

// Typed letters become capitals as they are typed.
void upperCaseAsTyped(QLineEdit *edit)
{
    if (edit->property("rzUpperCase").toBool())
        return;
    edit->setProperty("rzUpperCase", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

// The grid's row indicator: one glyph on the current row, nothing elsewhere. Its width is that of the widest
// glyph, so sizing it reads no row (QHeaderView's own size hint measures the first and last 100 rows again
// after every reload).
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        int width = 0;
        for (const QString &glyph : TableModel::rowIndicators()) {
            option.text = glyph;
            width = qMax(width,
                         style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width());
        }
        return {width, defaultSectionSize()};
    }
};

} // namespace

TFCadPadrao::TFCadPadrao(const RegistryDefinition &definition, QWidget *parent)
    : QWidget(parent), m_definition(definition), m_ui(std::make_unique<Ui::TFCadPadrao>())
{
    // The list the window loads once shown goes out now: the server reads it while the window is made.
    sendQueryAhead(m_definition.listSql(loginState().CodEmpresa, QString()));
    // The title's colours are a style sheet in the form, not a palette: the frame's own style sheet would
    // paint over a palette.
    m_ui->setupUi(this);
    m_ui->Edit1->hide();
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const QList<MemColumn> &fields = definition.fields;
    QStringList names;
    for (const MemColumn &c : fields)
        names.append(c.name);
    dsCad = new TableModel(fdCad, names, this);

    QTableView *grid = m_ui->DBGrid1;
    grid->setModel(dsCad);
    grid->setSortingEnabled(false);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setMouseTracking(true); // hot-tracked titles
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setVerticalHeader(new RowIndicatorHeader(grid));
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A selected cell on the tooltip colour with black text; the current row's blue comes from the model.
    QPalette colours = grid->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(g, QPalette::Highlight, QToolTip::palette().color(QPalette::ToolTipBase));
        colours.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    grid->setPalette(colours);
    // Wide enough for the title and for the field's size, within reason.
    const QFontMetrics metrics = grid->fontMetrics();
    for (int i = 0; i < fields.size(); ++i) {
        const int title = metrics.horizontalAdvance(fields.at(i).name) + 24;
        const int v = metrics.horizontalAdvance(QLatin1Char('0')) * qMax(fields.at(i).size, 6) + 12;
        grid->setColumnWidth(i, qMin(qMax(title, v), 420));
    }

    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(dsCad);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);

    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current); });
    connect(grid, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { DBGrid1TitleClick(column); });
    connect(m_ui->pgPadrao, &QTabWidget::currentChanged, this, [this] {
        pgPadraoChange();
        if (m_ui->pgPadrao->currentWidget() == m_ui->TabCad)
            TabCadShow();
    });
    connect(m_ui->edBuscar, &QLineEdit::textChanged, this, [this] { edBuscarChange(); });
    connect(m_ui->BIncluir, &QPushButton::clicked, this, [this] { BIncluirClick(); });
    connect(m_ui->bSalvar, &QPushButton::clicked, this, [this] { bSalvarClick(); });
    connect(m_ui->bAlterar, &QPushButton::clicked, this, [this] { bAlterarClick(); });
    connect(m_ui->bDesistir, &QPushButton::clicked, this, [this] { bDesistirClick(); });
    connect(m_ui->bExcluir, &QPushButton::clicked, this, [this] { bExcluirClick(); });

    // Open and empty until the registry loads its list, so the list page is there from the start.
    openTable();
    // Every change of the table's state or data drives the buttons; the model has followed it by then.
    auto changed = [this] {
        if (!m_loading)
            dsCadDataChange();
    };
    connect(&fdCad, &DataSet::stateChanged, this, changed);
    connect(&fdCad, &DataSet::currentChanged, this, changed);
    connect(&fdCad, &DataSet::rowChanged, this, changed);
    connect(&fdCad, &DataSet::rowRemoved, this, changed);
    connect(&fdCad, &DataSet::reset, this, changed);
    dsCadDataChange();
}

TFCadPadrao::~TFCadPadrao()
{
    // The model and the mapper go before the table they watch.
    delete m_mapper;
    m_mapper = nullptr;
    delete dsCad;
    dsCad = nullptr;
}

void TFCadPadrao::addFields(QWidget *fields)
{
    m_ui->gbCad->layout()->addWidget(fields);
}

void TFCadPadrao::mapEditor(QLineEdit *editor, const QString &column)
{
    m_mapper->addMapping(editor, dsCad->column(column));
    if (column == m_definition.codeColumn)
        m_keyEditor = editor;
}

QLineEdit *TFCadPadrao::editorOf(const QString &column) const
{
    return qobject_cast<QLineEdit *>(m_mapper->mappedWidgetAt(dsCad->column(column)));
}

void TFCadPadrao::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Enter on an editor moves on; the search box's Enter searches (the window's own filter, which runs
    // first and commits the editors before the focus leaves them).
    auto *navigation = new EnterNavigation(this);
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *w : controls) {
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) && !isSearchBox(w))
            navigation->watch(w);
    }
    installFilter(this);
    // The child window's frame can hold the focus too (after a click on its title).
    if (auto *child = qobject_cast<QMdiSubWindow *>(parentWidget()))
        child->installEventFilter(this);
    FormShow();
}

bool TFCadPadrao::isSearchBox(const QObject *object) const
{
    return object == m_ui->edBuscar || object->objectName() == QLatin1String("eBusca");
}

void TFCadPadrao::installFilter(QWidget *widget)
{
    widget->installEventFilter(this);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

void TFCadPadrao::FormShow()
{
    registryShown() = true;
    Limpa_Campos();
    if (m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
    loadWhenShown(m_definition.listSql(loginState().CodEmpresa, QString()));
}

void TFCadPadrao::edBuscarKeyPress()
{
    load(m_definition.listSql(loginState().CodEmpresa, m_ui->edBuscar->text()));
}

void TFCadPadrao::Limpa_Campos()
{
    try {
        QFont font(QStringLiteral("Century Gothic"));
        font.setPointSize(9);
        const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
        for (QLineEdit *e : edits) {
            e->clear();
            upperCaseAsTyped(e);
            e->setFont(font);
            e->setStyleSheet(QStringLiteral("QLineEdit:focus { background: %1; }").arg(focusColour.name()));
        }
        const QList<QComboBox *> combos = findChildren<QComboBox *>();
        for (QComboBox *c : combos) {
            c->setCurrentIndex(-1);
            c->setCursor(Qt::PointingHandCursor);
            c->setFont(font);
        }
        QFont labelFont(QStringLiteral("Century Gothic"));
        const QList<QLabel *> labels = findChildren<QLabel *>();
        for (QLabel *l : labels) {
            if (l != m_ui->RelativePanel1)
                l->setFont(labelFont);
        }
        QFont searchFont = m_ui->edBuscar->font();
        searchFont.setPointSize(13);
        m_ui->edBuscar->setFont(searchFont);
    } catch (const std::exception &error) {
        reportError(QStringLiteral("Abrir-Ocorreu um erro "), error);
    }
}

bool TFCadPadrao::eventFilter(QObject *object, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick && object == m_ui->JvToolBar1) {
        JvToolBar1DblClick();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(object, event);
    // A key not handled by its control travels up to the parents: act once, where it was aimed.
    QWidget *focus = QApplication::focusWidget();
    if (object != (focus ? static_cast<QObject *>(focus) : static_cast<QObject *>(this)))
        return QWidget::eventFilter(object, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress) {
        m_pressedKey = key->key();
        if (isEnter(key)) {
            if (isSearchBox(object)) {
                edBuscarKeyPress();
                return true;
            }
            if (object == m_ui->DBGrid1) {
                DBGrid1DblClick();
                return true;
            }
            // The shared navigation moves on from here.
            if (qobject_cast<QLineEdit *>(object) || qobject_cast<QComboBox *>(object))
                commitEditors();
        }
        return QWidget::eventFilter(object, event);
    }
    // Releases of keys pressed here only: the release of an Esc that closed a message box is not ours.
    if (!key->isAutoRepeat() && key->key() == m_pressedKey) {
        m_pressedKey = 0;
        FormKeyUp(key->key());
    }
    return QWidget::eventFilter(object, event);
}

void TFCadPadrao::FormKeyUp(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_ui->pgPadrao->currentWidget() == m_ui->TabCons)
            m_ui->DBGrid1->setFocus();
        break;
    case Qt::Key_Escape:
        closeWindow();
        break;
    case Qt::Key_F2:
        if (m_ui->pgPadrao->isTabEnabled(m_ui->pgPadrao->indexOf(m_ui->TabCad)) &&
            m_ui->pgPadrao->isTabVisible(m_ui->pgPadrao->indexOf(m_ui->TabCad)))
            m_ui->pgPadrao->setCurrentWidget(m_ui->TabCad);
        break;
    default:
        break;
    }
}

void TFCadPadrao::closeWindow()
{
    closeChildWindow(this);
}

void TFCadPadrao::pgPadraoChange()
{
    if (registryShown() && m_ui->pgPadrao->currentWidget() == m_ui->TabCons && m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
}

void TFCadPadrao::edBuscarChange()
{
    if (registryShown() && m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
}

void TFCadPadrao::TabCadShow()
{
    if (m_ui->BIncluir->isEnabled())
        m_ui->BIncluir->setFocus();
}

void TFCadPadrao::DBGrid1DblClick()
{
    m_ui->pgPadrao->setCurrentWidget(m_ui->TabCad);
}

void TFCadPadrao::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= dsCad->columnCount())
        return;
    dsCad->setSortColumn(column);
    iIndex = column;
    m_ui->edBuscar->setPlaceholderText(dsCad->columns().at(column));
    try {
        if (fdCad.state() == DataSet::State::Browse && fdCad.columnIndex(dsCad->columns().at(column)) >= 0)
            fdCad.sortBy(dsCad->columns().at(column));
    } catch (const std::exception &error) {
        showDefaultError(error);
    }
    if (m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
}

void TFCadPadrao::dsCadDataChange()
{
    const DataSet::State state = fdCad.state();
    const bool browsing = state == DataSet::State::Browse;
    const bool editing = state == DataSet::State::Edit || state == DataSet::State::Insert;
    if (!browsing) {
        m_ui->BIncluir->setEnabled(false);
        m_ui->bAlterar->setEnabled(false);
        m_ui->bExcluir->setEnabled(false);
    }
    // Disabling the editor that has the focus would hand the focus to whatever comes next in the frame,
    // out of this window's keys (Esc, F2): the window keeps it.
    QWidget *focus = QApplication::focusWidget();
    if (!editing && focus && m_ui->gbCad->isAncestorOf(focus))
        setFocus();
    m_ui->bDesistir->setEnabled(editing);
    m_ui->bSalvar->setEnabled(editing);
    m_ui->gbCad->setEnabled(editing);
    m_ui->pgPadrao->setTabEnabled(m_ui->pgPadrao->indexOf(m_ui->TabCons), browsing);
    if (m_keyEditor)
        m_keyEditor->setReadOnly(state != DataSet::State::Insert);
    syncEditors();
    syncGrid();
}

void TFCadPadrao::syncEditors()
{
    const int row = dsCad->currentRow();
    const DataSet::State state = fdCad.state();
    // While a row is being typed into, only a change of row or state refills the editors; browsing, the row
    // under the same index may be another one (after a reload, a sort or a delete).
    const bool editing = state == DataSet::State::Edit || state == DataSet::State::Insert;
    if (editing && row == m_mappedRow && state == m_mappedState)
        return;
    m_mappedRow = row;
    m_mappedState = state;
    if (row >= 0) {
        m_mapper->setCurrentIndex(row);
        return;
    }
    for (int c = 0; c < dsCad->columnCount(); ++c) {
        if (auto *e = qobject_cast<QLineEdit *>(m_mapper->mappedWidgetAt(c)))
            e->clear();
    }
}

void TFCadPadrao::syncGrid()
{
    QTableView *grid = m_ui->DBGrid1;
    const int row = dsCad->currentRow();
    if (row < 0 || row >= dsCad->rowCount())
        return;
    const QModelIndex current = grid->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    const int column = current.isValid() ? current.column() : 0;
    grid->setCurrentIndex(dsCad->index(row, column));
}

void TFCadPadrao::gridRowChanged(const QModelIndex &current)
{
    if (!current.isValid() || fdCad.state() != DataSet::State::Browse)
        return;
    if (current.row() < fdCad.rowCount() && current.row() != fdCad.recNo())
        fdCad.setRecNo(current.row());
}

void TFCadPadrao::openTable()
{
    if (fdCad.isActive())
        return;
    if (fdCad.columnCount() == 0) {
        for (const MemColumn &c : m_definition.fields)
            fdCad.addColumn(c);
    }
    fdCad.open();
}

void TFCadPadrao::load(const QString &sql)
{
    // One change for the whole reload: the table is closed for a moment while the query runs, and a closed
    // table would disable the list page the operator is on.
    m_loading = true;
    // Painted by the pending events the query lets run before it is sent.
    m_ui->LCarregando->show();
    try {
        ExecutaConsulta(sql, fdCad);
        openTable();
    } catch (...) {
        m_ui->LCarregando->hide();
        m_loading = false;
        dsCadDataChange();
        throw;
    }
    m_ui->LCarregando->hide();
    m_loading = false;
    dsCadDataChange();
}

void TFCadPadrao::loadWhenShown(const QString &sql)
{
    m_ui->LCarregando->show();
    QMetaObject::invokeMethod(
        this,
        [this, sql] {
            // Closed before its list came: nothing to load (the frame is on its way out).
            if (!isVisible())
                return;
            try {
                load(sql);
            } catch (const std::exception &error) {
                showDefaultError(error);
            }
        },
        Qt::QueuedConnection);
}

void TFCadPadrao::BIncluirClick()
{
    Limpa_Campos();
    openTable();
    fdCad.append();
    const QString company = loginState().CodEmpresa;
    m_codeTable = std::make_unique<DataSet>();
    DataSet *highest = m_codeTable.get();
    installTConsulta(highest);
    ExecutaConsulta(m_definition.highestCodeSql(company), *highest);
    setField(m_definition.companyColumn, company);
    setField(m_definition.codeColumn, m_definition.nextCode ? m_definition.nextCode(*highest) : QVariant());
    if (QLineEdit *name = editorOf(m_definition.nameColumn))
        name->setFocus();
}

void TFCadPadrao::bAlterarClick()
{
    // No row to change in an empty list.
    if (fdCad.recNo() >= 0)
        fdCad.edit();
    if (QLineEdit *name = editorOf(m_definition.nameColumn))
        name->setFocus();
}

std::unique_ptr<TFuncoes_BD> TFCadPadrao::currentRecord() const
{
    std::unique_ptr<TFuncoes_BD> record = m_definition.record.create();
    m_definition.record.fill(*record, [this](const QString &column) { return fdCad.value(column); });
    return record;
}

QString TFCadPadrao::sendRecord(const TFuncoes_BD &record, bool isNew)
{
    const std::optional<QByteArray> json = TConvertObjeto::ObjetoParaJSON(record);
    if (!json)
        throw ServerError(QStringLiteral("O registro não pôde ser convertido."));
    TSMClient *proxy = SMClientDoModulo();
    const JsonText text = JsonText::fromWritten(*json);
    return isNew ? proxy->Salvar(text) : proxy->Atualizar(text);
}

std::optional<bool> TFCadPadrao::existsOnServer(const TFuncoes_BD &record)
{
    DataSet count;
    ExecutaConsulta(m_definition.existsSql(record), count);
    try {
        return count.asInteger(QStringLiteral("N")) != 0;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

TFCadPadrao::SaveResult TFCadPadrao::save(QString &reply)
{
    const QLineEdit *name = editorOf(m_definition.nameColumn);
    if (!name || Apara(name->text()).isEmpty())
        return SaveResult::NoName;
    try {
        if (Apara(fdCad.asString(m_definition.codeColumn)).isEmpty())
            return SaveResult::NoCode;
        reply = sendRecord(*currentRecord(), fdCad.state() == DataSet::State::Insert);
        if (reply.isEmpty()) {
            fdCad.cancel();
            return SaveResult::EmptyReply;
        }
        fdCad.post();
        return SaveResult::Saved;
    } catch (const std::exception &error) {
        reply = errorMessage(error);
        return SaveResult::Failed;
    }
}

void TFCadPadrao::bSalvarClick()
{
    commitEditors();
    QString reply;
    switch (save(reply)) {
    case SaveResult::Saved:
        MostraMensagem(reply, MsgInformacao);
        break;
    case SaveResult::NoName:
        MostraMensagem(QStringLiteral("Favor informar Nome."), MsgAlerta);
        if (QLineEdit *name = editorOf(m_definition.nameColumn))
            name->setFocus();
        break;
    case SaveResult::NoCode:
        MostraMensagem(QStringLiteral("Favor informar Código."), MsgAlerta);
        if (m_keyEditor)
            m_keyEditor->setFocus();
        break;
    case SaveResult::EmptyReply:
        MostraMensagem(QStringLiteral("Ocorreu um erro : "), MsgAlerta);
        break;
    case SaveResult::Failed:
        MostraMensagem(QStringLiteral("Ocorreu um erro ") + reply, MsgInformacao);
        break;
    }
}

void TFCadPadrao::bDesistirClick()
{
    fdCad.cancel();
}

void TFCadPadrao::commitEditors()
{
    if (fdCad.state() == DataSet::State::Edit || fdCad.state() == DataSet::State::Insert)
        m_mapper->submit();
}

void TFCadPadrao::setField(const QString &column, const QVariant &v)
{
    fdCad.setValue(column, v);
    dsCad->notifyRowChanged(dsCad->currentRow());
    m_mapper->revert();
}

void TFCadPadrao::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFCadPadrao::FormClose()
{
    fdCad.close();
}

// The "Excluir ?" question (default No), the command, the server's reply (a reply with "OK" removes the
// current row).
void TFCadPadrao::bExcluirClick()
{
    if (!m_keyEditor || m_keyEditor->text().isEmpty())
        return;
    if (QMessageBox::question(this, QStringLiteral("Aviso"), QStringLiteral("Excluir ?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        const QString reply = sendCommand(m_definition.deleteSql(*currentRecord()));
        if (reply.contains(QLatin1String("OK"))) {
            MostraMensagem(reply, MsgInformacao);
            fdCad.remove();
        } else {
            MostraMensagem(QStringLiteral("Ocorreu um erro:") + reply, MsgErro);
        }
    } catch (const std::exception &error) {
        reportError(QStringLiteral("Ocorreu um erro:"), error, MsgErro);
    }
}
