/*
 * Drives the professionals and procedures registry windows with clicks, keys and typed text,
 * against the data server that ClientEnvironment starts, reached through a LoopbackHttp relay that
 * records every request and can answer chosen methods itself. initTestCase starts the environment
 * and points the client module at the relay; init resets it and logs in operator 7 of company 12
 * with every right before each case. Company 12 starts each case with three professionals, and
 * cases that write rows use a company code of their own (31, 40–47). ModalWatcher collects the
 * text of each modal window and answers it through a handler such as the one answer() builds.
 * ImportFile puts the professionals' import file in place for the import cases.
 */
#include "client/app/DataSet.h"
#include "client/authorization/UAutorizaoProced.h"
#include "client/registries/UCadProcedimentos.h"
#include "client/registries/UCadProfissionais.h"
#include "client/shell/UMenu.h"
#include "common/platform/Locations.h"
#include "common/uFuncoes.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/MainWindowFixture.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

// The professionals and procedures registries against the stand-in data server, driven as the operator does.
namespace {
// The professionals' import file where the program looks for it, removed at the end of the case: under a
// temporary home folder on Linux, the fixed c:\\medicos.csv (of the test's Wine prefix) on Windows.
// otherFolder is a folder for another file.
struct ImportFile
{
    // Members are initialised in declaration order, so homeBefore reads HOME before the
    // constructor body points HOME at the temporary folder.
    QTemporaryDir home;
    QTemporaryDir otherFolder;
    QByteArray homeBefore = qgetenv("HOME");

    ImportFile() { qputenv("HOME", QFile::encodeName(home.path())); }
    // Removes the file first and then restores HOME; the temporary folders go away with the
    // members after that.
    ~ImportFile()
    {
        QFile::remove(path());
        qputenv("HOME", homeBefore);
    }
    // Copying is deleted so that only one object removes the file and restores HOME.
    ImportFile(const ImportFile &) = delete;
    ImportFile &operator=(const ImportFile &) = delete;
    // Asks platform::professionalsImportFile on each call instead of storing the path.
    static QString path() { return platform::professionalsImportFile(); }
    // True only when the file opens and every byte is written; a QFile opened WriteOnly is
    // truncated, so any earlier content is lost.
    bool write(const QByteArray &bytes) const
    {
        QFile f(path());
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};
} // namespace

class TestRegistries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowStates_data();
    void windowStates();
    void rights_data();
    void rights();
    void keys();
    void escOnAMessageKeepsTheWindow();
    void searchFocusOnlyWithTheListShown();
    void titleSorts();
    void gridTitles_data();
    void gridTitles();
    void nextCode_data();
    void nextCode();
    void search_data();
    void search();
    void professionalWalkthrough();
    void procedureWalkthrough();
    void withoutCodeNothingSaved_data();
    void withoutCodeNothingSaved();
    void emptyReplyCancels_data();
    void emptyReplyCancels();
    void deleteWithoutOkKeepsTheRow();
    void codeTakenByAnotherOperator();
    void requestsToTheServer_data();
    void requestsToTheServer();
    void import_data();
    void import();
    void importFromAnotherFile();
    void importFileMissing();
    void windowsInTheMenu();
    void listLoadsWithTheWindowAtItsSize();

private:
    // m_env lasts the whole run. m_proxy can only be made after m_env has started, because it
    // relays to the server's port.
    ClientEnvironment m_env;
    std::unique_ptr<LoopbackHttp> m_proxy;
};

namespace {

// Each character is one right: an 'X' at index n-1 grants right n, as rights_data shows with index
// 1 and 2 for rights 2 and 3 and index 98 for right 99.
const QString kAllRights(120, QLatin1Char('X'));

QPushButton *button(QWidget *window, const char *name)
{
    return control<QPushButton>(window, name);
}

QLineEdit *edit(QWidget *window, const char *name)
{
    return control<QLineEdit>(window, name);
}

// Every window opens at the same 800×500 size. A window that does not become active only logs a
// warning, so the case goes on and fails on its own checks.
template <typename T> std::unique_ptr<T> openWindow()
{
    auto window = std::make_unique<T>();
    window->resize(800, 500);
    if (!showActive(window.get()))
        qWarning("the registry window did not become active");
    return window;
}

// "Procedimentos" or "Profissionais", shown and active.
std::unique_ptr<TFCadPadrao> openRegistry(bool procedure)
{
    if (procedure)
        return openWindow<TFCadProcedimentos>();
    return openWindow<TFCadProfissionais>();
}

void runCommand(const QString &sql)
{
    ClientEnvironment::command(sql);
}

// Replaces a company's professionals: deletes all its rows, then inserts each pair with CRM 'C'.
// The company and names go through Aspas and the code goes in bare; an empty list leaves the
// company with no rows, which the "first" rows of nextCode rely on.
void putProfessionals(const QString &company, const QList<QPair<int, QString>> &rows)
{
    runCommand(QStringLiteral("delete from CS_MEDICOS where LOJA = %1").arg(Aspas(company)));
    for (const auto &[code, name] : rows)
        runCommand(QStringLiteral(
                       "insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) values (%1, %2, %3, 'C')")
                       .arg(Aspas(company))
                       .arg(code)
                       .arg(Aspas(name)));
}

// The same for procedures, with the code as quoted text and every name 'P'.
void putProcedures(const QString &company, const QStringList &codes)
{
    runCommand(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = %1").arg(Aspas(company)));
    for (const QString &code : codes)
        runCommand(
            QStringLiteral(
                "insert into CS_PROCEDIMENTOS (LOJA, CD_PROCEDIMENTO, NM_PROCEDIMENTO) values (%1, %2, "
                "'P')")
                .arg(Aspas(company), Aspas(code)));
}

// The server's rows of a query, one text per row with the columns joined by "|".
QStringList onServer(const QString &sql)
{
    DataSet t;
    ExecutaConsulta(sql, t);
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < t.columnCount(); ++c)
            fields << MemTable::textOf(t.cell(r, c), t.columns().at(c).type);
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// The texts of one grid column, top to bottom.
QStringList gridColumn(TFCadPadrao *window, const QString &column)
{
    QStringList texts;
    const int c = window->dsCad->column(column);
    for (int r = 0; r < window->dsCad->rowCount(); ++r)
        texts << window->dsCad->data(window->dsCad->index(r, c)).toString();
    return texts;
}

// Selecting all and pressing Delete first means the typed text replaces the old one, and an empty
// text leaves the editor empty. Because the text goes in as keystrokes, the editor's own filters
// apply, unlike setText: "12a34567890" becomes "123456789".
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Answers the confirmation with "Sim", a QMessageBox with the given button, every other window with Escape.
ModalAnswer::Handler answer(QMessageBox::StandardButton boxButton = QMessageBox::Yes)
{
    // A QMessageBox is answered with the chosen button. A window holding both Bsim and Bnao is the
    // program's own confirmation and gets "Sim". Anything else, a file dialog included, is sent
    // Escape.
    return [boxButton](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            box->button(boxButton)->click();
            return;
        }
        if (auto *yes = window->findChild<QPushButton *>(QStringLiteral("Bsim"));
            yes && window->findChild<QPushButton *>(QStringLiteral("Bnao"))) {
            yes->click();
            return;
        }
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window, &esc);
    };
}

// The rows of a case that holds for both registries: "Profissionais" and "Procedimentos".
void eachRegistry()
{
    QTest::addColumn<bool>("procedure");
    QTest::newRow("professional") << false;
    QTest::newRow("procedure") << true;
}

} // namespace

void TestRegistries::initTestCase()
{
    QVERIFY(m_env.start());
    m_proxy = std::make_unique<LoopbackHttp>();
    m_proxy->relayTo(m_env.server.port());
    m_env.module->setServer(QStringLiteral("127.0.0.1"), m_proxy->port());
}

void TestRegistries::init()
{
    m_env.reset();
    // Operator 7 of company 12 with every right is the default; cases change CodEmpresa or
    // AcessosUsuario after this runs.
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().AcessosUsuario = kAllRights;
    // Replies chosen by an earlier case must not answer this case's requests.
    m_proxy->methodReplies.clear();
}

void TestRegistries::cleanup()
{
    // Cleared again after each case, even one that stopped on a failed check.
    m_proxy->methodReplies.clear();
}

void TestRegistries::windowStates_data()
{
    QTest::addColumn<QString>("action");
    // Incluir, Salvar, Alterar, Desistir, Excluir, gbCad, "&Consultar"
    QTest::addColumn<QList<bool>>("states");
    // Browsing allows Incluir, Alterar, Excluir and the list tab; editing and inserting allow only
    // Salvar, Desistir and the group box; a closed data set disables all seven.
    QTest::newRow("browsing") << "" << QList<bool>{true, false, true, false, true, false, true};
    QTest::newRow("editing") << "BAlterar" << QList<bool>{false, true, false, true, false, true, false};
    QTest::newRow("inserting") << "BIncluir" << QList<bool>{false, true, false, true, false, true, false};
    QTest::newRow("closed") << "close" << QList<bool>{false, false, false, false, false, false, false};
    QTest::newRow("back after Desistir")
        << "BAlterar bDesistir" << QList<bool>{true, false, true, false, true, false, true};
}

void TestRegistries::windowStates()
{
    QFETCH(QString, action);
    QFETCH(QList<bool>, states);
    auto w = openWindow<TFCadProfissionais>();
    QCOMPARE(w->fdCad.rowCount(), 3);
    // Steps are separated by blanks. "BAlterar" is mapped to the object name bAlterar, while any
    // other step is used as given, for example bDesistir.
    const QStringList steps = action.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        if (step == QLatin1String("close"))
            w->fdCad.close();
        else if (step == QLatin1String("BAlterar"))
            button(w.get(), "bAlterar")->click();
        else
            button(w.get(), step.toLatin1().constData())->click();
    }
    auto *pg = control<QTabWidget>(w.get(), "pgPadrao");
    const QList<bool> now{button(w.get(), "BIncluir")->isEnabled(),
                          button(w.get(), "bSalvar")->isEnabled(),
                          button(w.get(), "bAlterar")->isEnabled(),
                          button(w.get(), "bDesistir")->isEnabled(),
                          button(w.get(), "bExcluir")->isEnabled(),
                          control<QGroupBox>(w.get(), "gbCad")->isEnabled(),
                          pg->isTabEnabled(0)};
    QCOMPARE(now, states);
    // Runs only while a row is being changed, with the list tab off and the data set still open: a
    // mouse click on the list tab must leave the record page current.
    if (!states.last() && w->fdCad.isActive()) {
        // The list cannot be reached with the mouse while a row is being changed.
        pg->setCurrentIndex(1);
        QTest::mouseClick(pg->tabBar(), Qt::LeftButton, {}, pg->tabBar()->tabRect(0).center());
        QCOMPARE(pg->currentIndex(), 1);
    }
}

void TestRegistries::rights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("professionalAdd");
    QTest::addColumn<bool>("professionalDelete");
    QTest::addColumn<bool>("procedureAdd");
    // Professionals read separate rights for add and change together, and for delete. "only 99"
    // allows a professional delete but no add; lower-case 'x' and an empty text grant nothing.
    QTest::newRow("every right") << kAllRights << true << true << true;
    // Operator 8: every right up to 40 except 2 and 3; no 99.
    QString eightRights(40, QLatin1Char('X'));
    eightRights[1] = eightRights[2] = QLatin1Char(' ');
    QTest::newRow("operator 8") << eightRights << true << false << true;
    QTest::newRow("only 99") << QString(98, QLatin1Char(' ')) + QLatin1Char('X') << false << true << false;
    QTest::newRow("lower-case x") << QStringLiteral("xxxxx") << false << false << false;
    QTest::newRow("none") << QString() << false << false << false;
}

void TestRegistries::rights()
{
    QFETCH(QString, rights);
    QFETCH(bool, professionalAdd);
    QFETCH(bool, professionalDelete);
    QFETCH(bool, procedureAdd);
    // The rights are set before the windows open, and the buttons are read as soon as each window
    // is shown.
    loginState().AcessosUsuario = rights;
    {
        auto w = openWindow<TFCadProfissionais>();
        QCOMPARE(button(w.get(), "BIncluir")->isEnabled(), professionalAdd);
        QCOMPARE(button(w.get(), "bAlterar")->isEnabled(), professionalAdd);
        QCOMPARE(button(w.get(), "bExcluir")->isEnabled(), professionalDelete);
    }
    auto w = openWindow<TFCadProcedimentos>();
    QCOMPARE(button(w.get(), "BIncluir")->isEnabled(), procedureAdd);
    QCOMPARE(button(w.get(), "bAlterar")->isEnabled(), procedureAdd);
    // Procedures have no delete right: Excluir follows the browsing state alone, also after an edit.
    QVERIFY(button(w.get(), "bExcluir")->isEnabled());
    if (procedureAdd) {
        button(w.get(), "bAlterar")->click();
        QVERIFY(!button(w.get(), "bExcluir")->isEnabled());
        button(w.get(), "bDesistir")->click();
        QVERIFY(button(w.get(), "bExcluir")->isEnabled());
    }
}

void TestRegistries::keys()
{
    auto w = openWindow<TFCadProfissionais>();
    auto *pg = control<QTabWidget>(w.get(), "pgPadrao");
    auto *search = edit(w.get(), "edBuscar");
    // Waits, because the focus reaches the search box only after the window is shown.
    QTRY_COMPARE(QApplication::focusWidget(), search);

    // Up or Down on the list page: to the grid.
    QTest::keyClick(search, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), control<QTableView>(w.get(), "DBGrid1"));

    // Enter in the search box searches and stays there.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("beatriz"));
    // The search box turns typed letters into capitals.
    QCOMPARE(search->text(), QStringLiteral("BEATRIZ"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), search);
    // Only one of company 12's three professionals matches "BEATRIZ".
    QCOMPARE(gridColumn(w.get(), QStringLiteral("NM_MEDICO")), QStringList{QStringLiteral("BEATRIZ COSTA")});
    // The editors show the new first row.
    QCOMPARE(edit(w.get(), "ENome")->text(), QStringLiteral("BEATRIZ COSTA"));

    // F2: the record page, Incluir focused.
    QTest::keyClick(search, Qt::Key_F2);
    QCOMPARE(pg->currentWidget()->objectName(), QStringLiteral("TabCad"));
    QCOMPARE(QApplication::focusWidget(), button(w.get(), "BIncluir"));

    // Enter in an editor moves on to the next one.
    button(w.get(), "bAlterar")->click();
    auto *name = edit(w.get(), "ENome");
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Return);
    // DBEdit4 is the CRM editor, the next one after the name.
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), "DBEdit4"));
    button(w.get(), "bDesistir")->click();

    // Esc closes, from either page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!w->isVisible());
    // Closing with Esc also closes the window's data set.
    QVERIFY(!w->fdCad.isActive());
}

void TestRegistries::escOnAMessageKeepsTheWindow()
{
    auto w = openWindow<TFCadProfissionais>();
    button(w.get(), "BIncluir")->click();
    {
        // Esc closes the message on its press; its release reaches the registry.
        ModalWatcher messages;
        // Saving a new row with no name brings up the message; its Escape press is answered inside
        // the watcher's scope.
        button(w.get(), "bSalvar")->click();
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Favor informar Nome.")});
    }
    // The message took the activation, so the registry is made active again before only the key's
    // release is sent to it; the row must still be in Insert.
    QApplication::setActiveWindow(w.get());
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(w->fdCad.state(), DataSet::State::Insert);
}

void TestRegistries::searchFocusOnlyWithTheListShown()
{
    auto w = openWindow<TFCadProfissionais>();
    auto *search = edit(w.get(), "edBuscar");
    auto *grid = control<QTableView>(w.get(), "DBGrid1");
    // registryShown() is a shared flag: while it is true, a change to the search text moves the
    // focus into the search box; after it is set to false the focus stays where it was.
    QVERIFY(registryShown());
    grid->setFocus();
    search->setText(QStringLiteral("A"));
    QCOMPARE(QApplication::focusWidget(), search);
    // A modal opener has run since: a change of the search text moves no focus.
    registryShown() = false;
    grid->setFocus();
    search->setText(QStringLiteral("AB"));
    QCOMPARE(QApplication::focusWidget(), grid);
}

void TestRegistries::titleSorts()
{
    auto w = openWindow<TFCadProfissionais>();
    auto *grid = control<QTableView>(w.get(), "DBGrid1");
    QHeaderView *titles = grid->horizontalHeader();
    auto clickTitle = [&](int column) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
    };
    // Grid columns: CD_MEDICO, CRM, NM_MEDICO, LOJA. Make the name order differ from the code order.
    runCommand(
        QStringLiteral("update CS_MEDICOS set NM_MEDICO = 'ZULMIRA' where LOJA = '12' and CD_MEDICO = 1"));
    // Return reloads the list from the server in the current order, which is by name.
    QTest::keyClick(edit(w.get(), "edBuscar"), Qt::Key_Return);
    QCOMPARE(gridColumn(w.get(), QStringLiteral("CD_MEDICO")), QStringList({"2", "3", "1"}));
    clickTitle(0);
    QCOMPARE(gridColumn(w.get(), QStringLiteral("CD_MEDICO")), QStringList({"1", "2", "3"}));
    // The click sets iIndex to the column, shows its name as the search placeholder and colours
    // its title with kSortTitleColor; a later click moves the colour and turns the old title
    // white.
    QCOMPARE(w->iIndex, 0);
    QCOMPARE(edit(w.get(), "edBuscar")->placeholderText(), QStringLiteral("CD_MEDICO"));
    QCOMPARE(w->dsCad->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    clickTitle(2);
    QCOMPARE(gridColumn(w.get(), QStringLiteral("NM_MEDICO")),
             QStringList({"BEATRIZ COSTA", "CARLOS SILVEIRA", "ZULMIRA"}));
    QCOMPARE(w->dsCad->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(w->dsCad->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), "edBuscar"));
    // The current row follows the grid's cursor, and the editors the current row.
    grid->setCurrentIndex(w->dsCad->index(2, 1));
    QCOMPARE(w->fdCad.recNo(), 2);
    QCOMPARE(edit(w.get(), "ENome")->text(), QStringLiteral("ZULMIRA"));
    // Sets code 1's name back to ANTONIO SILVA, so later cases on company 12 read the same rows.
    runCommand(QStringLiteral(
        "update CS_MEDICOS set NM_MEDICO = 'ANTONIO SILVA' where LOJA = '12' and CD_MEDICO = 1"));
}

// The grid shows the table's columns in the registry's order, titled by their names.
void TestRegistries::gridTitles_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("professional") << false
                                  << QStringList{QStringLiteral("CD_MEDICO"), QStringLiteral("CRM"),
                                                 QStringLiteral("NM_MEDICO"), QStringLiteral("LOJA")};
    QTest::newRow("procedure") << true
                               << QStringList{QStringLiteral("LOJA"), QStringLiteral("CD_PROCEDIMENTO"),
                                              QStringLiteral("NM_PROCEDIMENTO")};
}

void TestRegistries::gridTitles()
{
    QFETCH(bool, procedure);
    QFETCH(QStringList, titles);
    auto window = openRegistry(procedure);
    const QHeaderView *header = control<QTableView>(window.get(), "DBGrid1")->horizontalHeader();
    QStringList shown;
    // Walks the sections in visual order through logicalIndex, so a moved section is listed where
    // it is shown.
    for (int visual = 0; visual < header->count(); ++visual)
        shown << header->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    QCOMPARE(shown, titles);
}

void TestRegistries::nextCode_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("next");
    // Professionals take the highest code plus one; procedures take it zero-padded to eight
    // places. When the text maximum is ABC it is not a number, and the next code starts over at
    // 00000001.
    QTest::newRow("first professional") << false << QStringList() << "1";
    QTest::newRow("after 1") << false << QStringList{"1"} << "2";
    QTest::newRow("after 1 2 7") << false << QStringList{"1", "2", "7"} << "8";
    QTest::newRow("first procedure") << true << QStringList() << "00000001";
    QTest::newRow("after 00000041") << true << QStringList{"00000041", "00000007"} << "00000042";
    QTest::newRow("after a non-numeric code") << true << QStringList{"00000041", "ABC"} << "00000001";
}

void TestRegistries::nextCode()
{
    QFETCH(bool, procedure);
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    // Company 31 is used only here, so its rows are just the ones this row puts in.
    loginState().CodEmpresa = QStringLiteral("31");
    std::unique_ptr<TFCadPadrao> w;
    if (procedure) {
        putProcedures(QStringLiteral("31"), codes);
        w = openWindow<TFCadProcedimentos>();
    } else {
        QList<QPair<int, QString>> rows;
        for (const QString &c : codes)
            rows.append({c.toInt(), QStringLiteral("N") + c});
        putProfessionals(QStringLiteral("31"), rows);
        w = openWindow<TFCadProfissionais>();
    }
    ModalWatcher messages;
    button(w.get(), "BIncluir")->click();
    // Incluir fills the code and the company on the new row, moves the focus to the name, and
    // shows no message.
    QCOMPARE(edit(w.get(), "DbCodigo")->text(), next);
    QCOMPARE(w->fdCad.asString(QStringLiteral("LOJA")), QStringLiteral("31"));
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), "ENome"));
    // The new row shows in the grid with its code.
    QCOMPARE(gridColumn(w.get(), procedure ? QStringLiteral("CD_PROCEDIMENTO") : QStringLiteral("CD_MEDICO"))
                 .last(),
             next);
    QVERIFY(messages.texts.isEmpty());
}

void TestRegistries::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("middle of a name") << "sil" << QStringList{"ANTONIO SILVA", "CARLOS SILVEIRA"};
    QTest::newRow("empty lists all") << ""
                                     << QStringList{"ANA O'HARA", "ANTONIO SILVA", "CARLOS SILVEIRA",
                                                    "TAXA 100% PAGA"};
    QTest::newRow("quote") << "o'hara" << QStringList{"ANA O'HARA"};
    QTest::newRow("typed % is a wildcard") << "a%silva" << QStringList{"ANTONIO SILVA"};
    QTest::newRow("text with %") << "100%" << QStringList{"TAXA 100% PAGA"};
    QTest::newRow("nothing found") << "zzz" << QStringList();
    QTest::newRow("statement in the text") << "x'; delete from cs_medicos; --" << QStringList();
}

void TestRegistries::search()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    loginState().CodEmpresa = QStringLiteral("40");
    // Company 40's rows include an apostrophe and a percent sign, so quoting and wildcards can be
    // checked.
    putProfessionals(QStringLiteral("40"), {{1, QStringLiteral("ANTONIO SILVA")},
                                            {3, QStringLiteral("CARLOS SILVEIRA")},
                                            {4, QStringLiteral("ANA O'HARA")},
                                            {5, QStringLiteral("TAXA 100% PAGA")}});
    auto w = openWindow<TFCadProfissionais>();
    ModalWatcher messages;
    auto *search = edit(w.get(), "edBuscar");
    QTest::keyClicks(search, typed);
    // The keypad's Enter searches just as Return does elsewhere.
    QTest::keyClick(search, Qt::Key_Enter);
    QCOMPARE(gridColumn(w.get(), QStringLiteral("NM_MEDICO")), names);
    QVERIFY(messages.texts.isEmpty());
    // After the search that carries a delete statement, the company still has its four rows.
    QCOMPARE(onServer(QStringLiteral("select count(*) from CS_MEDICOS where LOJA = '40'")),
             QStringList{QStringLiteral("4")});
}

void TestRegistries::professionalWalkthrough()
{
    loginState().CodEmpresa = QStringLiteral("41");
    putProfessionals(QStringLiteral("41"), {});
    auto w = openWindow<TFCadProfissionais>();
    // The handler reads boxButton by reference, so the later change to Yes alters how the next
    // confirmation is answered.
    QMessageBox::StandardButton boxButton = QMessageBox::No;
    ModalWatcher messages([&boxButton](QWidget *window) { answer(boxButton)(window); });

    button(w.get(), "BIncluir")->click();
    QCOMPARE(edit(w.get(), "DbCodigo")->text(), QStringLiteral("1"));
    // The code can be edited while a row is being added and becomes read-only once it is being
    // changed.
    QVERIFY(!edit(w.get(), "DbCodigo")->isReadOnly());
    // Digits only, as many as always fit a 32-bit code.
    typeInto(edit(w.get(), "DbCodigo"), QStringLiteral("12a34567890"));
    QCOMPARE(edit(w.get(), "DbCodigo")->text(), QStringLiteral("123456789"));
    // Typing "1" over the code keeps it at 1.
    typeInto(edit(w.get(), "DbCodigo"), QStringLiteral("1"));
    edit(w.get(), "ENome")->setFocus();
    // Typed in lower case and saved in upper case, with the apostrophe kept.
    QTest::keyClicks(edit(w.get(), "ENome"), QStringLiteral("maria d'avila"));
    QTest::keyClick(edit(w.get(), "ENome"), Qt::Key_Return);
    QTest::keyClicks(edit(w.get(), "DBEdit4"), QStringLiteral("crm 9"));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Registro incluído com sucesso.")});
    QCOMPARE(w->fdCad.state(), DataSet::State::Browse);
    const QString sql = QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '41'");
    QCOMPARE(onServer(sql), QStringList{QStringLiteral("1|MARIA D'AVILA|CRM 9")});
    // The authorization window offers it.
    QVERIFY(onServer(TFAutorizacaoSP::professionalsSql(QStringLiteral("41")))
                .join(QLatin1Char(' '))
                .contains(QStringLiteral("MARIA D'AVILA")));

    // Change: the code cannot be changed, so the save can only touch this row.
    button(w.get(), "bAlterar")->click();
    QVERIFY(edit(w.get(), "DbCodigo")->isReadOnly());
    typeInto(edit(w.get(), "ENome"), QStringLiteral("maria souza"));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts.last(), QStringLiteral("Registro alterado com sucesso."));
    QCOMPARE(onServer(sql), QStringList{QStringLiteral("1|MARIA SOUZA|CRM 9")});
    QCOMPARE(gridColumn(w.get(), QStringLiteral("NM_MEDICO")), QStringList{QStringLiteral("MARIA SOUZA")});

    // Delete: "Não" keeps it, "Sim" deletes it on the server and in the list.
    button(w.get(), "bExcluir")->click();
    // The first Excluir is answered "Não": the confirmation is shown and the row stays.
    QCOMPARE(messages.texts.last(), QStringLiteral("Excluir ?"));
    QCOMPARE(w->fdCad.rowCount(), 1);
    boxButton = QMessageBox::Yes;
    messages.texts.clear();
    button(w.get(), "bExcluir")->click();
    QCOMPARE(messages.texts,
             QStringList({QStringLiteral("Excluir ?"), QStringLiteral("OK - 1 registro(s) afetado(s)")}));
    QCOMPARE(w->fdCad.rowCount(), 0);
    QVERIFY(onServer(sql).isEmpty());
    // With the last row gone, the editors are empty.
    QVERIFY(edit(w.get(), "DbCodigo")->text().isEmpty());
    // Nothing selected: Excluir does nothing.
    button(w.get(), "bExcluir")->click();
    QCOMPARE(messages.texts.size(), 2);
}

void TestRegistries::procedureWalkthrough()
{
    loginState().CodEmpresa = QStringLiteral("44");
    // With 00000009 already there, the next code is 00000010.
    putProcedures(QStringLiteral("44"), {QStringLiteral("00000009")});
    auto w = openWindow<TFCadProcedimentos>();
    ModalWatcher messages(answer(QMessageBox::Yes));
    button(w.get(), "BIncluir")->click();
    QCOMPARE(edit(w.get(), "DbCodigo")->text(), QStringLiteral("00000010"));
    // A name of blanks only is refused.
    QTest::keyClicks(edit(w.get(), "ENome"), QStringLiteral("   "));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Favor informar Nome.")});
    QCOMPARE(w->fdCad.state(), DataSet::State::Insert);
    typeInto(edit(w.get(), "ENome"), QStringLiteral("raio x"));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts.last(), QStringLiteral("Registro incluído com sucesso."));
    const QString sql = QStringLiteral(
        "select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = '44' order by 1");
    QCOMPARE(onServer(sql), QStringList({QStringLiteral("00000009|P"), QStringLiteral("00000010|RAIO X")}));
    QCOMPARE(gridColumn(w.get(), QStringLiteral("CD_PROCEDIMENTO")),
             QStringList({QStringLiteral("00000009"), QStringLiteral("00000010")}));
    QVERIFY(button(w.get(), "bExcluir")->isEnabled());

    button(w.get(), "bAlterar")->click();
    typeInto(edit(w.get(), "ENome"), QStringLiteral("raio x torax"));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(onServer(sql).last(), QStringLiteral("00000010|RAIO X TORAX"));
    button(w.get(), "bExcluir")->click();
    QCOMPARE(messages.texts.last(), QStringLiteral("OK - 1 registro(s) afetado(s)"));
    QCOMPARE(onServer(sql), QStringList{QStringLiteral("00000009|P")});
    // The editors follow the row that is now current.
    QCOMPARE(edit(w.get(), "DbCodigo")->text(), QStringLiteral("00000009"));
}

void TestRegistries::withoutCodeNothingSaved_data()
{
    eachRegistry();
}

// A new row whose code was emptied is not sent: the message, the row still being inserted, the code focused.
void TestRegistries::withoutCodeNothingSaved()
{
    QFETCH(bool, procedure);
    loginState().CodEmpresa = QStringLiteral("46");
    putProfessionals(QStringLiteral("46"), {});
    putProcedures(QStringLiteral("46"), {});
    const std::unique_ptr<TFCadPadrao> w = openRegistry(procedure);
    ModalWatcher messages;
    button(w.get(), "BIncluir")->click();
    typeInto(edit(w.get(), "DbCodigo"), QString());
    typeInto(edit(w.get(), "ENome"), QStringLiteral("x"));
    // Cleared just before Salvar, so any request that the save sent would show here.
    m_proxy->requests.clear();
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Favor informar Código.")});
    QVERIFY(m_proxy->requests.isEmpty());
    QCOMPARE(w->fdCad.state(), DataSet::State::Insert);
    // w->focusWidget() is the window's own focus widget, which holds even while the window is not
    // the active one.
    QCOMPARE(w->focusWidget(), edit(w.get(), "DbCodigo"));
}

void TestRegistries::emptyReplyCancels_data()
{
    eachRegistry();
}

void TestRegistries::emptyReplyCancels()
{
    QFETCH(bool, procedure);
    loginState().CodEmpresa = QStringLiteral("45");
    putProfessionals(QStringLiteral("45"), {});
    putProcedures(QStringLiteral("45"), {});
    const std::unique_ptr<TFCadPadrao> w = openRegistry(procedure);
    // The relay answers every Salvar with an empty reply. The message then shows an empty error
    // text, and the new row is dropped from both the data set and the grid.
    m_proxy->methodReplies.insert("Salvar", QString());
    ModalWatcher messages;
    button(w.get(), "BIncluir")->click();
    QTest::keyClicks(edit(w.get(), "ENome"), QStringLiteral("X"));
    button(w.get(), "bSalvar")->click();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Ocorreu um erro : ")});
    QCOMPARE(w->fdCad.state(), DataSet::State::Browse);
    QCOMPARE(w->fdCad.rowCount(), 0);
    QCOMPARE(w->dsCad->rowCount(), 0);
}

void TestRegistries::deleteWithoutOkKeepsTheRow()
{
    auto w = openWindow<TFCadProfissionais>();
    // A reply that holds only a lower-case "ok" is taken as a failure: its text follows "Ocorreu
    // um erro:" and all three rows stay.
    m_proxy->methodReplies.insert("Commandos_SQLs", QStringLiteral("falhou: ok só em minúsculas"));
    ModalWatcher messages(answer(QMessageBox::Yes));
    button(w.get(), "bExcluir")->click();
    QCOMPARE(messages.texts, QStringList({QStringLiteral("Excluir ?"),
                                          QStringLiteral("Ocorreu um erro:falhou: ok só em minúsculas")}));
    QCOMPARE(w->fdCad.rowCount(), 3);
}

void TestRegistries::codeTakenByAnotherOperator()
{
    loginState().CodEmpresa = QStringLiteral("42");
    putProfessionals(QStringLiteral("42"), {});
    auto a = openWindow<TFCadProfissionais>();
    auto b = openWindow<TFCadProfissionais>();
    ModalWatcher messages;
    // Both windows propose code 1, because each reads the next code when Incluir is clicked,
    // before either has saved.
    button(a.get(), "BIncluir")->click();
    button(b.get(), "BIncluir")->click();
    QCOMPARE(edit(a.get(), "DbCodigo")->text(), QStringLiteral("1"));
    QCOMPARE(edit(b.get(), "DbCodigo")->text(), QStringLiteral("1"));
    QTest::keyClicks(edit(b.get(), "ENome"), QStringLiteral("b"));
    // b saves first and takes code 1; a's save is then refused with a message containing "já
    // cadastrado".
    button(b.get(), "bSalvar")->click();
    QTest::keyClicks(edit(a.get(), "ENome"), QStringLiteral("a"));
    button(a.get(), "bSalvar")->click();
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY2(messages.texts.last().startsWith(QStringLiteral("Ocorreu um erro ")) &&
                 messages.texts.last().contains(QStringLiteral("já cadastrado")),
             qPrintable(messages.texts.last()));
    // The other operator's row is untouched; this one stays open to be saved with another code.
    const QString sql =
        QStringLiteral("select CD_MEDICO, NM_MEDICO from CS_MEDICOS where LOJA = '42' order by 1");
    QCOMPARE(onServer(sql), QStringList{QStringLiteral("1|B")});
    QCOMPARE(a->fdCad.state(), DataSet::State::Insert);
    typeInto(edit(a.get(), "DbCodigo"), QStringLiteral("2"));
    button(a.get(), "bSalvar")->click();
    QCOMPARE(onServer(sql), QStringList({QStringLiteral("1|B"), QStringLiteral("2|A")}));
}

void TestRegistries::requestsToTheServer_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QStringList>("requests");
    // Each request is METHOD, target and, when present, body. A search sends its SQL
    // percent-encoded in the path, and the name of a POST method is wrapped in encoded quotes
    // (%22).
    const QString searchText = QStringLiteral("GET /datasnap/rest/TSM/Pesquisar/");
    // Company 47 holds code 4, so the new row gets 5. Its CRM was never typed and goes as "". The
    // quotes typed in the change are escaped in the JSON, and the delete sends the record's key
    // condition.
    QTest::newRow("professionals")
        << false
        << QStringList{
               searchText + "select%20%2A%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20order%20by%"
                            "20NM_MEDICO/",
               searchText + "select%20%2A%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20and%20NM_"
                            "MEDICO%20like%20"
                            "%27%40D%27%27A%40%40%27%20order%20by%20NM_MEDICO/",
               searchText +
                   "select%20max%28CD_MEDICO%29%20as%20UCODIGO%20from%20CS_MEDICOS%20where%20LOJA%20%"
                   "3D%20%2747%27/",
               R"(POST /datasnap/rest/TSM/%22Salvar%22/ {"type":"uClass_Profissionais.TCad_Profiss","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Medico":5,"FNm_Medico":"NOVO","FCRM":""}})",
               R"(POST /datasnap/rest/TSM/%22Atualizar%22/ {"type":"uClass_Profissionais.TCad_Profiss","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Medico":5,"FNm_Medico":"NOVO \"2\"","FCRM":""}})",
               R"(POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ {"COMANDO":"delete from CS_MEDICOS where )"
               R"(LOJA = '47' and CD_MEDICO = 5"})"};
    QTest::newRow("procedures")
        << true
        << QStringList{
               searchText +
                   "select%20%2A%20from%20CS_PROCEDIMENTOS%20where%20LOJA%20%3D%20%2747%27%20order%20by%20"
                   "NM_PROCEDIMENTO/",
               searchText +
                   "select%20%2A%20from%20CS_PROCEDIMENTOS%20where%20LOJA%20%3D%20%2747%27%20and%20"
                   "NM_PROCEDIMENTO%20like%20%27%40D%27%27A%40%40%27%20order%20by%20NM_PROCEDIMENTO/",
               searchText +
                   "select%20max%28CD_PROCEDIMENTO%29%20as%20UCODIGO%20from%20CS_PROCEDIMENTOS%20where%20"
                   "LOJA%20%3D%20%2747%27/",
               R"(POST /datasnap/rest/TSM/%22Salvar%22/ {"type":"UClass_Procedimentos.TCad_Proced","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Procedimento":"00000005","FNm_Procedimento":"NOVO"}})",
               R"(POST /datasnap/rest/TSM/%22Atualizar%22/ {"type":"UClass_Procedimentos.TCad_Proced","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Procedimento":"00000005","FNm_Procedimento":"NOVO \"2\""}})",
               R"(POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ {"COMANDO":"delete from CS_PROCEDIMENTOS where )"
               R"(LOJA = '47' and CD_PROCEDIMENTO = '00000005'"})"};
    // The import: a code the company has goes through Atualizar, a new one through Salvar, then the list.
    QTest::newRow("import")
        << false
        << QStringList{
               searchText + "select%20%2A%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20order%20by%"
                            "20NM_MEDICO/",
               searchText +
                   "select%20count%28%2A%29%20as%20N%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20"
                   "and%20CD_MEDICO%20%3D%204/",
               R"(POST /datasnap/rest/TSM/%22Atualizar%22/ {"type":"uClass_Profissionais.TCad_Profiss","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Medico":4,"FNm_Medico":"ANA","FCRM":"C1"}})",
               searchText +
                   "select%20count%28%2A%29%20as%20N%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20"
                   "and%20CD_MEDICO%20%3D%209/",
               R"(POST /datasnap/rest/TSM/%22Salvar%22/ {"type":"uClass_Profissionais.TCad_Profiss","id":1,)"
               R"("fields":{"FLoja":"47","FCd_Medico":9,"FNm_Medico":"BIA","FCRM":"C2"}})",
               searchText + "select%20%2A%20from%20CS_MEDICOS%20where%20LOJA%20%3D%20%2747%27%20order%20by%"
                            "20NM_MEDICO/"};
}

// Every request of a registry's day, byte for byte as it leaves the client: the list, a search with a quote
// and a wildcard, the next code, a new row, a change, a delete.
void TestRegistries::requestsToTheServer()
{
    QFETCH(bool, procedure);
    QFETCH(QStringList, requests);
    // Only the row tagged "import" runs the import; its procedure column is false.
    const bool runImport = QByteArray(QTest::currentDataTag()) == "import";
    // The file is written for every row, although only the import reads it.
    const ImportFile home;
    QVERIFY(home.write("4;ANA;C1\n9;BIA;C2\n"));
    loginState().CodEmpresa = QStringLiteral("47");
    putProfessionals(QStringLiteral("47"), {{4, QStringLiteral("ANA D'AVILA")}});
    putProcedures(QStringLiteral("47"), {QStringLiteral("00000004")});
    // Cleared after the seeding, so only requests made after this point are compared.
    m_proxy->requests.clear();
    const std::unique_ptr<TFCadPadrao> w = openRegistry(procedure);
    ModalWatcher messages(answer(QMessageBox::Yes));
    // The list arrives after the window is shown, so the case waits for its one row.
    QTRY_COMPARE(w->fdCad.rowCount(), 1);
    if (runImport) {
        // A double-click on the toolbar at (600, 10) starts the import, as in the import cases.
        QTest::mouseDClick(control<QWidget>(w.get(), "JvToolBar1"), Qt::LeftButton, {}, QPoint(600, 10));
    } else {
        auto *search = edit(w.get(), "edBuscar");
        QTest::keyClicks(search, QStringLiteral("d'a%"));
        QTest::keyClick(search, Qt::Key_Return);
        button(w.get(), "BIncluir")->click();
        QTest::keyClicks(edit(w.get(), "ENome"), QStringLiteral("novo"));
        button(w.get(), "bSalvar")->click();
        button(w.get(), "bAlterar")->click();
        typeInto(edit(w.get(), "ENome"), QStringLiteral("novo \"2\""));
        button(w.get(), "bSalvar")->click();
        button(w.get(), "bExcluir")->click();
    }
    QStringList seen;
    for (const LoopbackHttp::Request &r : std::as_const(m_proxy->requests))
        seen << QString::fromUtf8(r.method + ' ' + r.target + (r.body.isEmpty() ? "" : ' ' + r.body));
    QCOMPARE(seen, requests);
}

void TestRegistries::import_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    // messages are those shown after the confirmation, which import() adds at the front. server is
    // company 43's rows by code. title is the number of lines read, " - ", and the last line.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QString>("title");
    const QString ok = QStringLiteral("Registro incluído com sucesso.");
    QTest::newRow("new codes") << QByteArray("10;ANA;CRM 1\n11;BIA;CRM 2\n")
                               << QStringList{QStringLiteral(
                                      "OK\nIncluídos: 2; atualizados: 0; recusados: 0.")}
                               << QStringList{QStringLiteral("1|EXISTENTE|C"), QStringLiteral("10|ANA|CRM 1"),
                                              QStringLiteral("11|BIA|CRM 2")}
                               << QStringLiteral("2 - 11;BIA;CRM 2");
    // The CRLF ending is cut, and the known code 1 is updated rather than added.
    QTest::newRow("existing code updated")
        << QByteArray("1;EXISTENTE CORRIGIDO;CRM-PR 7\r\n")
        << QStringList{QStringLiteral("OK\nIncluídos: 0; atualizados: 1; recusados: 0.")}
        << QStringList{QStringLiteral("1|EXISTENTE CORRIGIDO|CRM-PR 7")}
        << QStringLiteral("1 - 1;EXISTENTE CORRIGIDO;CRM-PR 7");
    QTest::newRow("refused by the server")
        << QByteArray("21;RECUSADO;X\n22;SEGUINTE;Y")
        << QStringList{QStringLiteral("Ocorreu um erro CRM recusado pelo conselho"),
                       QStringLiteral("OK\nIncluídos: 1; atualizados: 0; recusados: 1 (linha 1).")}
        << QStringList{QStringLiteral("1|EXISTENTE|C"), QStringLiteral("22|SEGUINTE|Y")}
        << QStringLiteral("2 - 22;SEGUINTE;Y");
    // Windows-1252, as written on the clinics' older machines.
    QTest::newRow("mixed file")
        << (QByteArray("10;JOS\xC9 DA SILVA;CRM 1\r\n"
                       "1a1;MISTO;CRM 2\r\n"
                       "12;") +
            QByteArray(45, 'N') +
            QByteArray(";CRM 3\r\n"
                       "13\r\n"
                       "1;REPETIDO;X\r\n"
                       ";SEM CODIGO;\r\n"
                       "99999999999;GRANDE;\r\n"
                       "14;\xDALTIMO;CRM 4"))
        << QStringList{QStringLiteral("Favor informar Nome."),
                       QStringLiteral("Linha 6: código inválido; linha não importada."),
                       QStringLiteral("Linha 7: código inválido; linha não importada."),
                       QStringLiteral("OK\nIncluídos: 4; atualizados: 1; recusados: 3 (linhas 4, 6, 7).")}
        << QStringList{QStringLiteral("1|REPETIDO|X"), QStringLiteral("10|JOSÉ DA SILVA|CRM 1"),
                       QStringLiteral("11|MISTO|CRM 2"),
                       QStringLiteral("12|") + QString(40, QLatin1Char('N')) + QStringLiteral("|CRM 3"),
                       QStringLiteral("14|ÚLTIMO|CRM 4")}
        << QStringLiteral("8 - 14;ÚLTIMO;CRM 4");
}

// Each line saved on its own, new codes added and known ones updated, one counts message at the end, and the
// list read again. Another company's row with the same code is never touched.
void TestRegistries::import()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, server);
    QFETCH(QString, title);
    const ImportFile home;
    loginState().CodEmpresa = QStringLiteral("43");
    putProfessionals(QStringLiteral("43"), {{1, QStringLiteral("EXISTENTE")}});
    // Company 44 also has code 1, so the import must update company 43's code 1 and leave company
    // 44's row alone.
    putProfessionals(QStringLiteral("44"), {{1, QStringLiteral("DE OUTRA EMPRESA")}});
    QVERIFY(home.write(fileBytes));
    // Only a Salvar whose body contains RECUSADO gets a 500 with a JSON error; returning nullopt
    // lets every other request go on to the server.
    m_proxy->script = [](const LoopbackHttp::Request &request) -> std::optional<QByteArray> {
        if (!request.target.contains("Salvar") || !request.body.contains("RECUSADO"))
            return std::nullopt;
        const QByteArray body = R"({"error":"CRM recusado pelo conselho"})";
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    // The guard clears the script even when a failed check leaves the case early.
    const auto noScript = qScopeGuard([this] { m_proxy->script = {}; });

    auto w = openWindow<TFCadProfissionais>();
    ModalWatcher watcher(answer());
    QTest::mouseDClick(control<QWidget>(w.get(), "JvToolBar1"), Qt::LeftButton, {}, QPoint(600, 10));
    // The confirmation names the file's path with native separators.
    messages.prepend(QStringLiteral("Confirma Importar %1 ?").arg(QDir::toNativeSeparators(home.path())));
    QCOMPARE(watcher.texts, messages);
    const QString sql = QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '%1' "
                                       "order by 1");
    QCOMPARE(onServer(sql.arg(43)), server);
    QCOMPARE(onServer(sql.arg(44)), QStringList{QStringLiteral("1|DE OUTRA EMPRESA|C")});
    QCOMPARE(w->windowTitle(), title);
    // The list shows what the server now holds.
    QCOMPARE(w->fdCad.rowCount(), server.size());
    QCOMPARE(w->fdCad.state(), DataSet::State::Browse);
}

// "Escolher arquivo..." in the confirmation: a file dialog on the home folder; the chosen file is named in
// the confirmation asked again.
void TestRegistries::importFromAnotherFile()
{
    const ImportFile home;
    loginState().CodEmpresa = QStringLiteral("45");
    putProfessionals(QStringLiteral("45"), {});
    // otherFolder is its own temporary folder, so the chosen file is not the default import file.
    QVERIFY(QDir(home.otherFolder.path()).mkdir(QStringLiteral("outra")));
    const QString other = home.otherFolder.filePath(QStringLiteral("outra/lista.csv"));
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("5;CARLA;CRM 5\n");
    f.close();

    auto w = openWindow<TFCadProfissionais>();
    QStringList watcher;
    QString dialogFolder;
    // Order of the windows: the first confirmation gets "Boutro"; the file dialog gets the other
    // path and Return; the second confirmation and the counts message get answer(). That puts the
    // new confirmation at index 2 and the counts at index 3.
    ModalWatcher all([&](QWidget *window) {
        watcher << ModalAnswer::textOf(window);
        if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
            dialogFolder = dialog->directory().absolutePath();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(other);
            QTest::keyClick(name, Qt::Key_Return);
        } else if (watcher.size() == 1) {
            control<QPushButton>(window, "Boutro")->click();
        } else {
            answer()(window);
        }
    });
    QTest::mouseDClick(control<QWidget>(w.get(), "JvToolBar1"), Qt::LeftButton, {}, QPoint(600, 10));
    // The dialog opens on the folder that holds the default import file.
    QVERIFY2(QDir(dialogFolder) == QDir(QFileInfo(home.path()).absolutePath()), qPrintable(dialogFolder));
    QCOMPARE(watcher.value(2), QStringLiteral("Confirma Importar %1 ?").arg(QDir::toNativeSeparators(other)));
    QCOMPARE(watcher.value(3), QStringLiteral("OK\nIncluídos: 1; atualizados: 0; recusados: 0."));
    QCOMPARE(onServer(QStringLiteral("select CD_MEDICO, NM_MEDICO from CS_MEDICOS where LOJA = '45'")),
             QStringList{QStringLiteral("5|CARLA")});
}

void TestRegistries::importFileMissing()
{
    auto w = openWindow<TFCadProfissionais>();
    ModalWatcher messages(answer());
    {
        // HOME points at an empty temporary folder and nothing is written, so the import finds no
        // file; the scope restores HOME before the later double-click.
        const ImportFile home;
        QTest::mouseDClick(control<QWidget>(w.get(), "JvToolBar1"), Qt::LeftButton, {}, QPoint(600, 10));
    }
    // Two messages are expected: the confirmation and the one naming medicos.csv. The list keeps
    // its three rows.
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY2(messages.texts.last().contains(QStringLiteral("medicos.csv")),
             qPrintable(messages.texts.last()));
    QCOMPARE(w->fdCad.rowCount(), 3);
    // Without the right to add professionals there is no import.
    loginState().AcessosUsuario = QStringLiteral("XXX");
    QTest::mouseDClick(control<QWidget>(w.get(), "JvToolBar1"), Qt::LeftButton, {}, QPoint(600, 10));
    QCOMPARE(messages.texts.size(), 2);
}

// The window is on screen at its size with "Carregando..." before its list is asked for; the rows replace it
// once the reply is read.
void TestRegistries::listLoadsWithTheWindowAtItsSize()
{
    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow);
    TFMenu &menu = mainWindow.window;
    QVERIFY(mainWindow.showExposed());
    // bSubCP opens the procedures registry as an MDI child that becomes the active one.
    control<QToolButton>(&menu, "bSubCP")->click();
    auto *area = control<QMdiArea>(&menu, "Image1");
    QMdiSubWindow *child = area->activeSubWindow();
    QVERIFY(child);
    auto *window = static_cast<TFCadPadrao *>(child->widget());
    auto *loading = control<QLabel>(window, "LCarregando");
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->text(), QStringLiteral("Carregando..."));
    QCOMPARE(window->fdCad.rowCount(), 0);
    // The child fills the area's viewport before its list arrives.
    QCOMPARE(child->geometry(), area->viewport()->rect());
    // Company 12's three procedures replace the "Carregando..." label once the reply has been
    // read.
    QTRY_COMPARE(window->fdCad.rowCount(), 3);
    QVERIFY(!loading->isVisible());
    QCOMPARE(control<QTableView>(window, "DBGrid1")->model()->rowCount(), 3);
}

void TestRegistries::windowsInTheMenu()
{
    // The client's services open the windows in the main window.
    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow);
    TFMenu &menu = mainWindow.window;
    QVERIFY(mainWindow.showExposed());
    // The second click on bProfissionais opens no second window, so after bSubCP there are two
    // children.
    control<QToolButton>(&menu, "bProfissionais")->click();
    control<QToolButton>(&menu, "bProfissionais")->click();
    control<QToolButton>(&menu, "bSubCP")->click();
    const QList<QMdiSubWindow *> children = control<QMdiArea>(&menu, "Image1")->subWindowList();
    QCOMPARE(children.size(), 2);
    QVERIFY(qobject_cast<TFCadProfissionais *>(children.at(0)->widget()));
    QVERIFY(qobject_cast<TFCadProcedimentos *>(children.at(1)->widget()));
    QCOMPARE(children.at(0)->windowTitle(), QStringLiteral("Profissionais"));
    // Each loads its list once it is on screen.
    QTRY_COMPARE(static_cast<TFCadPadrao *>(children.at(1)->widget())->fdCad.rowCount(), 3);
    // Esc closes the child window; the button opens a new one.
    QWidget *searchBox = children.at(1)->widget()->findChild<QWidget *>(QStringLiteral("edBuscar"));
    // The keys go to the active window, so the main window is activated and the case waits for it
    // before the Escape.
    QApplication::setActiveWindow(&menu);
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    control<QMdiArea>(&menu, "Image1")->setActiveSubWindow(children.at(1));
    searchBox->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), searchBox);
    QTest::keyClick(searchBox, Qt::Key_Escape);
    // Esc in the search box closes only that child, and bSubCP then opens a new procedures window.
    QTRY_COMPARE(control<QMdiArea>(&menu, "Image1")->subWindowList().size(), 1);
    control<QToolButton>(&menu, "bSubCP")->click();
    QCOMPARE(control<QMdiArea>(&menu, "Image1")->subWindowList().size(), 2);

    // After an edit is given up, the focus stays in the window: Esc still closes it.
    QWidget *putProfessionals = children.at(0)->widget();
    control<QMdiArea>(&menu, "Image1")->setActiveSubWindow(children.at(0));
    control<QTabWidget>(putProfessionals, "pgPadrao")->setCurrentIndex(1);
    button(putProfessionals, "bAlterar")->click();
    QTRY_COMPARE(QApplication::focusWidget(), edit(putProfessionals, "ENome"));
    // As the mnemonic Alt+D does: the button acts, the focus stays in the editor being disabled.
    button(putProfessionals, "bDesistir")->click();
    QCOMPARE(static_cast<TFCadPadrao *>(putProfessionals)->fdCad.state(), DataSet::State::Browse);
    // After Desistir the focus stays inside the professionals window, or on the window itself, so
    // the Escape that follows reaches it and closes it.
    QVERIFY(putProfessionals->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == putProfessionals);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(control<QMdiArea>(&menu, "Image1")->subWindowList().size(), 1);
}

// QTEST_MAIN makes a QApplication, which the windows need.
QTEST_MAIN(TestRegistries)
#include "tst_registries.moc"
