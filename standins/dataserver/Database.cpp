#include "standins/dataserver/Database.h"

#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/DemoData.h"
#include "standins/dataserver/StatementLimits.h"
#include "wireformat/BinaryStorage.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <cstring>
#include <utility>

std::atomic<quint64> Database::s_proximoId{1};

namespace {

// Connections this thread opened, closed when the thread ends. The handles are kept, not only the names: the
// global connection registry takes a lock on every lookup.
struct ConexoesDaThread
{
    QHash<quint64, QSqlDatabase> bancos;
    ~ConexoesDaThread()
    {
        const QList<quint64> ids = bancos.keys();
        for (quint64 id : ids)
            fecha(id);
    }
    void fecha(quint64 id)
    {
        const auto it = bancos.find(id);
        if (it == bancos.end())
            return;
        const QString nome = it->connectionName();
        it->close();
        bancos.erase(it);
        QSqlDatabase::removeDatabase(nome);
    }
};
thread_local ConexoesDaThread t_conexoes;
// The thread's PostgreSQL connection is watched for the current request's deadline.
thread_local bool t_vigiada = false;
// A transaction of transacao() is open on this thread's connection.
thread_local bool t_emTransacao = false;

// Our own statements (BEGIN, COMMIT, ROLLBACK) on a client connection, which the authorizer lets through.
thread_local int t_doServidor = 0;
struct DoServidor
{
    DoServidor() { ++t_doServidor; }
    ~DoServidor() { --t_doServidor; }
    DoServidor(const DoServidor &) = delete;
    DoServidor &operator=(const DoServidor &) = delete;
};

QString mensagemDe(const QSqlError &erro)
{
    QString texto = erro.databaseText().trimmed();
    // SQLite's text for "no error": the driver refused the statement itself (several statements in one).
    if (texto.isEmpty() || texto == QLatin1String(sqlite3_errstr(SQLITE_OK)))
        texto = erro.driverText().trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("erro desconhecido do banco de dados");
    return texto;
}

// Year, month and day of a text in either wire form, as one sortable number; -1 when it is not a date.
int chaveData(const char *p, int n)
{
    auto dig = [&](int i, int k) {
        int v = 0;
        for (int j = i; j < i + k; ++j) {
            if (j >= n || p[j] < '0' || p[j] > '9')
                return -1;
            v = v * 10 + (p[j] - '0');
        }
        return v;
    };
    int a = -1;
    int m = -1;
    int d = -1;
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        a = dig(0, 4), m = dig(5, 2), d = dig(8, 2);
    } else if (n >= 10 && p[2] == '/' && p[5] == '/') {
        m = dig(0, 2), d = dig(3, 2), a = dig(6, 4);
    }
    if (a < 0 || m < 0 || d < 0)
        return -1;
    return a * 10000 + m * 100 + d;
}

// Collation of date columns on SQLite: the client writes dates month/day/year, stored ones are ISO; both
// compare as dates. Texts that are not dates fall back to byte order, after every date.
int comparaDatas(void * /*contexto*/, int n1, const void *v1, int n2, const void *v2)
{
    const auto *a = static_cast<const char *>(v1);
    const auto *b = static_cast<const char *>(v2);
    const int ka = chaveData(a, n1);
    const int kb = chaveData(b, n2);
    if (ka >= 0 && kb >= 0)
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    if (ka >= 0)
        return -1;
    if (kb >= 0)
        return 1;
    const int r = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
    return r != 0 ? r : (n1 < n2 ? -1 : (n1 > n2 ? 1 : 0));
}

// Statements from the wire may read and change rows, nothing else: no schema changes, no other database
// files, no pragmas, no transactions left open across requests, no function that hands out or takes
// addresses inside this process.
int autorizaCliente(void * /*contexto*/, int acao, const char * /*alvo*/, const char *funcao,
                    const char * /*banco*/, const char * /*gatilho*/)
{
    switch (acao) {
    case SQLITE_FUNCTION:
        for (const char *negada : {"fts3_tokenizer", "load_extension"})
            if (funcao && sqlite3_stricmp(funcao, negada) == 0)
                return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
        return t_doServidor > 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

sqlite3 *handleSqlite(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

PGconn *handlePg(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // The driver registers the handle under the struct's name.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

QString identificador(const QString &nome)
{
    QString t = nome;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QueryResult::Tipo tipoDeclarado(const QByteArray &decl, bool &conhecido, int &tamanho)
{
    conhecido = true;
    const QByteArray d = decl.toUpper();
    const int abre = d.indexOf('(');
    if (abre > 0)
        tamanho = d.mid(abre + 1, d.indexOf(')') - abre - 1).trimmed().toInt();
    if (d.contains("INT"))
        return QueryResult::Tipo::Inteiro;
    if (d.contains("TIMESTAMP") || d.contains("DATETIME"))
        return QueryResult::Tipo::DataHora;
    if (d.contains("DATE"))
        return QueryResult::Tipo::Data;
    if (d.contains("TIME"))
        return QueryResult::Tipo::Hora;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return QueryResult::Tipo::Texto;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") ||
        d.contains("DECIMAL"))
        return QueryResult::Tipo::Real;
    if (d.contains("BOOL"))
        return QueryResult::Tipo::Logico;
    conhecido = false;
    return QueryResult::Tipo::Texto;
}

QueryResult::Tipo tipoQt(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QueryResult::Tipo::Inteiro;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QueryResult::Tipo::Inteiro64;
    case QMetaType::Double:
    case QMetaType::Float:
        return QueryResult::Tipo::Real;
    case QMetaType::Bool:
        return QueryResult::Tipo::Logico;
    case QMetaType::QDate:
        return QueryResult::Tipo::Data;
    case QMetaType::QTime:
        return QueryResult::Tipo::Hora;
    case QMetaType::QDateTime:
        return QueryResult::Tipo::DataHora;
    default:
        return QueryResult::Tipo::Texto;
    }
}

QVariant converte(const QVariant &v, QueryResult::Tipo tipo)
{
    if (v.isNull())
        return QVariant();
    switch (tipo) {
    case QueryResult::Tipo::Inteiro:
        return QVariant(v.toInt());
    case QueryResult::Tipo::Inteiro64:
        return QVariant(v.toLongLong());
    case QueryResult::Tipo::Real:
        return QVariant(v.toDouble());
    case QueryResult::Tipo::Logico:
        return QVariant(v.toBool());
    case QueryResult::Tipo::Data: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        const QDate d = Database::leData(v.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QueryResult::Tipo::Hora: {
        if (v.typeId() == QMetaType::QTime)
            return v;
        QTime t = QTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Tipo::DataHora: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Tipo::Texto:
        return QVariant(v.toString());
    }
    return v;
}

// A column without a declared type (an expression): typed by what its values hold.
QueryResult::Tipo infereTipo(const QList<QVariantList> &linhas, int coluna)
{
    bool algum = false;
    bool todosInteiros = true;
    bool cabem32 = true;
    bool todosNumeros = true;
    bool todasDatas = true;
    for (const QVariantList &linha : linhas) {
        const QVariant &v = linha.at(coluna);
        if (v.isNull())
            continue;
        algum = true;
        const int t = v.typeId();
        const bool inteiro = t == QMetaType::LongLong || t == QMetaType::Int;
        todosInteiros = todosInteiros && inteiro;
        if (inteiro) {
            const qlonglong n = v.toLongLong();
            cabem32 =
                cabem32 && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        }
        todosNumeros = todosNumeros && (inteiro || t == QMetaType::Double);
        if (t == QMetaType::QString) {
            const QString s = v.toString();
            todasDatas = todasDatas && s.size() == 10 && s.at(4) == QLatin1Char('-') &&
                         QDate::fromString(s, Qt::ISODate).isValid();
        } else {
            todasDatas = false;
        }
    }
    if (!algum)
        return QueryResult::Tipo::Texto;
    if (todosInteiros)
        return cabem32 ? QueryResult::Tipo::Inteiro : QueryResult::Tipo::Inteiro64;
    if (todosNumeros)
        return QueryResult::Tipo::Real;
    // SQLite's current_date and date() give ISO text; such a column is a date column.
    if (todasDatas)
        return QueryResult::Tipo::Data;
    return QueryResult::Tipo::Texto;
}

// A kept connection the server closed while it was idle (a restart, an administrator) is seen before use.
bool pgViva(PGconn *pg)
{
    if (PQstatus(pg) != CONNECTION_OK)
        return false;
    pollfd p{PQsocket(pg), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && PQconsumeInput(pg) == 0)
        return false;
    return PQstatus(pg) == CONNECTION_OK;
}

void armaVigia(const QSqlDatabase &db)
{
    if (t_vigiada || !RequestDeadline::ativo())
        return;
    if (PGconn *pg = handlePg(db)) {
        PgWatch::arma(pg, RequestDeadline::prazo());
        t_vigiada = true;
    }
}

// Advisory lock key of the schema set-up on PostgreSQL (any constant, the same in every server).
constexpr qint64 travaEsquemaPg = 0x527a45737175656dLL;

} // namespace

Database::Database(ServerConfig config) : m_config(std::move(config)), m_id(s_proximoId++) {}

namespace {
std::chrono::steady_clock::time_point prazoDoPedido(int segundos)
{
    const Cancellation *c = cancelamentoAtual();
    return (c ? c->inicio() : std::chrono::steady_clock::now()) + std::chrono::seconds(segundos);
}
} // namespace

Database::Pedido::Pedido(Database &banco) : m_banco(banco), m_prazo(prazoDoPedido(banco.m_config.prazoBanco))
{}

Database::Pedido::~Pedido()
{
    m_banco.liberaConexao();
}

DatabaseError::Tipo DatabaseError::doEstadoPg(const QString &sqlstate)
{
    if (sqlstate == QLatin1String("53100"))
        return Tipo::SemEspaco;
    // Connection exceptions, a transaction the server rolled back on its own (serialization, deadlock),
    // insufficient resources, shutdown and cannot-connect-now, system and internal errors.
    for (const char *classe : {"08", "40", "53", "57P", "58", "XX"})
        if (sqlstate.startsWith(QLatin1String(classe)))
            return Tipo::Indisponivel;
    return Tipo::Comando;
}

DatabaseError::Tipo DatabaseError::doCodigoSqlite(int codigo, bool confirmando)
{
    switch (codigo & 0xff) {
    case SQLITE_FULL:
        return Tipo::SemEspaco;
    case SQLITE_IOERR:
        // A write of the commit that failed half-way may still be found by the next recovery.
        return confirmando ? Tipo::Incerto : Tipo::Indisponivel;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOTADB:
        return Tipo::Indisponivel;
    default:
        return Tipo::Comando;
    }
}

DatabaseError Database::falha(const QSqlDatabase &db, const QSqlError &erro, const TimeLimit *limite,
                              bool confirmando)
{
    const QString texto = mensagemDe(erro);
    const QString codigo = erro.nativeErrorCode();
    using Tipo = DatabaseError::Tipo;
    if (PGconn *pg = handlePg(db)) {
        if (PgWatch::disparou() || PQstatus(pg) != CONNECTION_OK)
            return DatabaseError(texto, confirmando ? Tipo::Incerto : Tipo::Indisponivel, codigo);
        const Tipo tipo = DatabaseError::doEstadoPg(codigo);
        if (tipo != Tipo::Comando)
            return DatabaseError(texto, tipo, codigo);
    } else if (sqlite3 *h = handleSqlite(db)) {
        int numero = codigo.toInt();
        if (numero == 0)
            numero = sqlite3_errcode(h);
        if ((numero & 0xff) == SQLITE_INTERRUPT && RequestDeadline::passou())
            return DatabaseError(texto, Tipo::Indisponivel, codigo);
        const Tipo tipo = DatabaseError::doCodigoSqlite(numero, confirmando);
        if (tipo != Tipo::Comando)
            return DatabaseError(texto, tipo, codigo);
    }
    return DatabaseError(limite ? limite->motivo(texto) : texto, Tipo::Comando, codigo);
}

Database::~Database()
{
    t_conexoes.fecha(m_id);
}

QDate Database::leData(const QString &texto)
{
    const QByteArray b = texto.trimmed().toLatin1();
    const int k = chaveData(b.constData(), static_cast<int>(b.size()));
    if (k < 0)
        return QDate();
    return QDate(k / 10000, (k / 100) % 100, k % 100);
}

QSqlDatabase Database::abre(const QString &nome, bool dono)
{
    const bool sqlite = m_config.backend == ServerConfig::Backend::Sqlite;
    QSqlDatabase db =
        QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), nome);
    if (sqlite) {
        db.setDatabaseName(m_config.sqlitePath);
    } else {
        const ServerConfig::PgConnection &c = dono ? m_config.pgDono : m_config.pgCliente;
        db.setHostName(m_config.pgHost);
        db.setPort(m_config.pgPort);
        db.setDatabaseName(m_config.pgBanco);
        db.setUserName(c.usuario);
        if (!c.senha.isEmpty())
            db.setPassword(c.senha);
        // A server that takes the connection but does not answer (frozen) is given up within the request's
        // deadline; libpq counts whole seconds, 2 at least.
        const qint64 segundos = std::clamp<qint64>(RequestDeadline::restanteMs(10000) / 1000, 2, 10);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(segundos));
    }
    if (!db.open()) {
        const QString erro = mensagemDe(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
        throw DatabaseError(erro, DatabaseError::Tipo::Indisponivel);
    }
    if (!dono) {
        t_vigiada = false;
        armaVigia(db);
    }
    if (sqlite) {
        sqlite3 *h = handleSqlite(db);
        if (!h)
            throw DatabaseError(QStringLiteral("driver SQLite sem acesso ao banco"),
                                DatabaseError::Tipo::Indisponivel);
        sqlite3_create_collation_v2(h, "DATAMDY", SQLITE_UTF8, nullptr, comparaDatas, nullptr);
        TimeLimit::esperaTravas(h);
        if (!dono) {
            sqlite3_set_authorizer(h, autorizaCliente, nullptr);
            TimeLimit::preparaSqlite(h, qint64(m_config.tamanhoResposta) << 20);
        }
    } else {
        // The client writes date literals month/day/year (DataSQL).
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET datestyle TO 'ISO, MDY'")))
            throw falha(db, q.lastError());
        if (!dono && !q.exec(sqlTempoPg()))
            throw falha(db, q.lastError());
    }
    return db;
}

QSqlDatabase Database::conexao()
{
    // A request that waited in the queue past its deadline is not started.
    if (RequestDeadline::passou())
        throw DatabaseError(QStringLiteral("o pedido passou do prazo antes de chegar ao banco"),
                            DatabaseError::Tipo::Indisponivel);
    const auto it = t_conexoes.bancos.constFind(m_id);
    if (it != t_conexoes.bancos.constEnd()) {
        PGconn *pg = handlePg(*it);
        // Inside a transaction the connection is kept whatever its state: a new one would run the rest of
        // the transaction's statements outside it. A lost one fails at its next statement and rolls back.
        if (it->isOpen() && (!pg || t_emTransacao || pgViva(pg))) {
            armaVigia(*it);
            return *it;
        }
        // The watch on the old socket ends before the socket does: its number may be reused at once.
        t_vigiada = false;
        PgWatch::desarma();
        t_conexoes.fecha(m_id);
    }
    static std::atomic<quint64> contador{0};
    const QString nome = QStringLiteral("rz-cliente-%1-%2").arg(m_id).arg(contador++);
    QSqlDatabase db = abre(nome, false);
    t_conexoes.bancos.insert(m_id, db);
    return db;
}

void Database::liberaConexao() const
{
    const auto it = t_conexoes.bancos.constFind(m_id);
    bool largar = false;
    if (it != t_conexoes.bancos.constEnd() && it->isOpen()) {
        const QSqlDatabase &db = *it;
        if (PGconn *pg = handlePg(db)) {
            // A lost connection, or one the deadline cut, is opened again by the next request; dropping it
            // rolls back whatever it had begun.
            largar = PQstatus(pg) != CONNECTION_OK || PgWatch::disparou() || RequestDeadline::passou();
            if (!largar)
                desfaz(db);
        } else {
            desfaz(db);
        }
    }
    t_vigiada = false;
    largar = PgWatch::desarma() || largar;
    if (largar)
        t_conexoes.fecha(m_id);
}

void Database::desfaz(const QSqlDatabase &db)
{
    if (sqlite3 *h = handleSqlite(db)) {
        if (sqlite3_get_autocommit(h) == 0) {
            const DoServidor servidor;
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    } else if (PGconn *pg = handlePg(db)) {
        // A command may have opened a transaction; it must not leak into the next request.
        if (PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) != PQTRANS_IDLE)
            PQclear(PQexec(pg, "ROLLBACK"));
    }
}

void Database::transacao(const std::function<void()> &corpo)
{
    const QSqlDatabase db = conexao();
    {
        // IMMEDIATE: SQLite takes the write lock now, waiting for it (busy handler) instead of failing when
        // a read would have to become a write.
        const DoServidor servidor;
        QSqlQuery q(db);
        if (!q.exec(handleSqlite(db) ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
            throw falha(db, q.lastError());
    }
    t_emTransacao = true;
    const auto fim = qScopeGuard([] { t_emTransacao = false; });
    try {
        corpo();
    } catch (...) {
        desfaz(db);
        throw;
    }
    confirma(db);
}

void Database::confirma(const QSqlDatabase &db)
{
    if (PGconn *pg = handlePg(db)) {
        // Past the deadline the COMMIT is not sent: a rollback is a sure answer, a COMMIT whose answer does
        // not come is not.
        if (PgWatch::disparou() || RequestDeadline::passou()) {
            desfaz(db);
            throw DatabaseError(QStringLiteral("o prazo do pedido passou antes do COMMIT"),
                                DatabaseError::Tipo::Indisponivel);
        }
        // libpq itself, to read the command's tag: a transaction that had failed answers "ROLLBACK".
        PGresult *r = PQexec(pg, "COMMIT");
        const bool ok =
            r && PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), "COMMIT") == 0;
        if (ok) {
            PQclear(r);
            return;
        }
        const char *estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString texto = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        const QString codigo = QString::fromLatin1(estado ? estado : "");
        PQclear(r);
        using Tipo = DatabaseError::Tipo;
        Tipo tipo = Tipo::Indisponivel;
        if (!r || PQstatus(pg) != CONNECTION_OK || PgWatch::disparou())
            tipo = Tipo::Incerto; // sent, its answer lost
        else if (estado)
            tipo = DatabaseError::doEstadoPg(codigo); // refused: rolled back (deferred checks, disk full)
        desfaz(db);
        throw DatabaseError(texto.isEmpty() ? QStringLiteral("COMMIT falhou") : texto, tipo, codigo);
    }
    // SQLite commits in this process with the write lock held: nothing to wait for, so the deadline does
    // not interrupt it half-way.
    const RequestDeadline::Pausa pausa;
    const DoServidor servidor;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("COMMIT")))
        return;
    const DatabaseError erro = falha(db, q.lastError(), nullptr, true);
    q.finish();
    desfaz(db);
    throw erro;
}

QList<QueryResult::Coluna> Database::leColunas(QSqlQuery &query, ServerConfig::Backend backend,
                                               QList<bool> &declarado)
{
    QList<QueryResult::Coluna> colunas;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    declarado = QList<bool>(n, true);
    sqlite3_stmt *stmt = nullptr;
    if (backend == ServerConfig::Backend::Sqlite) {
        const QVariant h = query.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    for (int i = 0; i < n; ++i) {
        QueryResult::Coluna c;
        const QSqlField f = rec.field(i);
        c.nome = f.name();
        if (stmt) {
            const char *decl = sqlite3_column_decltype(stmt, i);
            bool conhecido = false;
            c.tipo = tipoDeclarado(QByteArray(decl ? decl : ""), conhecido, c.tamanho);
            declarado[i] = conhecido;
        } else {
            // PostgreSQL folds unquoted names to lower case; the client's SQL names everything in capitals.
            c.nome = c.nome.toUpper();
            c.tipo = tipoQt(static_cast<QMetaType::Type>(f.metaType().id()));
            if (c.tipo == QueryResult::Tipo::Texto && f.length() > 0)
                c.tamanho = f.length();
        }
        colunas.append(c);
    }
    return colunas;
}

QueryResult Database::leResultado(QSqlQuery &query, ServerConfig::Backend backend, ReplyLimit *limite)
{
    QueryResult r;
    QList<bool> declarado;
    r.colunas = leColunas(query, backend, declarado);
    const int n = int(r.colunas.size());
    while (query.next()) {
        QVariantList linha;
        linha.reserve(n);
        for (int i = 0; i < n; ++i) {
            linha.append(query.value(i));
            if (limite)
                limite->soma(linha.constLast());
        }
        r.linhas.append(std::move(linha));
    }
    for (int i = 0; i < n; ++i) {
        QueryResult::Coluna &c = r.colunas[i];
        if (!declarado.at(i))
            c.tipo = infereTipo(r.linhas, i);
        for (QVariantList &linha : r.linhas)
            linha[i] = converte(linha.at(i), c.tipo);
    }
    return r;
}

QString Database::sqlTempoPg() const
{
    return QStringLiteral("SET statement_timeout = %1").arg(qint64(m_config.tempoComando) * 1000);
}

void Database::executaConsulta(const QString &sql,
                               const std::function<void(QSqlQuery &, ReplyLimit &)> &leitura)
{
    QSqlDatabase db = conexao();
    sqlite3 *sqlite = handleSqlite(db);
    PGconn *pg = handlePg(db);
    if (sqlite)
        verificaLeituraSqlite(sqlite, sql);
    QSqlQuery q(db);
    if (pg) {
        verificaLeituraPg(pg, sql);
        // A command left earlier on this connection may have changed the session's time limit.
        if (!q.exec(QStringLiteral("BEGIN READ ONLY; SET LOCAL statement_timeout = %1")
                        .arg(qint64(m_config.tempoComando) * 1000)))
            throw falha(db, q.lastError());
    }
    TimeLimit limite(sqlite, pg, m_config.tempoComando);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw falha(db, q.lastError(), &limite);
    if (!q.isSelect())
        throw DatabaseError(QStringLiteral("a consulta não devolveu linhas"));
    ReplyLimit tamanho(qint64(m_config.tamanhoResposta) << 20);
    leitura(q, tamanho);
    if (q.lastError().isValid())
        throw falha(db, q.lastError(), &limite);
    q.finish();
    if (pg)
        q.exec(QStringLiteral("ROLLBACK"));
}

QueryResult Database::consulta(const QString &sql)
{
    QueryResult r;
    executaConsulta(
        sql, [&](QSqlQuery &q, ReplyLimit &tamanho) { r = leResultado(q, m_config.backend, &tamanho); });
    return r;
}

QByteArray Database::consultaBinaria(const QString &sql, const QString &nome)
{
    QByteArray fluxo;
    executaConsulta(sql, [&](QSqlQuery &q, ReplyLimit &tamanho) {
        QList<bool> declarado;
        const QList<QueryResult::Coluna> colunas = leColunas(q, m_config.backend, declarado);
        // A column only its values can type (an SQLite expression) needs them all before the column list.
        if (declarado.contains(false)) {
            fluxo = DataSetListWriter::binario(leResultado(q, m_config.backend, &tamanho), nome);
            return;
        }

        BinaryStorageWriter escritor(DataSetListWriter::colunas(colunas), nome);
        const int n = int(colunas.size());
        // Numbers and texts go to the writer as the driver gives them (it converts them as converte would);
        // dates and times are parsed here.
        QList<bool> converter(n);
        for (int i = 0; i < n; ++i) {
            const QueryResult::Tipo t = colunas.at(i).tipo;
            converter[i] = t == QueryResult::Tipo::Data || t == QueryResult::Tipo::Hora ||
                           t == QueryResult::Tipo::DataHora;
        }
        QVariantList valores(n);
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q.value(i);
                tamanho.soma(v);
                if (v.isNull())
                    valores[i] = QVariant();
                else if (converter.at(i))
                    valores[i] = converte(v, colunas.at(i).tipo);
                else
                    valores[i] = std::move(v);
            }
            escritor.appendRow(valores.constData());
        }
        fluxo = escritor.finish();
    });
    return fluxo;
}

qsizetype Database::consultaCrua(const QString &sql)
{
    QSqlDatabase db = conexao();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatabaseError(mensagemDe(q.lastError()));
    const int n = q.record().count();
    qsizetype linhas = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            q.value(i);
        ++linhas;
    }
    return linhas;
}

int Database::comando(const QString &sql)
{
    int linhas = 0;
    transacao([&] {
        const QSqlDatabase db = conexao();
        sqlite3 *sqlite = handleSqlite(db);
        PGconn *pg = handlePg(db);
        QSqlQuery q(db);
        // An earlier command may have changed the session's time limit.
        if (pg && !q.exec(sqlTempoPg()))
            throw falha(db, q.lastError());
        TimeLimit limite(sqlite, pg, m_config.tempoComando);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw falha(db, q.lastError(), &limite);
        linhas = q.numRowsAffected();
        // A command with RETURNING: its statement ends with its last row.
        while (q.isSelect() && q.next()) {
        }
        if (q.lastError().isValid())
            throw falha(db, q.lastError(), &limite);
    });
    return linhas;
}

QSqlQuery Database::executa(const QString &sql, const QVariantList &valores)
{
    const QSqlDatabase db = conexao();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw falha(db, q.lastError());
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw falha(db, q.lastError());
    return q;
}

int Database::insereAutorizacao(const QVariantList &valores)
{
    static const QString colunas =
        QStringLiteral("LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, CD_DEPENDENTE, "
                       "CD_MEDICO, STATUS, USUARIO, CELULAR");
    QString marcas;
    for (qsizetype i = 0; i < valores.size(); ++i)
        marcas += i ? QStringLiteral(", ?") : QStringLiteral("?");
    // The number is handed out only once the row is committed: the insert runs in a transaction whose
    // COMMIT is checked.
    auto insere = [&](const QString &sql) {
        int numero = 0;
        transacao([&] {
            const QSqlDatabase db = conexao();
            QSqlQuery q = executa(sql, valores);
            if (!q.next()) {
                if (q.lastError().isValid())
                    throw falha(db, q.lastError());
                throw DatabaseError(QStringLiteral("o banco não devolveu o número da autorização"));
            }
            numero = q.value(0).toInt();
            while (q.next()) {
            }
            if (q.lastError().isValid())
                throw falha(db, q.lastError());
        });
        return numero;
    };
    if (m_config.backend == ServerConfig::Backend::Sqlite) {
        // BEGIN IMMEDIATE takes SQLite's write lock before the highest number is read, so servers sharing
        // the file never read the same one (the busy handler makes them wait).
        return insere(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, %1) select "
                                     "coalesce(max(AUTORIZACAO), 0) + 1, %2 from AUTORIZACOES "
                                     "returning AUTORIZACAO")
                          .arg(colunas, marcas));
    }
    const QString insert = QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, %1) values "
                                          "(nextval('autorizacoes_numero'), %2) returning AUTORIZACAO")
                               .arg(colunas, marcas);
    for (int tentativa = 0;; ++tentativa) {
        try {
            return insere(insert);
        } catch (const DatabaseError &e) {
            // A number a client command inserted by itself: move the sequence past the highest one and
            // draw again. Concurrent draws stay unique (nextval never repeats), so this only skips numbers.
            if (e.codigo() != QLatin1String("23505") || tentativa == 3)
                throw;
        }
        executa(
            QStringLiteral("select setval('autorizacoes_numero', greatest((select coalesce(max(AUTORIZACAO), "
                           "1) from AUTORIZACOES), (select last_value from autorizacoes_numero)))"),
            {});
    }
}

void Database::prepara()
{
    const QString nome = QStringLiteral("rz-dono-%1").arg(m_id);
    {
        QSqlDatabase db = abre(nome, true);
        try {
            criaEsquema(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

QString Database::verificaIntegridade()
{
    const QString nome = QStringLiteral("rz-verifica-%1").arg(m_id);
    QStringList linhas;
    {
        QSqlDatabase db = abre(nome, true);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            linhas << mensagemDe(q.lastError());
        while (q.next())
            linhas << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return linhas.join(QLatin1Char('\n'));
}

void Database::criaEsquema(QSqlDatabase &db) const
{
    const bool sqlite = m_config.backend == ServerConfig::Backend::Sqlite;
    QSqlQuery q(db);
    auto exec = [&](const QString &sql) {
        if (!q.exec(sql))
            throw DatabaseError(mensagemDe(q.lastError()));
    };
    // Several servers may start at once on one database: the check and the creation run under one lock
    // (SQLite's write lock, taken by BEGIN IMMEDIATE; on PostgreSQL an advisory lock of the owner's session,
    // which also covers the grants below, since concurrent GRANTs on one object fail).
    bool existe = false;
    if (sqlite) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'LOJAS'"));
        existe = q.next();
        if (existe)
            exec(QStringLiteral("COMMIT"));
    } else {
        exec(QStringLiteral("select pg_advisory_lock(%1)").arg(travaEsquemaPg));
        exec(QStringLiteral("select to_regclass('lojas') is not null"));
        existe = q.next() && q.value(0).toBool();
    }
    if (!existe) {
        if (!sqlite && !db.transaction())
            throw DatabaseError(mensagemDe(db.lastError()));
        try {
            const QString data = sqlite ? QStringLiteral("DATE COLLATE DATAMDY") : QStringLiteral("DATE");
            const QStringList ddl = {
                QStringLiteral(
                    "CREATE TABLE LOJAS (CODIGO VARCHAR(6) NOT NULL PRIMARY KEY, FANTASIA VARCHAR(60), "
                    "NOME VARCHAR(80), STATUS VARCHAR(1), CIDADE VARCHAR(60))"),
                QStringLiteral(
                    "CREATE TABLE USUARIOS (CODIGO INTEGER NOT NULL PRIMARY KEY, SENHA VARCHAR(6), "
                    "USENHA VARCHAR(6), NOME VARCHAR(60), ACESSOS_AUTO VARCHAR(200), STATUS VARCHAR(1), "
                    "FORNECEDORES VARCHAR(200))"),
                QStringLiteral(
                    "CREATE TABLE MC_CARTOES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "C_VIA VARCHAR(1) NOT NULL, C_DV VARCHAR(1) NOT NULL, NOME VARCHAR(60), "
                    "STATUS VARCHAR(1), CPF VARCHAR(14), CEL_PESSOAL VARCHAR(11), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, C_VIA))"),
                QStringLiteral(
                    "CREATE TABLE DEPENDENTES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "CD_DEPENDENTE INTEGER NOT NULL, NOME VARCHAR(60), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, CD_DEPENDENTE))"),
                QStringLiteral(
                    "CREATE TABLE CS_MEDICOS (LOJA VARCHAR(6) NOT NULL, CD_MEDICO INTEGER NOT NULL, "
                    "NM_MEDICO VARCHAR(70), CRM VARCHAR(20), PRIMARY KEY (LOJA, CD_MEDICO))"),
                QStringLiteral(
                    "CREATE TABLE CS_PROCEDIMENTOS (LOJA VARCHAR(6) NOT NULL, CD_PROCEDIMENTO VARCHAR(8) NOT "
                    "NULL, NM_PROCEDIMENTO VARCHAR(99), PRIMARY KEY (LOJA, CD_PROCEDIMENTO))"),
                QStringLiteral(
                    "CREATE TABLE AUTORIZACOES (AUTORIZACAO INTEGER NOT NULL PRIMARY KEY, LOJA VARCHAR(6) "
                    "NOT NULL, DATA %1 NOT NULL, HORA VARCHAR(5), C_FRANQUIA VARCHAR(2), CARTAO "
                    "VARCHAR(2), C_CODIGO VARCHAR(6), CD_PROCEDIMENTO VARCHAR(8), CD_DEPENDENTE INTEGER, "
                    "CD_MEDICO INTEGER, STATUS VARCHAR(1), USUARIO INTEGER, CELULAR VARCHAR(11))")
                    .arg(data),
                QStringLiteral("CREATE INDEX AUTORIZACOES_LOJA_DATA ON AUTORIZACOES (LOJA, DATA)"),
            };
            for (const QString &s : ddl)
                exec(s);
            if (sqlite) {
                // Dates written by the client as month/day/year are kept in ISO form like the others.
                for (const char *quando : {"INSERT", "UPDATE OF DATA"}) {
                    exec(QStringLiteral(
                             "CREATE TRIGGER AUTORIZACOES_DATA_%1 AFTER %2 ON AUTORIZACOES "
                             "WHEN NEW.DATA GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' BEGIN "
                             "UPDATE AUTORIZACOES SET DATA = substr(NEW.DATA, 7, 4) || '-' || "
                             "substr(NEW.DATA, 1, 2) || '-' || substr(NEW.DATA, 4, 2) "
                             "WHERE rowid = NEW.rowid; END")
                             .arg(QLatin1String(quando).startsWith(QLatin1String("INS"))
                                      ? QStringLiteral("INS")
                                      : QStringLiteral("UPD"),
                                  QLatin1String(quando)));
                }
            }
            if (m_config.seedDemo)
                DemoData::semeia(db, m_config.prefixoCartao, QDate::currentDate());
            if (sqlite)
                exec(QStringLiteral("COMMIT"));
            else if (!db.commit())
                throw DatabaseError(mensagemDe(db.lastError()));
        } catch (...) {
            if (sqlite)
                q.exec(QStringLiteral("ROLLBACK"));
            else
                db.rollback();
            throw;
        }
    }
    if (!sqlite) {
        // Authorization numbers come from a sequence, which hands each number out once whatever the number
        // of servers on the database. A database made before it existed gets it here, starting after the
        // highest number issued, so the numbering goes on where it was.
        exec(QStringLiteral("select to_regclass('autorizacoes_numero') is not null"));
        if (!(q.next() && q.value(0).toBool())) {
            exec(QStringLiteral(
                "CREATE SEQUENCE AUTORIZACOES_NUMERO AS integer OWNED BY AUTORIZACOES.AUTORIZACAO"));
            exec(QStringLiteral(
                "select setval('autorizacoes_numero', m) from (select max(AUTORIZACAO) as m from "
                "AUTORIZACOES) t where m is not null"));
        }
        // Requests run as the client role: rows only, no DDL, no temporary tables.
        const QString cliente = identificador(m_config.pgCliente.usuario);
        const QString banco = identificador(m_config.pgBanco);
        exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(banco, cliente));
        exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(banco));
        exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(cliente));
        exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                 .arg(cliente));
        // nextval, and setval to move past numbers a client command wrote itself.
        exec(
            QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE AUTORIZACOES_NUMERO TO %1").arg(cliente));
        exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(travaEsquemaPg));
    }
}
