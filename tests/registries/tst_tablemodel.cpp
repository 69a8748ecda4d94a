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
    std::unique_ptr<DataSet> m_tabela;
    std::unique_ptr<TableModel> m_modelo;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

namespace {

const QStringList colunasGrade{"CD_MEDICO", "CRM", "NM_MEDICO", "LOJA"};

// Columns in the server's order, not the grid's.
void carrega(DataSet &t, int linhas)
{
    QList<MemRow> rows;
    for (int i = 0; i < linhas; ++i)
        rows.append({QStringLiteral("12"), i + 1,
                     QStringLiteral("NOME %1").arg(linhas - i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("CRM%1").arg(i)});
    t.load({{"LOJA", FieldType::String, 6},
            {"CD_MEDICO", FieldType::Integer, 0},
            {"NM_MEDICO", FieldType::String, 70},
            {"CRM", FieldType::String, 20}},
           rows);
}

QString celula(const QAbstractItemModel &m, int linha, int coluna)
{
    return m.data(m.index(linha, coluna)).toString();
}

} // namespace

void TestTableModel::init()
{
    m_tester.reset();
    m_modelo.reset();
    m_tabela = std::make_unique<DataSet>();
    m_modelo = std::make_unique<TableModel>(*m_tabela, colunasGrade);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_modelo.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestTableModel::columnsByName()
{
    QCOMPARE(m_modelo->rowCount(), 0);
    carrega(*m_tabela, 3);
    QCOMPARE(m_modelo->rowCount(), 3);
    QCOMPARE(m_modelo->columnCount(), 4);
    QCOMPARE(m_modelo->headerData(2, Qt::Horizontal).toString(), QStringLiteral("NM_MEDICO"));
    QCOMPARE(celula(*m_modelo, 0, 0), QStringLiteral("1"));
    QCOMPARE(celula(*m_modelo, 0, 1), QStringLiteral("CRM0"));
    QCOMPARE(celula(*m_modelo, 2, 2), QStringLiteral("NOME 00001"));
    QCOMPARE(celula(*m_modelo, 1, 3), QStringLiteral("12"));
    // A query without one of the fields shows it empty.
    m_tabela->load({{"CD_MEDICO", FieldType::Integer, 0}}, QList<MemRow>{{5}});
    QCOMPARE(celula(*m_modelo, 0, 0), QStringLiteral("5"));
    QVERIFY(!m_modelo->data(m_modelo->index(0, 2)).isValid());
}

void TestTableModel::tableOperations_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("primeiroNome");
    QTest::newRow("append post") << "append post" << 4 << "NOME 00003";
    QTest::newRow("append cancel") << "append cancel" << 3 << "NOME 00003";
    QTest::newRow("edit post") << "edit post" << 3 << "NOVO";
    QTest::newRow("edit cancel") << "edit cancel" << 3 << "NOME 00003";
    QTest::newRow("remove first") << "remove" << 2 << "NOME 00002";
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
    QFETCH(QString, operacao);
    QFETCH(int, linhas);
    QFETCH(QString, primeiroNome);
    carrega(*m_tabela, 3);
    const QStringList passos = operacao.split(QLatin1Char(' '));
    for (const QString &passo : passos) {
        if (passo == QLatin1String("append")) {
            m_tabela->append();
            m_tabela->setValue(QStringLiteral("CD_MEDICO"), 99);
            m_tabela->setValue(QStringLiteral("NM_MEDICO"), QStringLiteral("ZED"));
        } else if (passo == QLatin1String("edit")) {
            m_tabela->edit();
            QVERIFY(m_modelo->setData(m_modelo->index(0, 2), QStringLiteral("NOVO")));
        } else if (passo == QLatin1String("post")) {
            m_tabela->post();
        } else if (passo == QLatin1String("cancel")) {
            m_tabela->cancel();
        } else if (passo == QLatin1String("remove")) {
            m_tabela->remove();
        } else if (passo == QLatin1String("last")) {
            m_tabela->last();
        } else if (passo == QLatin1String("sort")) {
            m_tabela->sortBy(QStringLiteral("NM_MEDICO"));
        } else if (passo == QLatin1String("close")) {
            m_tabela->close();
        } else if (passo == QLatin1String("clear")) {
            m_tabela->clear();
        } else if (passo == QLatin1String("reload")) {
            carrega(*m_tabela, 3);
        } else if (passo == QLatin1String("appendRow")) {
            m_tabela->appendRow({QStringLiteral("12"), 50, QStringLiteral("Z"), QString()});
        }
    }
    QCOMPARE(m_modelo->rowCount(), linhas);
    QCOMPARE(m_modelo->rowCount(),
             m_tabela->rowCount() + (m_tabela->state() == DataSet::State::Insert ? 1 : 0));
    if (linhas > 0)
        QCOMPARE(celula(*m_modelo, 0, 2), primeiroNome);
    // Every row reads the table's cell.
    for (int r = 0; r < m_tabela->rowCount(); ++r)
        QCOMPARE(celula(*m_modelo, r, 0), MemTable::textOf(m_tabela->cell(r, 1), FieldType::Integer));
}

void TestTableModel::currentRowInBlue()
{
    carrega(*m_tabela, 3);
    const QColor azul(166, 202, 240);
    QCOMPARE(m_modelo->currentRow(), 0);
    QCOMPARE(m_modelo->data(m_modelo->index(0, 1), Qt::BackgroundRole).value<QColor>(), azul);
    QCOMPARE(m_modelo->data(m_modelo->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    QVERIFY(!m_modelo->data(m_modelo->index(1, 1), Qt::BackgroundRole).isValid());
    QSignalSpy mudou(m_modelo.get(), &QAbstractItemModel::dataChanged);
    m_tabela->setRecNo(2);
    QVERIFY(mudou.count() >= 2); // the old row and the new one repaint
    QCOMPARE(m_modelo->data(m_modelo->index(2, 3), Qt::BackgroundRole).value<QColor>(), azul);
    QVERIFY(!m_modelo->data(m_modelo->index(0, 3), Qt::BackgroundRole).isValid());
    QCOMPARE(m_modelo->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
    m_tabela->close();
    QCOMPARE(m_modelo->currentRow(), -1);
}

void TestTableModel::newRowAndEdit()
{
    carrega(*m_tabela, 2);
    m_tabela->append();
    QCOMPARE(m_modelo->rowCount(), 3);
    QCOMPARE(m_modelo->currentRow(), 2);
    QCOMPARE(m_modelo->headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    QVERIFY(m_modelo->setData(m_modelo->index(2, 0), QStringLiteral("42")));
    QCOMPARE(celula(*m_modelo, 2, 0), QStringLiteral("42"));
    m_tabela->post();
    QCOMPARE(m_modelo->rowCount(), 3);
    QCOMPARE(m_tabela->recNo(), 2);
    QCOMPARE(celula(*m_modelo, 2, 0), QStringLiteral("42"));

    m_tabela->setRecNo(0);
    m_tabela->edit();
    QCOMPARE(m_modelo->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
    QVERIFY(m_modelo->setData(m_modelo->index(0, 1), QStringLiteral("XYZ")));
    // The edited value shows in the grid before it is posted, and goes on cancel.
    QCOMPARE(celula(*m_modelo, 0, 1), QStringLiteral("XYZ"));
    m_tabela->cancel();
    QCOMPARE(celula(*m_modelo, 0, 1), QStringLiteral("CRM0"));
}

void TestTableModel::setDataOnlyOnTheEditedRow()
{
    carrega(*m_tabela, 2);
    QVERIFY(!m_modelo->setData(m_modelo->index(0, 1), QStringLiteral("X")));
    QVERIFY(!(m_modelo->flags(m_modelo->index(0, 1)) & Qt::ItemIsEditable));
    m_tabela->edit();
    QVERIFY(m_modelo->flags(m_modelo->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!m_modelo->setData(m_modelo->index(1, 1), QStringLiteral("X")));
    // Not a 32-bit integer: refused, the value stays.
    QVERIFY(!m_modelo->setData(m_modelo->index(0, 0), QStringLiteral("12A")));
    QVERIFY(!m_modelo->setData(m_modelo->index(0, 0), QStringLiteral("9999999999")));
    QCOMPARE(m_tabela->asInteger(QStringLiteral("CD_MEDICO")), 1);
    // An emptied editor clears the value.
    QVERIFY(m_modelo->setData(m_modelo->index(0, 0), QString()));
    QVERIFY(m_tabela->isNull(QStringLiteral("CD_MEDICO")));
}

void TestTableModel::sortTitle()
{
    carrega(*m_tabela, 2);
    QSignalSpy titulos(m_modelo.get(), &QAbstractItemModel::headerDataChanged);
    QCOMPARE(m_modelo->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    m_modelo->setSortColumn(2);
    QCOMPARE(m_modelo->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    m_modelo->setSortColumn(1);
    QCOMPARE(m_modelo->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(m_modelo->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             TableModel::kSortTitleColor);
    QCOMPARE(titulos.count(), 3);
}

void TestTableModel::largeTable()
{
    m_tester.reset(); // the tester walks every index after each reset
    carrega(*m_tabela, 50000);
    QCOMPARE(m_modelo->rowCount(), 50000);
    QCOMPARE(celula(*m_modelo, 49999, 0), QStringLiteral("50000"));
    m_tabela->sortBy(QStringLiteral("NM_MEDICO"));
    QCOMPARE(celula(*m_modelo, 0, 0), QStringLiteral("50000"));
    m_tabela->last();
    QCOMPARE(m_modelo->currentRow(), 49999);
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
