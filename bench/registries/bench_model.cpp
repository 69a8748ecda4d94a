// The registry grid's model over a 50,000-row in-memory table: what a reload, a repaint, a row change and a
// title-click sort cost with the model attached. The model reads cells on demand, so none of these should
// grow with what the model holds (it holds no rows).
#include "client/app/DataSet.h"
#include "client/registries/TableModel.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kRows = 50000;

const QList<MemColumn> columns{{"LOJA", FieldType::String, 6},
                               {"CD_MEDICO", FieldType::Integer, 0},
                               {"NM_MEDICO", FieldType::String, 70},
                               {"CRM", FieldType::String, 20}};
const QStringList gridColumns{"CD_MEDICO", "CRM", "NM_MEDICO", "LOJA"};

QList<MemRow> sampleRows()
{
    static const QList<MemRow> rows = [] {
        QList<MemRow> r;
        r.reserve(kRows);
        std::mt19937 generator(7);
        for (int i = 0; i < kRows; ++i)
            r.append({QStringLiteral("12"), i + 1,
                      QStringLiteral("PROFISSIONAL %1").arg(generator() % 1000000),
                      QStringLiteral("CRM %1").arg(i)});
        return r;
    }();
    return rows;
}

// Loading the rows into a table the model watches.
void BM_Recarga(benchmark::State &state)
{
    DataSet table;
    TableModel model(table, gridColumns);
    const QList<MemRow> rows = sampleRows();
    for (auto _ : state) {
        table.load(columns, rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_Recarga)->Unit(benchmark::kMicrosecond);

// One screen of the grid: 40 rows of every column, text and colour, somewhere in the table.
void BM_TelaDaGrade(benchmark::State &state)
{
    DataSet table;
    table.load(columns, sampleRows());
    TableModel model(table, gridColumns);
    std::mt19937 generator(11);
    for (auto _ : state) {
        const int start = int(generator() % (kRows - 40));
        for (int r = start; r < start + 40; ++r) {
            for (int c = 0; c < 4; ++c) {
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
                benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::BackgroundRole));
            }
        }
    }
}
BENCHMARK(BM_TelaDaGrade)->Unit(benchmark::kMicrosecond);

// Moving the current row (the grid repaints the old and the new one).
void BM_LinhaAtual(benchmark::State &state)
{
    DataSet table;
    table.load(columns, sampleRows());
    TableModel model(table, gridColumns);
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % kRows;
        table.setRecNo(row);
        benchmark::DoNotOptimize(model.currentRow());
    }
}
BENCHMARK(BM_LinhaAtual)->Unit(benchmark::kMicrosecond);

// A title click: the table's stable sort by the name, then the model's reset.
void BM_OrdenaPeloTitulo(benchmark::State &state)
{
    DataSet table;
    TableModel model(table, gridColumns);
    const QList<MemRow> rows = sampleRows();
    for (auto _ : state) {
        state.PauseTiming();
        table.load(columns, rows);
        state.ResumeTiming();
        table.sortBy(QStringLiteral("NM_MEDICO"));
        model.setSortColumn(2);
        benchmark::DoNotOptimize(model.data(model.index(0, 2)));
    }
}
BENCHMARK(BM_OrdenaPeloTitulo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
