/*
 * Tests TableModel, a Qt item model that shows a DataSet's fields as grid columns picked by name,
 * in an order that can differ from the table's own. Before each test, init builds a fresh table
 * and model and attaches QAbstractItemModelTester, which checks the model's structure and signals
 * as the table changes. Each test drives the DataSet directly (load, append, edit, post, cancel,
 * sort, close) and then reads back through the model. The checks cover row counts, cell text,
 * current-row colours, row-state header marks, editing rules and sort-title colours.
 */
#include "client/app/DataSet.h"
#include "client/registries/TableModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The grid's model over the in-memory table, checked by Qt's model tester through every table operation.
class TestTableModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void columnsByName();
    void tableOperations_data();
    void tableOperations();
    void currentRowInBlue();
    void newRowAndEdit();
    void setDataOnlyOnTheEditedRow();
    void sortTitle();
    void largeTable();

private:
    // Members are destroyed in reverse order: the tester, then the model, then the table, so
    // nothing outlives what it observes.
    std::unique_ptr<DataSet> m_table;
    std::unique_ptr<TableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

namespace {

// The grid's order, not the table's: grid column 0 (CD_MEDICO) is table field 1, and grid column 3
// (LOJA) is table field 0.
const QStringList kGridColumns{"CD_MEDICO", "CRM", "NM_MEDICO", "LOJA"};

// Columns in the server's order, not the grid's.
void fill(DataSet &t, int count)
{
    QList<MemRow> rows;
    // Codes run upward while names run downward, zero-padded to five digits. With count 3, row 0
    // is code 1 with "NOME 00003", and row 2 is code 3 with "NOME 00001", so sorting by name
    // reverses the rows.
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("12"), i + 1,
                     QStringLiteral("NOME %1").arg(count - i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("CRM%1").arg(i)});
    t.load({{"LOJA", FieldType::String, 6},
            {"CD_MEDICO", FieldType::Integer, 0},
            {"NM_MEDICO", FieldType::String, 70},
            {"CRM", FieldType::String, 20}},
           rows);
}

QString cell(const QAbstractItemModel &m, int row, int column)
{
    // An invalid variant reads as an empty string here, so callers that must tell empty from
    // missing check data() directly.
    return m.data(m.index(row, column)).toString();
}

} // namespace

void TestTableModel::init()
{
    // The tester and the model go before the table is replaced, because the model was built over
    // the old table and follows its changes.
    m_tester.reset();
    m_model.reset();
    m_table = std::make_unique<DataSet>();
    m_model = std::make_unique<TableModel>(*m_table, kGridColumns);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestTableModel::columnsByName()
{
    QCOMPARE(m_model->rowCount(), 0);
    fill(*m_table, 3);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->columnCount(), 4);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("NM_MEDICO"));
    // Row 0 has code 1 in CD_MEDICO, and every row has "12" in LOJA.
    QCOMPARE(cell(*m_model, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(*m_model, 0, 1), QStringLiteral("CRM0"));
    QCOMPARE(cell(*m_model, 2, 2), QStringLiteral("NOME 00001"));
    QCOMPARE(cell(*m_model, 1, 3), QStringLiteral("12"));
    // A query without one of the fields shows it empty.
    m_table->load({{"CD_MEDICO", FieldType::Integer, 0}}, QList<MemRow>{{5}});
    QCOMPARE(cell(*m_model, 0, 0), QStringLiteral("5"));
    // A field missing from the load gives no value at all, not an empty string.
    QVERIFY(!m_model->data(m_model->index(0, 2)).isValid());
}

void TestTableModel::tableOperations_data()
{
    // Each row holds space-separated steps run in order, the model's expected row count, and the
    // expected name in grid row 0.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("append post") << "append post" << 4 << "NOME 00003";
    QTest::newRow("append cancel") << "append cancel" << 3 << "NOME 00003";
    QTest::newRow("edit post") << "edit post" << 3 << "NOVO";
    QTest::newRow("edit cancel") << "edit cancel" << 3 << "NOME 00003";
    QTest::newRow("remove first") << "remove" << 2 << "NOME 00002";
    // The steps move to the last row (code 3, "NOME 00001") and remove it, so row 0 keeps "NOME
    // 00003".
    QTest::newRow("remove last") << "last remove" << 2 << "NOME 00003";
    QTest::newRow("sort by name") << "sort" << 3 << "NOME 00001";
    QTest::newRow("close") << "close" << 0 << "";
    QTest::newRow("clear") << "clear" << 0 << "";
    QTest::newRow("close while inserting") << "append close" << 0 << "";
    QTest::newRow("remove while inserting") << "append remove" << 3 << "NOME 00003";
    QTest::newRow("append twice") << "append append post" << 5 << "NOME 00003";
    QTest::newRow("reload while editing") << "edit reload" << 3 << "NOME 00003";
    QTest::newRow("appendRow") << "appendRow" << 4 << "NOME 00003";
}

void TestTableModel::tableOperations()
{
    QFETCH(QString, operation);
    QFETCH(int, rows);
    QFETCH(QString, firstName);
    fill(*m_table, 3);
    // Unknown words match no branch and are skipped.
    const QStringList steps = operation.split(QLatin1Char(' '));
    for (const QString &step : steps) {
        if (step == QLatin1String("append")) {
            m_table->append();
            m_table->setValue(QStringLiteral("CD_MEDICO"), 99);
            m_table->setValue(QStringLiteral("NM_MEDICO"), QStringLiteral("ZED"));
        } else if (step == QLatin1String("edit")) {
            m_table->edit();
            // After a fill the current row is 0, so the edit targets row 0. Grid column 2 is
            // NM_MEDICO.
            QVERIFY(m_model->setData(m_model->index(0, 2), QStringLiteral("NOVO")));
        } else if (step == QLatin1String("post")) {
            m_table->post();
        } else if (step == QLatin1String("cancel")) {
            m_table->cancel();
        } else if (step == QLatin1String("remove")) {
            m_table->remove();
        } else if (step == QLatin1String("last")) {
            m_table->last();
        } else if (step == QLatin1String("sort")) {
            m_table->sortBy(QStringLiteral("NM_MEDICO"));
        } else if (step == QLatin1String("close")) {
            m_table->close();
        } else if (step == QLatin1String("clear")) {
            m_table->clear();
        } else if (step == QLatin1String("reload")) {
            fill(*m_table, 3);
        } else if (step == QLatin1String("appendRow")) {
            m_table->appendRow({QStringLiteral("12"), 50, QStringLiteral("Z"), QString()});
        }
    }
    QCOMPARE(m_model->rowCount(), rows);
    // A pending appended row shows in the grid but is not yet counted by the table, so the model
    // has one more row while inserting.
    QCOMPARE(m_model->rowCount(), m_table->rowCount() + (m_table->state() == DataSet::State::Insert ? 1 : 0));
    if (rows > 0)
        QCOMPARE(cell(*m_model, 0, 2), firstName);
    // Every row reads the table's cell.
    for (int r = 0; r < m_table->rowCount(); ++r)
        QCOMPARE(cell(*m_model, r, 0), MemTable::textOf(m_table->cell(r, 1), FieldType::Integer));
}

void TestTableModel::currentRowInBlue()
{
    fill(*m_table, 3);
    // Only the current row gets this background, and its text is forced to black.
    const QColor blue(166, 202, 240);
    QCOMPARE(m_model->currentRow(), 0);
    QCOMPARE(m_model->data(m_model->index(0, 1), Qt::BackgroundRole).value<QColor>(), blue);
    QCOMPARE(m_model->data(m_model->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // Rows that are not current return no background, so the view uses its default.
    QVERIFY(!m_model->data(m_model->index(1, 1), Qt::BackgroundRole).isValid());
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_table->setRecNo(2);
    QVERIFY(changed.count() >= 2); // the old row and the new one repaint
    QCOMPARE(m_model->data(m_model->index(2, 3), Qt::BackgroundRole).value<QColor>(), blue);
    QVERIFY(!m_model->data(m_model->index(0, 3), Qt::BackgroundRole).isValid());
    // The vertical header marks the current row with an arrow.
    QCOMPARE(m_model->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
    m_table->close();
    // A closed table has no current row.
    QCOMPARE(m_model->currentRow(), -1);
}

void TestTableModel::newRowAndEdit()
{
    fill(*m_table, 2);
    m_table->append();
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->currentRow(), 2);
    // A pending insert row is marked "*" in its header and becomes the current row.
    QCOMPARE(m_model->headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    QVERIFY(m_model->setData(m_model->index(2, 0), QStringLiteral("42")));
    QCOMPARE(cell(*m_model, 2, 0), QStringLiteral("42"));
    m_table->post();
    QCOMPARE(m_model->rowCount(), 3);
    // After posting, the new record stays current at its position.
    QCOMPARE(m_table->recNo(), 2);
    QCOMPARE(cell(*m_model, 2, 0), QStringLiteral("42"));

    m_table->setRecNo(0);
    m_table->edit();
    // A row in edit mode is marked "I".
    QCOMPARE(m_model->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
    QVERIFY(m_model->setData(m_model->index(0, 1), QStringLiteral("XYZ")));
    // The edited value shows in the grid before it is posted, and goes on cancel.
    QCOMPARE(cell(*m_model, 0, 1), QStringLiteral("XYZ"));
    m_table->cancel();
    QCOMPARE(cell(*m_model, 0, 1), QStringLiteral("CRM0"));
}

void TestTableModel::setDataOnlyOnTheEditedRow()
{
    fill(*m_table, 2);
    // With no edit in progress, setData is refused and cells are not flagged editable.
    QVERIFY(!m_model->setData(m_model->index(0, 1), QStringLiteral("X")));
    QVERIFY(!(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable));
    m_table->edit();
    QVERIFY(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable);
    // Only the row being edited accepts changes.
    QVERIFY(!m_model->setData(m_model->index(1, 1), QStringLiteral("X")));
    // Not a 32-bit integer: refused, the value stays.
    QVERIFY(!m_model->setData(m_model->index(0, 0), QStringLiteral("12A")));
    // 9999999999 is above 2147483647, the largest 32-bit integer.
    QVERIFY(!m_model->setData(m_model->index(0, 0), QStringLiteral("9999999999")));
    // Code 1 comes from the fill, so both refused values left it unchanged.
    QCOMPARE(m_table->asInteger(QStringLiteral("CD_MEDICO")), 1);
    // An emptied editor clears the value.
    QVERIFY(m_model->setData(m_model->index(0, 0), QString()));
    QVERIFY(m_table->isNull(QStringLiteral("CD_MEDICO")));
}

void TestTableModel::sortTitle()
{
    fill(*m_table, 2);
    QSignalSpy titles(m_model.get(), &QAbstractItemModel::headerDataChanged);
    // Titles are white until a sort column is set.
    QCOMPARE(m_model->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    // Setting a sort column colours that column's title.
    m_model->setSortColumn(2);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    // Moving the sort column restores white on the old title.
    m_model->setSortColumn(1);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    // The count covers both calls, including the title that lost its colour.
    QCOMPARE(titles.count(), 3);
}

void TestTableModel::largeTable()
{
    m_tester.reset(); // the tester walks every index after each reset
    fill(*m_table, 50000);
    QCOMPARE(m_model->rowCount(), 50000);
    // The last row's code is count, so it is 50000.
    QCOMPARE(cell(*m_model, 49999, 0), QStringLiteral("50000"));
    m_table->sortBy(QStringLiteral("NM_MEDICO"));
    // The row with code 50000 has "NOME 00001", so sorting by name puts it first.
    QCOMPARE(cell(*m_model, 0, 0), QStringLiteral("50000"));
    m_table->last();
    // last() makes the final row current, and the model reports the same index.
    QCOMPARE(m_model->currentRow(), 49999);
}

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
