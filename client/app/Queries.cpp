#include "client/app/Queries.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/serverlink/UCM.h"
#include "common/platform/MemoryTrim.h"
#include "wireformat/ServerError.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace {

// Cleared by itself when the table it holds is freed with its window.
QPointer<DataSet> g_slot;
// The slot's own table (CarregaDataServidor's has no other owner); replaced on each use.
std::unique_ptr<DataSet> g_ownTable;

} // namespace

DataSet *tConsulta()
{
    return g_slot;
}

void installTConsulta(DataSet *table)
{
    g_slot = table;
}

void LiberaMemoria()
{
    try {
        platform::trimMemory();
    } catch (...) {
        // Trimming is a courtesy; the query goes ahead.
    }
    QCoreApplication::processEvents();
}

void ExecutaConsulta(const QString &sql, DataSet &table)
{
    LiberaMemoria();
    try {
        QString text = sql;
        text.replace(QLatin1Char('%'), QLatin1Char('@'));
        table.clear();
        DataSetList *list = SMClientDoModulo()->Pesquisar(text);
        if (!list)
            throw ServerError(QStringLiteral("O servidor não devolveu dados."));
        if (list->isEmpty())
            throw ServerError(QStringLiteral("O servidor devolveu uma lista sem data sets."));
        const MemTable &first = list->first().table;
        // Shares the stored rows: they are built as the caller reads them.
        table = first;
        if (table.isActive())
            table.first();
    } catch (const std::exception &e) {
        table.clear();
        MostraMensagem(QStringLiteral("Problema de conexão.") + QChar(13) + errorMessage(e), MsgErro);
    } catch (...) {
        table.clear();
        MostraMensagem(QStringLiteral("Problema de conexão.") + QChar(13) +
                           QStringLiteral("Erro desconhecido."),
                       MsgErro);
    }
}

bool sendQueryAhead(const QString &sql)
{
    try {
        QString text = sql;
        text.replace(QLatin1Char('%'), QLatin1Char('@'));
        return SMClientDoModulo()->sendPesquisarAhead(text);
    } catch (const std::exception &) {
        return false;
    }
}

void CarregaDataServidor()
{
    g_ownTable = std::make_unique<DataSet>();
    DataSet *table = g_ownTable.get();
    installTConsulta(table);
    ExecutaConsulta(QStringLiteral("select current_date as DTHOJE "), *table);
    // Read through our own reference: a handler run during the query may have refilled the slot.
    const QDateTime hoje = table->asDateTime(QStringLiteral("DTHOJE"));
    if (!hoje.isValid())
        throw ServerError(QStringLiteral("O servidor não informou a data."));
    loginState().DataServidor = hoje.date();
}

QString sendCommand(const QString &sql)
{
    const QJsonObject command{{QStringLiteral("COMANDO"), sql}};
    return SMClientDoModulo()->Commandos_SQLs(command);
}
