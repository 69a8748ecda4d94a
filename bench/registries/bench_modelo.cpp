// The registry grid's model over a 50,000-row in-memory table: what a reload, a repaint, a row change and a
// title-click sort cost with the model attached. The model reads cells on demand, so none of these should
// grow with what the model holds (it holds no rows).
#include "client/app/DataSet.h"
#include "client/registries/TableModel.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kLinhas = 50000;

const QList<MemColumn> colunas{{"LOJA", FieldType::String, 6},
                               {"CD_MEDICO", FieldType::Integer, 0},
                               {"NM_MEDICO", FieldType::String, 70},
                               {"CRM", FieldType::String, 20}};
const QStringList colunasGrade{"CD_MEDICO", "CRM", "NM_MEDICO", "LOJA"};

QList<MemRow> linhas()
{
    static const QList<MemRow> rows = [] {
        QList<MemRow> r;
        r.reserve(kLinhas);
        std::mt19937 gerador(7);
        for (int i = 0; i < kLinhas; ++i)
            r.append({QStringLiteral("12"), i + 1, QStringLiteral("PROFISSIONAL %1").arg(gerador() % 1000000),
                      QStringLiteral("CRM %1").arg(i)});
        return r;
    }();
    return rows;
}

// Loading the rows into a table the model watches.
void BM_Recarga(benchmark::State &state)
{
    DataSet tabela;
    TableModel modelo(tabela, colunasGrade);
    const QList<MemRow> rows = linhas();
    for (auto _ : state) {
        tabela.load(colunas, rows);
        benchmark::DoNotOptimize(modelo.rowCount());
    }
}
BENCHMARK(BM_Recarga)->Unit(benchmark::kMicrosecond);

// One screen of the grid: 40 rows of every column, text and colour, somewhere in the table.
void BM_TelaDaGrade(benchmark::State &state)
{
    DataSet tabela;
    tabela.load(colunas, linhas());
    TableModel modelo(tabela, colunasGrade);
    std::mt19937 gerador(11);
    for (auto _ : state) {
        const int inicio = int(gerador() % (kLinhas - 40));
        for (int r = inicio; r < inicio + 40; ++r) {
            for (int c = 0; c < 4; ++c) {
                benchmark::DoNotOptimize(modelo.data(modelo.index(r, c)));
                benchmark::DoNotOptimize(modelo.data(modelo.index(r, c), Qt::BackgroundRole));
            }
        }
    }
}
BENCHMARK(BM_TelaDaGrade)->Unit(benchmark::kMicrosecond);

// Moving the current row (the grid repaints the old and the new one).
void BM_LinhaAtual(benchmark::State &state)
{
    DataSet tabela;
    tabela.load(colunas, linhas());
    TableModel modelo(tabela, colunasGrade);
    int linha = 0;
    for (auto _ : state) {
        linha = (linha + 7919) % kLinhas;
        tabela.setRecNo(linha);
        benchmark::DoNotOptimize(modelo.currentRow());
    }
}
BENCHMARK(BM_LinhaAtual)->Unit(benchmark::kMicrosecond);

// A title click: the table's stable sort by the name, then the model's reset.
void BM_OrdenaPeloTitulo(benchmark::State &state)
{
    DataSet tabela;
    TableModel modelo(tabela, colunasGrade);
    const QList<MemRow> rows = linhas();
    for (auto _ : state) {
        state.PauseTiming();
        tabela.load(colunas, rows);
        state.ResumeTiming();
        tabela.sortBy(QStringLiteral("NM_MEDICO"));
        modelo.setSortColumn(2);
        benchmark::DoNotOptimize(modelo.data(modelo.index(0, 2)));
    }
}
BENCHMARK(BM_OrdenaPeloTitulo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
