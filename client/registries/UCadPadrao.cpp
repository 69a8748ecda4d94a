#include "client/registries/UCadPadrao.h"

#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/dialogs/ChildWindow.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/dialogs/ErrorReport.h"
#include "client/dialogs/ModalWindow.h"
#include "ui_UCadPadrao.h"

#include <QApplication>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTableView>
#include <QToolTip>

namespace {

const QColor corFoco(255, 251, 230); // cream: the focused edit

// Typed letters become capitals as they are typed.
void maiusculasAoDigitar(QLineEdit *edit)
{
    if (edit->property("rzMaiusculas").toBool())
        return;
    edit->setProperty("rzMaiusculas", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &texto) {
        const QString maiusculas = texto.toUpper();
        if (maiusculas == texto)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(maiusculas);
        edit->setCursorPosition(cursor);
    });
}

} // namespace

TFCadPadrao::TFCadPadrao(const QList<MemColumn> &campos, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFCadPadrao>()), m_campos(campos)
{
    // The title's colours are a style sheet in the form, not a palette: the frame's own style sheet would
    // paint over a palette.
    m_ui->setupUi(this);
    m_ui->Edit1->hide();
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    QStringList nomes;
    for (const MemColumn &c : campos)
        nomes.append(c.name);
    dsCad = new TableModel(fdCad, nomes, this);

    QTableView *grade = m_ui->DBGrid1;
    grade->setModel(dsCad);
    grade->setSortingEnabled(false);
    grade->horizontalHeader()->setSectionsClickable(true);
    grade->horizontalHeader()->setMouseTracking(true); // hot-tracked titles
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    grade->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A selected cell on the tooltip colour with black text; the current row's blue comes from the model.
    QPalette cores = grade->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        cores.setColor(g, QPalette::Highlight, QToolTip::palette().color(QPalette::ToolTipBase));
        cores.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    grade->setPalette(cores);
    // Wide enough for the title and for the field's size, within reason.
    const QFontMetrics medida = grade->fontMetrics();
    for (int i = 0; i < campos.size(); ++i) {
        const int titulo = medida.horizontalAdvance(campos.at(i).name) + 24;
        const int valor = medida.horizontalAdvance(QLatin1Char('0')) * qMax(campos.at(i).size, 6) + 12;
        grade->setColumnWidth(i, qMin(qMax(titulo, valor), 420));
    }

    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(dsCad);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);

    connect(grade->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &atual) { gradeMudouLinha(atual); });
    connect(grade, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { DBGrid1TitleClick(coluna); });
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
    abreTabela();
    // Every change of the table's state or data drives the buttons; the model has followed it by then.
    auto mudou = [this] {
        if (!m_carregando)
            dsCadDataChange();
    };
    connect(&fdCad, &DataSet::stateChanged, this, mudou);
    connect(&fdCad, &DataSet::currentChanged, this, mudou);
    connect(&fdCad, &DataSet::rowChanged, this, mudou);
    connect(&fdCad, &DataSet::rowRemoved, this, mudou);
    connect(&fdCad, &DataSet::reset, this, mudou);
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

void TFCadPadrao::colocaCampos(QWidget *campos)
{
    m_ui->gbCad->layout()->addWidget(campos);
}

void TFCadPadrao::mapeia(QLineEdit *editor, const QString &coluna)
{
    m_mapper->addMapping(editor, dsCad->coluna(coluna));
}

void TFCadPadrao::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (m_mostrada)
        return;
    m_mostrada = true;
    // Enter on an editor moves on; the search box's Enter searches (the window's own filter, which runs
    // first and commits the editors before the focus leaves them).
    auto *navegacao = new EnterNavigation(this);
    const QList<QWidget *> controles = findChildren<QWidget *>();
    for (QWidget *w : controles) {
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) && !ehCaixaDeBusca(w))
            navegacao->watch(w);
    }
    instalaFiltro(this);
    // The child window's frame can hold the focus too (after a click on its title).
    if (auto *filha = qobject_cast<QMdiSubWindow *>(parentWidget()))
        filha->installEventFilter(this);
    FormShow();
}

bool TFCadPadrao::ehCaixaDeBusca(const QObject *objeto) const
{
    return objeto == m_ui->edBuscar || objeto->objectName() == QLatin1String("eBusca");
}

void TFCadPadrao::instalaFiltro(QWidget *widget)
{
    widget->installEventFilter(this);
    const QList<QWidget *> filhos = widget->findChildren<QWidget *>();
    for (QWidget *w : filhos)
        w->installEventFilter(this);
}

void TFCadPadrao::FormShow()
{
    registryShown() = true;
    Limpa_Campos();
    if (m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
}

void TFCadPadrao::Limpa_Campos()
{
    try {
        QFont fonte(QStringLiteral("Century Gothic"));
        fonte.setPointSize(9);
        const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
        for (QLineEdit *e : edits) {
            e->clear();
            maiusculasAoDigitar(e);
            e->setFont(fonte);
            e->setStyleSheet(QStringLiteral("QLineEdit:focus { background: %1; }").arg(corFoco.name()));
        }
        const QList<QComboBox *> combos = findChildren<QComboBox *>();
        for (QComboBox *c : combos) {
            c->setCurrentIndex(-1);
            c->setCursor(Qt::PointingHandCursor);
            c->setFont(fonte);
        }
        QFont fonteRotulo(QStringLiteral("Century Gothic"));
        const QList<QLabel *> rotulos = findChildren<QLabel *>();
        for (QLabel *l : rotulos) {
            if (l != m_ui->RelativePanel1)
                l->setFont(fonteRotulo);
        }
        QFont fonteBusca = m_ui->edBuscar->font();
        fonteBusca.setPointSize(13);
        m_ui->edBuscar->setFont(fonteBusca);
    } catch (const std::exception &erro) {
        reportError(QStringLiteral("Abrir-Ocorreu um erro "), erro);
    }
}

bool TFCadPadrao::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::MouseButtonDblClick && objeto == m_ui->JvToolBar1) {
        JvToolBar1DblClick();
        return true;
    }
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease)
        return QWidget::eventFilter(objeto, evento);
    // A key not handled by its control travels up to the parents: act once, where it was aimed.
    QWidget *foco = QApplication::focusWidget();
    if (objeto != (foco ? static_cast<QObject *>(foco) : static_cast<QObject *>(this)))
        return QWidget::eventFilter(objeto, evento);
    const auto *tecla = static_cast<QKeyEvent *>(evento);
    if (tipo == QEvent::KeyPress) {
        m_teclaPressionada = tecla->key();
        if (isEnter(tecla)) {
            if (ehCaixaDeBusca(objeto)) {
                edBuscarKeyPress();
                return true;
            }
            if (objeto == m_ui->DBGrid1) {
                DBGrid1DblClick();
                return true;
            }
            // The shared navigation moves on from here.
            if (qobject_cast<QLineEdit *>(objeto) || qobject_cast<QComboBox *>(objeto))
                confirmaEditores();
        }
        return QWidget::eventFilter(objeto, evento);
    }
    // Releases of keys pressed here only: the release of an Esc that closed a message box is not ours.
    if (!tecla->isAutoRepeat() && tecla->key() == m_teclaPressionada) {
        m_teclaPressionada = 0;
        FormKeyUp(tecla->key());
    }
    return QWidget::eventFilter(objeto, evento);
}

void TFCadPadrao::FormKeyUp(int tecla)
{
    switch (tecla) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_ui->pgPadrao->currentWidget() == m_ui->TabCons)
            m_ui->DBGrid1->setFocus();
        break;
    case Qt::Key_Escape:
        fechaJanela();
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

void TFCadPadrao::fechaJanela()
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

void TFCadPadrao::DBGrid1TitleClick(int coluna)
{
    if (coluna < 0 || coluna >= dsCad->columnCount())
        return;
    dsCad->defineColunaOrdem(coluna);
    iIndex = coluna;
    m_ui->edBuscar->setPlaceholderText(dsCad->colunas().at(coluna));
    try {
        if (fdCad.state() == DataSet::State::Browse && fdCad.columnIndex(dsCad->colunas().at(coluna)) >= 0)
            fdCad.sortBy(dsCad->colunas().at(coluna));
    } catch (const std::exception &erro) {
        showDefaultError(erro);
    }
    if (m_ui->edBuscar->isVisible())
        m_ui->edBuscar->setFocus();
}

void TFCadPadrao::dsCadDataChange()
{
    const DataSet::State estado = fdCad.state();
    const bool navegando = estado == DataSet::State::Browse;
    const bool editando = estado == DataSet::State::Edit || estado == DataSet::State::Insert;
    if (!navegando) {
        m_ui->BIncluir->setEnabled(false);
        m_ui->bAlterar->setEnabled(false);
        m_ui->bExcluir->setEnabled(false);
    }
    // Disabling the editor that has the focus would hand the focus to whatever comes next in the frame,
    // out of this window's keys (Esc, F2): the window keeps it.
    QWidget *foco = QApplication::focusWidget();
    if (!editando && foco && m_ui->gbCad->isAncestorOf(foco))
        setFocus();
    m_ui->bDesistir->setEnabled(editando);
    m_ui->bSalvar->setEnabled(editando);
    m_ui->gbCad->setEnabled(editando);
    m_ui->pgPadrao->setTabEnabled(m_ui->pgPadrao->indexOf(m_ui->TabCons), navegando);
    if (m_editorChave)
        m_editorChave->setReadOnly(estado != DataSet::State::Insert);
    sincronizaEditores();
    sincronizaGrade();
}

void TFCadPadrao::sincronizaEditores()
{
    const int linha = dsCad->linhaAtual();
    const DataSet::State estado = fdCad.state();
    // While a row is being typed into, only a change of row or state refills the editors; browsing, the row
    // under the same index may be another one (after a reload, a sort or a delete).
    const bool editando = estado == DataSet::State::Edit || estado == DataSet::State::Insert;
    if (editando && linha == m_linhaMapeada && estado == m_estadoMapeado)
        return;
    m_linhaMapeada = linha;
    m_estadoMapeado = estado;
    if (linha >= 0) {
        m_mapper->setCurrentIndex(linha);
        return;
    }
    for (int c = 0; c < dsCad->columnCount(); ++c) {
        if (auto *e = qobject_cast<QLineEdit *>(m_mapper->mappedWidgetAt(c)))
            e->clear();
    }
}

void TFCadPadrao::sincronizaGrade()
{
    QTableView *grade = m_ui->DBGrid1;
    const int linha = dsCad->linhaAtual();
    if (linha < 0 || linha >= dsCad->rowCount())
        return;
    const QModelIndex atual = grade->currentIndex();
    if (atual.isValid() && atual.row() == linha)
        return;
    const int coluna = atual.isValid() ? atual.column() : 0;
    grade->setCurrentIndex(dsCad->index(linha, coluna));
}

void TFCadPadrao::gradeMudouLinha(const QModelIndex &atual)
{
    if (!atual.isValid() || fdCad.state() != DataSet::State::Browse)
        return;
    if (atual.row() < fdCad.rowCount() && atual.row() != fdCad.recNo())
        fdCad.setRecNo(atual.row());
}

void TFCadPadrao::abreTabela()
{
    if (fdCad.isActive())
        return;
    if (fdCad.columnCount() == 0) {
        for (const MemColumn &c : std::as_const(m_campos))
            fdCad.addColumn(c);
    }
    fdCad.open();
}

void TFCadPadrao::carrega(const QString &sql)
{
    // One change for the whole reload: the table is closed for a moment while the query runs, and a closed
    // table would disable the list page the operator is on.
    m_carregando = true;
    // Painted by the pending events the query lets run before it is sent.
    m_ui->LCarregando->show();
    try {
        ExecutaConsulta(sql, fdCad);
        abreTabela();
    } catch (...) {
        m_ui->LCarregando->hide();
        m_carregando = false;
        dsCadDataChange();
        throw;
    }
    m_ui->LCarregando->hide();
    m_carregando = false;
    dsCadDataChange();
}

void TFCadPadrao::carregaAoMostrar(const QString &sql)
{
    m_ui->LCarregando->show();
    QMetaObject::invokeMethod(
        this,
        [this, sql] {
            // Closed before its list came: nothing to load (the frame is on its way out).
            if (!isVisible())
                return;
            try {
                carrega(sql);
            } catch (const std::exception &erro) {
                showDefaultError(erro);
            }
        },
        Qt::QueuedConnection);
}

void TFCadPadrao::BIncluirClick()
{
    Limpa_Campos();
    abreTabela();
    fdCad.append();
}

void TFCadPadrao::bAlterarClick()
{
    // No row to change in an empty list.
    if (fdCad.recNo() >= 0)
        fdCad.edit();
}

void TFCadPadrao::bDesistirClick()
{
    fdCad.cancel();
}

void TFCadPadrao::confirmaEditores()
{
    if (fdCad.state() == DataSet::State::Edit || fdCad.state() == DataSet::State::Insert)
        m_mapper->submit();
}

void TFCadPadrao::defineCampo(const QString &coluna, const QVariant &valor)
{
    fdCad.setValue(coluna, valor);
    dsCad->linhaMudou(dsCad->linhaAtual());
    m_mapper->revert();
}

void TFCadPadrao::closeEvent(QCloseEvent *evento)
{
    FormClose();
    QWidget::closeEvent(evento);
}

void TFCadPadrao::FormClose()
{
    fdCad.close();
}

void TFCadPadrao::excluiRegistro(const std::function<QString()> &sql)
{
    if (QMessageBox::question(this, QStringLiteral("Aviso"), QStringLiteral("Excluir ?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        const QString resposta = sendCommand(sql());
        if (resposta.contains(QLatin1String("OK"))) {
            MostraMensagem(resposta, MsgInformacao);
            fdCad.remove();
        } else {
            MostraMensagem(QStringLiteral("Ocorreu um erro:") + resposta, MsgErro);
        }
    } catch (const std::exception &erro) {
        reportError(QStringLiteral("Ocorreu um erro:"), erro, MsgErro);
    }
}
