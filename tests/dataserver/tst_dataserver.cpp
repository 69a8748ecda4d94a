#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Queries.h"
#include "client/registries/UClass_Procedimentos.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/registries/uClass_Profissionais.h"
#include "client/serverlink/UCM.h"
#include "common/ProjectVersion.h"
#include "common/uFuncoes.h"
#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/Database.h"
#include "standins/dataserver/DemoData.h"
#include "standins/dataserver/HttpServer.h"
#include "standins/dataserver/ServerConfig.h"
#include "tests/dataserver/TestClient.h"
#include "tests/support/ScopedServices.h"
#include "tests/support/TestServer.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/BinaryStorageWriter.h"
#include "wireformat/DataSetList.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <array>
#include <atomic>
#include <map>
#include <memory>

// The stand-in server as a process, called the way the client calls it, on SQLite and (RZ_PG=1) PostgreSQL.
class TestDataServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanupTestCase();

    void versaoEchoStringReverseString();
    void oneConnectionForEveryCall();
    void streamedRowsAsTheWholeResult_data();
    void streamedRowsAsTheWholeResult();
    void sqliteValuesOfEveryStorageClass_data();
    void sqliteValuesOfEveryStorageClass();
    void clientHelpers();
    void clientQueries_data();
    void clientQueries();
    void monthDayYearDates();
    void statementErrorDoesNotStopTheServer_data();
    void statementErrorDoesNotStopTheServer();
    void transactionEndsWithItsRequest();
    void methodsNotProvided_data();
    void methodsNotProvided();
    void passwordChangeByCode_data();
    void passwordChangeByCode();
    void saveAndUpdate();
    void clientRegistries();
    void cardCheck_data();
    void cardCheck();
    void authorization_data();
    void authorization();
    void simultaneousClients();
    void twoServersOnOneDatabase();
    void numberingGoesOnInAnExistingDatabase();
    void helpAndCommandLine();
    void callPath_data();
    void callPath();
    void hostileRequests_data();
    void hostileRequests();
    void slowClientsDoNotHoldTheServer();
    void statementStopsWhenTheClientLeaves();
    void connectionsBeyondTheCap();
    void databaseDeadlineOfARequest_data();
    void databaseDeadlineOfARequest();
    void commitWithoutAnswer();
    void bodyForms_data();
    void bodyForms();
    void bodiesBeyondTheBudget();
    void preparedReads();
    void pesquisarReplyBytes_data();
    void pesquisarReplyBytes();
    void cannedReplyForBenchmarks();

private:
    TestClient client();

    // A server with tight limits, for the hostile requests.
    TestServer &limitedServer();
    // A server whose requests have 2 s of database work (PrazoBanco).
    TestServer &serverWithDeadline();

    // Servers keyed by the backend's int value. Each is started on first use and kept until
    // cleanupTestCase, so later cases reuse the same process and data.
    std::map<int, std::unique_ptr<TestServer>> m_servers;
    std::map<int, std::unique_ptr<TestServer>> m_limited;
    std::map<int, std::unique_ptr<TestServer>> m_withDeadline;
};

namespace {
const QString kPrefix = QStringLiteral("636019");
// Demo cards built by DemoData. kBlocked is the card the checks expect to be refused as blocked,
// and kOtherHolder is the one the "holder via 2" row uses.
const QString kHolder =
    DemoData::holderCard(kPrefix, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123"));
const QString kBlocked =
    DemoData::holderCard(kPrefix, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000456"));
const QString kOtherHolder =
    DemoData::holderCard(kPrefix, QStringLiteral("92"), QStringLiteral("2"), QStringLiteral("000789"));

// The 54-character authorization message as the authorization window builds it.
QString message(const QString &procedure, const QString &professional, const QString &dependent,
                const QString &phone)
{
    // right(8) keeps at most the last eight characters of the filled text, so every field is
    // exactly eight wide.
    auto eight = [](const QString &s) { return PreencheEsquerda(s, 8, QLatin1Char('0')).right(8); };
    // Layout: 15 spaces, '|', procedure at 16–23, '|', professional at 25–32, '|', dependent at
    // 34–41, '|', then the phone on 11 places. 15+1+8+1+8+1+8+1+11 = 54, and the authorization
    // test reads the fields back with mid(16, 8) and mid(25, 8).
    return QString(15, QLatin1Char(' ')) + QLatin1Char('|') + eight(procedure) + QLatin1Char('|') +
           eight(professional) + QLatin1Char('|') + eight(dependent) + QLatin1Char('|') +
           PreencheDireita(phone, 11, QLatin1Char(' '));
}

// Runs the call and returns the ServerError's text, or an empty string when the call returns; any
// other exception passes through.
QString errorOf(const std::function<void()> &callText)
{
    try {
        callText();
    } catch (const ServerError &e) {
        return e.message();
    }
    return QString();
}
// Authorizations sent at once: `operators` operators, `repetitions` calls each, operator t on ports[t %
// size]. The phone of call i is phoneStart, t and i; after, when given, checks more after each call (a
// failure text, or empty). Every answer must be "00" with a number no other answer got.
struct Burst
{
    // Texts of the replies that were not a fresh "00" authorization, plus any text that after
    // returned.
    QStringList failures;
    QMap<int, QString> numbers; // authorization number -> phone sent
};

Burst authorizeAtOnce(const QList<quint16> &ports, int operators, int repetitions, QChar phoneStart,
                      const std::function<QString(TestClient &, int t, int i)> &after = {})
{
    Burst burst;
    QMutex lock;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < operators; ++t) {
        // t is copied into each thread; everything else, including burst and lock, is shared by
        // reference.
        threads.emplace_back(QThread::create([&, t] {
            // Each operator has its own client and so its own connection. Operators take the ports
            // in turn: with two ports, t = 0, 2 and 4 use the first.
            TestClient c(ports.at(t % ports.size()));
            for (int i = 0; i < repetitions; ++i) {
                // The phone is phoneStart, then t, then i padded to nine digits: '4' with t = 3
                // and i = 5 gives "43000000005", eleven characters while t has one digit.
                const QString phone =
                    QString(phoneStart) + QStringLiteral("%1%2").arg(t).arg(i, 9, 10, QLatin1Char('0'));
                QString r;
                try {
                    r = c.authorize(QStringLiteral("12"), QStringLiteral("1234"), kHolder,
                                    QStringLiteral("0"), message("00000001", "1", "0", phone));
                } catch (const std::exception &e) {
                    // An exception's text becomes the reply, which then fails the "00" check
                    // below.
                    r = QString::fromUtf8(e.what());
                }
                QString oneMore;
                if (after) {
                    try {
                        oneMore = after(c, t, i);
                    } catch (const std::exception &e) {
                        oneMore = QString::fromUtf8(e.what());
                    }
                }
                const QStringList fields = r.split(QLatin1Char(';'));
                // The lock is taken only after both calls, so the calls run at the same time and
                // only the bookkeeping is serialized.
                QMutexLocker l(&lock);
                // A good reply has three ';' fields starting with "00"; a number already in the
                // map means two authorizations got the same one.
                if (fields.size() != 3 || fields.at(0) != QLatin1String("00"))
                    burst.failures << r;
                else if (burst.numbers.contains(fields.at(1).toInt()))
                    burst.failures << QStringLiteral("number given twice: ") + fields.at(1);
                else
                    burst.numbers.insert(fields.at(1).toInt(), phone);
                if (!oneMore.isEmpty())
                    burst.failures << oneMore;
            }
        }));
        threads.back()->start();
    }
    for (auto &th : threads) {
        // An operator still running after 120 s is recorded as a failure instead of blocking the
        // run.
        if (!th->wait(120000))
            burst.failures << QStringLiteral("an operator's calls did not end");
    }
    return burst;
}
} // namespace

void TestDataServer::initTestCase_data()
{
    // Global data: every test function runs once per row, and reads the backend with QFETCH_GLOBAL
    // as the enum's int value.
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestServer::Backend::Sqlite);
    QTest::newRow("postgres") << int(TestServer::Backend::Postgres);
}

void TestDataServer::init()
{
    QFETCH_GLOBAL(int, backend);
    // PostgreSQL rows are skipped, not failed, when RZ_PG is not set; a QSKIP in init skips that
    // row of the test function.
    if (backend == int(TestServer::Backend::Postgres) && !TestServer::postgresConfigured())
        QSKIP(
            "PostgreSQL cases need RZ_PG=1 and the RZ_PG_* connection variables (.ci/steps/20-postgres.sh)");
    auto &s = m_servers[backend];
    // The main server of a backend starts at the first test that needs it and is reused by all
    // later tests.
    if (!s) {
        s = std::make_unique<TestServer>();
        QString error;
        if (!s->start(TestServer::Backend(backend), error)) {
            // Dropped after a failed start, so the next test's init tries again instead of using a
            // server that never answered.
            s.reset();
            QFAIL(qPrintable(QStringLiteral("server did not start: ") + error));
        }
    }
}

void TestDataServer::cleanupTestCase()
{
    // Releases the servers of all three maps.
    m_servers.clear();
    m_limited.clear();
    m_withDeadline.clear();
}

TestServer &TestDataServer::limitedServer()
{
    QFETCH_GLOBAL(int, backend);
    auto &s = m_limited[backend];
    if (!s) {
        // The PostgreSQL back end resets the shared tables on start: the main server's rows are seeded again.
        s = std::make_unique<TestServer>();
        QString error;
        const QVariantMap limits = {
            {QStringLiteral("Servidor/PrazoPedido"), 3},       {QStringLiteral("Servidor/EsperaLeitura"), 2},
            {QStringLiteral("Servidor/TempoComando"), 2},      {QStringLiteral("Servidor/TamanhoCorpo"), 1},
            {QStringLiteral("Servidor/TamanhoResposta"), 1},   {QStringLiteral("Servidor/MaxCabecalhos"), 50},
            {QStringLiteral("Servidor/TamanhoCabecalhos"), 16}};
        // Two worker threads and the tight limits above. The function returns a reference, so a
        // failed start cannot use QFAIL; qFatal ends the whole run instead.
        if (!s->start(TestServer::Backend(backend), error, {QStringLiteral("--threads"), QStringLiteral("2")},
                      limits))
            qFatal("limited server did not start: %s", qPrintable(error));
    }
    return *s;
}

TestServer &TestDataServer::serverWithDeadline()
{
    QFETCH_GLOBAL(int, backend);
    auto &s = m_withDeadline[backend];
    if (!s) {
        s = std::make_unique<TestServer>();
        QString error;
        // PrazoBanco 2 gives each request of this server 2 s of database work, which the deadline
        // and commit tests rely on.
        if (!s->start(TestServer::Backend(backend), error, {}, {{QStringLiteral("Servidor/PrazoBanco"), 2}}))
            qFatal("server with a deadline did not start: %s", qPrintable(error));
    }
    return *s;
}

TestClient TestDataServer::client()
{
    QFETCH_GLOBAL(int, backend);
    // Each call gives a new client, and so a new connection, to the backend's main server that
    // init started.
    return TestClient(m_servers.at(backend)->port());
}

void TestDataServer::versaoEchoStringReverseString()
{
    TestClient c = client();
    // The server's reply must equal the version string the test binary was built with.
    QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));
    // The text carries characters that a path must escape ('/', '?', space, '%', '#') and
    // non-ASCII letters, and must come back unchanged.
    const QString text = QStringLiteral("a/b?c d%e.f#g:é|{}");
    QCOMPARE(c.proxy().EchoString(text), text);
    QCOMPARE(c.proxy().ReverseString(QStringLiteral("abc/é")), QStringLiteral("é/cba"));
}

// The server keeps the client's connection open: a login's worth of calls and more travel on one.
void TestDataServer::oneConnectionForEveryCall()
{
    TestClient c = client();
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));
        QCOMPARE(c.search(QStringLiteral("select CODIGO from LOJAS where CODIGO = '12'")).rowCount(), 1);
        QVERIFY(c.runCommand(QStringLiteral("update LOJAS set CIDADE = CIDADE where CODIGO = '12'"))
                    .contains(QLatin1String("OK")));
    }
    // Thirty calls over three methods with one connection opened: the server kept it open between
    // them.
    QCOMPARE(c.connection().connectionsOpened(), 1);
}

void TestDataServer::streamedRowsAsTheWholeResult_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    // Row counts are those of the data the server seeds; the left join gives 5 rows from the 3
    // stores.
    QTest::newRow("every column, dates")
        << QStringLiteral("select * from AUTORIZACOES order by AUTORIZACAO") << 36;
    QTest::newRow("operators") << QStringLiteral("select * from USUARIOS order by CODIGO") << 4;
    QTest::newRow("nulls of an outer join")
        << QStringLiteral("select L.CODIGO, L.FANTASIA, M.CD_MEDICO, M.NM_MEDICO from LOJAS L left outer "
                          "join CS_MEDICOS M on "
                          "M.LOJA = L.CODIGO order by L.CODIGO, M.CD_MEDICO")
        << 5;
    QTest::newRow("no rows") << QStringLiteral("select * from LOJAS where CODIGO = 'XX'") << 0;
}

// The server writes a query's rows into the data set as the query yields them: the very bytes of the whole
// result written at once, the path kept for columns only their values can type.
void TestDataServer::streamedRowsAsTheWholeResult()
{
    QFETCH_GLOBAL(int, backend);
    QFETCH(QString, sql);
    QFETCH(int, rows);
    // The test opens its own Database on the running server's data: the same SQLite file, or
    // PostgreSQL as the client role through the variables the server uses.
    ServerConfig config;
    if (backend == int(TestServer::Backend::Sqlite)) {
        config.sqlitePath = m_servers.at(backend)->databaseFile();
    } else {
        config.backend = ServerConfig::Backend::Postgres;
        config.pgHost = qEnvironmentVariable("RZ_PG_HOST", QStringLiteral("127.0.0.1"));
        config.pgPort = qEnvironmentVariable("RZ_PG_PORT", QStringLiteral("5432")).toInt();
        config.pgDatabase = qEnvironmentVariable("RZ_PG_DB", QStringLiteral("rodarezuror"));
        config.pgClient = {qEnvironmentVariable("RZ_PG_CLIENT", QStringLiteral("rz_cliente")),
                           qEnvironmentVariable("RZ_PG_CLIENT_PASSWORD")};
    }
    Database database(config);
    const QByteArray stream = database.queryBinaryStorage(sql, QStringLiteral("Consulta"));
    // The streamed bytes must equal the bytes written from the fully read result, and must read
    // back to the expected row count.
    QCOMPARE(stream, DataSetListWriter::binaryStorage(database.query(sql), QStringLiteral("Consulta")));
    QCOMPARE(readBinaryStorage(stream).rowCount(), rows);
}

void TestDataServer::sqliteValuesOfEveryStorageClass_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("texts: accents, empty, blob, numbers in text columns")
        << QStringLiteral("select * from LOJAS where CODIGO like 'X%' order by CODIGO") << 2;
    QTest::newRow("integer column: text, real, 64-bit, padded number")
        << QStringLiteral("select * from CS_MEDICOS where LOJA = 'X1' order by NM_MEDICO") << 4;
    QTest::newRow("date column: padded, not a date, an integer, an impossible day, accented")
        << QStringLiteral("select AUTORIZACAO, DATA from AUTORIZACOES where LOJA = 'X1' order by AUTORIZACAO")
        << 7;
}

// SQLite stores any value in any column. Pesquisar reads rows from the statement itself, past the Qt driver;
// whatever a column holds, the stream is the one the driver's values give.
void TestDataServer::sqliteValuesOfEveryStorageClass()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("SQLite's storage classes");
    QFETCH(QString, sql);
    QFETCH(int, rows);
    // A fresh database, so the odd values below never reach the tables of the shared server.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ServerConfig config;
    config.sqlitePath = dir.filePath(QStringLiteral("valores.sqlite"));
    Database database(config);
    // Called before the inserts, which need the server's tables.
    database.setUp();
    // Each SQLite storage class lands in columns of other declared types: integers and reals in
    // text columns, a blob, NULL, padded numbers, and dates that are not dates.
    for (const QString &command :
         {QStringLiteral(
              "insert into LOJAS (CODIGO, FANTASIA, NOME, STATUS, CIDADE) values ('X1', 'SÃO JOSÉ', "
              "'', NULL, 12), ('X2', X'41420043', 1.5, 'Ω', '  ')"),
          QStringLiteral(
              "insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) values ('X1', 'abc', 'Ñ', "
              "X''), ('X1', 2.5, ' a ', ''), ('X1', 99999999999, NULL, 'ok'), ('X1', ' 7', 'x', 'y')"),
          QStringLiteral(
              "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA) values (900001, 'X1', ' 2024-01-02'), "
              "(900007, 'X1', '2024-01-03 '), (900002, 'X1', 'xx'), (900003, 'X1', 20240102), (900004, 'X1', "
              "'2024-02-30'), (900005, 'X1', '2024-01-05'), (900006, 'X1', '2024-01-0é')")})
        database.command(command);
    const QByteArray stream = database.queryBinaryStorage(sql, QStringLiteral("Consulta"));
    QCOMPARE(stream, DataSetListWriter::binaryStorage(database.query(sql), QStringLiteral("Consulta")));
    QCOMPARE(readBinaryStorage(stream).rowCount(), rows);

    // A step that fails after the first row: the driver's words.
    const QString failing =
        QStringLiteral("select CODIGO from LOJAS where CODIGO = 'X1' or (CODIGO = 'X2' and "
                       "abs(length(CODIGO) - 2 - 9223372036854775807 - 1) > 0) order by "
                       "CODIGO");
    // Returns the DatabaseError text, or an empty string when run succeeds, so the two read paths
    // can be compared.
    auto messageOf = [&](auto run) {
        try {
            run();
        } catch (const DatabaseError &e) {
            return e.message();
        }
        return QString();
    };
    // For 'X2', length(CODIGO) is 2, so abs gets 0 − 9223372036854775807 − 1, the smallest 64-bit
    // integer, whose absolute value does not fit. 'X1' sorts first, so the step fails after one
    // row.
    const QString message =
        messageOf([&] { database.queryBinaryStorage(failing, QStringLiteral("Consulta")); });
    QCOMPARE(message, QStringLiteral("integer overflow"));
    // The row-by-row path and the driver's path must fail with the same words.
    QCOMPARE(messageOf([&] { database.query(failing); }), message);
}

// The client's own query and command helpers, as every window calls them.
void TestDataServer::clientHelpers()
{
    QFETCH_GLOBAL(int, backend);
    TClientModule1 module;
    // The client's module is given the main server's address before the client helpers run.
    module.setServer(QStringLiteral("127.0.0.1"), m_servers.at(backend)->port());
    // Messages recorded as "kind:text", none shown.
    struct TestServices : Services
    {
        QStringList messages;
        bool showMessage(const QString &text, int type) override
        {
            messages << QString::number(type) + QLatin1Char(':') + text;
            // Returning false is the answer the helpers get for every message.
            return false;
        }
    } services;
    // The recording services are installed for this test's scope only.
    const ScopedServices installed(services);
    const QStringList &messages = services.messages;

    // Cleared first, so the check shows that CarregaDataServidor set the date from the server.
    loginState().DataServidor = QDate();
    CarregaDataServidor();
    QCOMPARE(loginState().DataServidor, QDate::currentDate());

    DataSet t;
    // The '%' wildcards go through the client helper as written; the count of 2 shows they still
    // act as wildcards.
    ExecutaConsulta(QStringLiteral("select * from CS_MEDICOS where LOJA = '12' and NM_MEDICO like '%SIL%'"),
                    t);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(t.rowCount(), 2);
    QVERIFY(!t.eof());

    // A failing query gives exactly one message and leaves t empty.
    ExecutaConsulta(QStringLiteral("select * from NAO_EXISTE"), t);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.at(0).startsWith(QStringLiteral("16:Problema de conexão.\r")),
             qPrintable(messages.at(0)));
    // The prefix "16:Problema de conexão.\r" is 24 characters long, so a longer message also
    // carries the server's error text.
    QVERIFY(messages.at(0).size() > 24);
    QVERIFY(t.isEmpty());

    QVERIFY(sendCommand(QStringLiteral("update LOJAS set CIDADE = CIDADE where CODIGO = '12'"))
                .contains(QLatin1String("OK")));
}

void TestDataServer::clientQueries_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows"); // -1: zero or one, both acceptable
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value"); // first row's value of column; invalid: not checked

    // Expected column types are FieldType values compared as ints.
    const int text = int(FieldType::String), isInteger = int(FieldType::Integer), data = int(FieldType::Date);
    QTest::newRow("server date") << QStringLiteral("select current_date as DTHOJE ") << 1
                                 << QStringLiteral("DTHOJE") << data << QVariant(QDate::currentDate());
    QTest::newRow("operator by integer")
        << QStringLiteral("select * from USUARIOS where CODIGO = 7") << 1 << QStringLiteral("NOME") << text
        << QVariant(QStringLiteral("ANA PAULA SOUZA"));
    QTest::newRow("operator code column") << QStringLiteral("select * from USUARIOS where CODIGO = 7") << 1
                                          << QStringLiteral("CODIGO") << isInteger << QVariant(7);
    QTest::newRow("company name") << QStringLiteral("select FANTASIA from LOJAS where CODIGO = '12'") << 1
                                  << QStringLiteral("FANTASIA") << text
                                  << QVariant(QStringLiteral("CLINICA SAO LUCAS"));
    // A code with a trailing blank may match the row or not, so only zero or one row is required.
    QTest::newRow("company code with blank")
        << QStringLiteral("select FANTASIA from LOJAS where CODIGO = '12 '") << -1
        << QStringLiteral("FANTASIA") << text << QVariant();
    QTest::newRow("chosen company") << QStringLiteral(
                                           "select NOME, FANTASIA, STATUS, CIDADE from LOJAS where CODIGO "
                                           "= '12'")
                                    << 1 << QStringLiteral("NOME") << text
                                    << QVariant(QStringLiteral("Clínica São Lucas Ltda"));
    QTest::newRow("supplier") << QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = '12'") << 1
                              << QStringLiteral("STATUS") << text << QVariant(QStringLiteral("1"));
    QTest::newRow("inactive supplier")
        << QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = '20'") << 1
        << QStringLiteral("STATUS") << text << QVariant(QStringLiteral("0"));
    QTest::newRow("professionals") << QStringLiteral(
                                          "select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = "
                                          "'12'")
                                   << 3 << QStringLiteral("CD_MEDICO") << isInteger << QVariant();
    QTest::newRow("procedures") << QStringLiteral(
                                       "select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS "
                                       "where LOJA = '12'")
                                << 3 << QStringLiteral("CD_PROCEDIMENTO") << text << QVariant();
    // Card columns are cut from kHolder by position: franchise mid(6, 2), code mid(9, 6), via
    // mid(8, 1), check digit mid(15, 1).
    QTest::newRow("holder card") << QStringLiteral(
                                        "select NOME, STATUS, CPF as CIC, CEL_PESSOAL from MC_CARTOES "
                                        "where C_FRANQUIA = '%1' and C_CODIGO = '%2' and C_VIA = '%3' "
                                        "and C_DV = '%4'")
                                        .arg(kHolder.mid(6, 2), kHolder.mid(9, 6), kHolder.mid(8, 1),
                                             kHolder.mid(15, 1))
                                 << 1 << QStringLiteral("CEL_PESSOAL") << text
                                 << QVariant(QStringLiteral("41998765432"));
    QTest::newRow("holder card alias")
        << QStringLiteral("select NOME, STATUS, CPF as CIC, CEL_PESSOAL from "
                          "MC_CARTOES where C_FRANQUIA = '91' and C_CODIGO = '000123'")
        << 1 << QStringLiteral("CIC") << text << QVariant(QStringLiteral("52998224725"));
    // C_CODIGO is compared as text: '123' does not match '000123', so no row comes back.
    QTest::newRow("card code keeps zeros")
        << QStringLiteral("select NOME from MC_CARTOES where C_FRANQUIA = '91' and "
                          "C_CODIGO = '123'")
        << 0 << QStringLiteral("NOME") << text << QVariant();
    QTest::newRow("dependent") << QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = 1 and "
                                                 "C_FRANQUIA = '91' and C_CODIGO = '000123'")
                               << 1 << QStringLiteral("NOME") << text
                               << QVariant(QStringLiteral("JOAO DA SILVA"));
    // '@' arrives where the client would write '%'; two professionals match, and the first by
    // CD_MEDICO is ANTONIO SILVA.
    QTest::newRow("like with @") << QStringLiteral(
                                        "select * from CS_MEDICOS where LOJA = '12' and NM_MEDICO like "
                                        "'@SIL@' order by CD_MEDICO")
                                 << 2 << QStringLiteral("NM_MEDICO") << text
                                 << QVariant(QStringLiteral("ANTONIO SILVA"));
    QTest::newRow("highest professional")
        << QStringLiteral("select max(CD_MEDICO) as UCODIGO from CS_MEDICOS where "
                          "LOJA = '12'")
        << 1 << QStringLiteral("UCODIGO") << isInteger << QVariant(3);
    // CD_PROCEDIMENTO comes back as a String column, so the max is a text value with its leading
    // zeros.
    QTest::newRow("highest procedure")
        << QStringLiteral("select max(CD_PROCEDIMENTO) as UCODIGO from "
                          "CS_PROCEDIMENTOS where LOJA = '12'")
        << 1 << QStringLiteral("UCODIGO") << text << QVariant(QStringLiteral("10101012"));
    QTest::newRow("no rows") << QStringLiteral("select * from LOJAS where CODIGO = 'XX'") << 0
                             << QStringLiteral("CODIGO") << text << QVariant();
    // The doubled quote stands for one quote inside the literal; the statement must run and find
    // no row.
    QTest::newRow("quote doubled") << QStringLiteral("select NOME from LOJAS where NOME = 'O''HARA'") << 0
                                   << QStringLiteral("NOME") << text << QVariant();
    // The upper bound is yesterday, in the client's own SQL date form. Authorizations written
    // today by other tests stay out, so the count of 7 holds on every run.
    QTest::newRow("report period")
        << QStringLiteral(
               "select A.DATA, A.HORA, A.AUTORIZACAO, A.C_FRANQUIA, A.CARTAO, A.C_CODIGO, A.CD_PROCEDIMENTO, "
               "A.CD_DEPENDENTE, M.NM_MEDICO from AUTORIZACOES A left outer join CS_MEDICOS M on M.LOJA = "
               "A.LOJA and "
               "M.CD_MEDICO = A.CD_MEDICO where A.LOJA = '15' and A.DATA >= '01/01/1990' and A.DATA <= %1 "
               "and "
               "A.STATUS <> '0' and A.STATUS <> 'C' order by A.DATA, A.HORA")
               .arg(Aspas(DataSQL(QDate::currentDate().addDays(-1))))
        << 7 << QStringLiteral("DATA") << data << QVariant();
}

void TestDataServer::clientQueries()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QFETCH(QString, column);
    QFETCH(int, type);
    QFETCH(QVariant, value);

    // A server error fails the row with the server's own text, instead of letting an exception
    // escape.
    MemTable t;
    try {
        t = client().search(sql);
    } catch (const ServerError &e) {
        QFAIL(qPrintable(e.message()));
    }
    if (rows >= 0)
        QCOMPARE(t.rowCount(), rows);
    else
        QVERIFY(t.rowCount() <= 1);
    const int i = t.columnIndex(column);
    QVERIFY2(i >= 0, qPrintable(column));
    QCOMPARE(int(t.columns().at(i).type), type);
    // An invalid value skips the cell check; a valid one also needs at least one row.
    if (value.isValid()) {
        QVERIFY(t.rowCount() > 0);
        QCOMPARE(t.cell(0, i), value);
    }
}

// Dates written month/day/year by the client compare and sort as dates, and an insert stores that date.
void TestDataServer::monthDayYearDates()
{
    TestClient c = client();
    // Rows of store '77' from an earlier run are removed first, because the numbers 900000 to
    // 900005 are used again.
    c.runCommand(QStringLiteral("delete from AUTORIZACOES where LOJA = '77'"));
    const QStringList dates = {QStringLiteral("12/31/2023"), QStringLiteral("01/01/2024"),
                               QStringLiteral("02/29/2024"), QStringLiteral("03/31/2024"),
                               QStringLiteral("04/01/2024"), QStringLiteral("11/05/2024")};
    int number = 900000;
    for (const QString &d : dates) {
        const QString r =
            c.runCommand(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, "
                                        "STATUS) values (%1, '77', '%2', '10:00', '1')")
                             .arg(number++)
                             .arg(d));
        QVERIFY2(r.contains(QLatin1String("OK")), qPrintable(r));
    }
    // Compared as text, this range would also give 3 rows, so the descending order below is what
    // tells dates from text.
    const MemTable t = c.search(QStringLiteral("select DATA from AUTORIZACOES where LOJA = '77' and DATA >= "
                                               "'01/01/2024' and DATA <= '03/31/2024' order by DATA"));
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.columns().at(0).type, FieldType::Date);
    QCOMPARE(t.cell(0, 0).toDate(), QDate(2024, 1, 1));
    QCOMPARE(t.cell(1, 0).toDate(), QDate(2024, 2, 29));
    QCOMPARE(t.cell(2, 0).toDate(), QDate(2024, 3, 31));

    const MemTable same = c.search(
        QStringLiteral("select AUTORIZACAO from AUTORIZACOES where LOJA = '77' and DATA = '11/05/2024'"));
    QCOMPARE(same.rowCount(), 1);
    // Sorted as dates, 11/05/2024 comes first and 12/31/2023 last; sorted as text, "12/31/2023"
    // would come first.
    const MemTable all =
        c.search(QStringLiteral("select DATA from AUTORIZACOES where LOJA = '77' order by DATA desc"));
    QCOMPARE(all.rowCount(), 6);
    QCOMPARE(all.cell(0, 0).toDate(), QDate(2024, 11, 5));
    QCOMPARE(all.cell(5, 0).toDate(), QDate(2023, 12, 31));
    c.runCommand(QStringLiteral("delete from AUTORIZACOES where LOJA = '77'"));
}

void TestDataServer::statementErrorDoesNotStopTheServer_data()
{
    QTest::addColumn<bool>("query"); // Pesquisar, else Commandos_SQLs
    QTest::addColumn<QString>("sql");
    QTest::newRow("syntax") << true << QStringLiteral("selec * from LOJAS");
    QTest::newRow("missing table") << true << QStringLiteral("select * from NAO_EXISTE");
    QTest::newRow("missing column") << false << QStringLiteral("update LOJAS set NADA = 1");
    QTest::newRow("duplicate key") << false
                                   << QStringLiteral(
                                          "insert into LOJAS (CODIGO, FANTASIA) values ('12', 'X')");
    QTest::newRow("drop table") << false << QStringLiteral("drop table LOJAS");
    QTest::newRow("create table") << false << QStringLiteral("create table INVASOR (A integer)");
    QTest::newRow("alter table") << false << QStringLiteral("alter table LOJAS add column INVASOR integer");
    QTest::newRow("ddl through a query") << true << QStringLiteral("create table INVASOR (A integer)");
    QTest::newRow("create index") << false << QStringLiteral("create index INVASOR on LOJAS (NOME)");
    // The attach must neither succeed nor create the file checked at the end.
    QTest::newRow("attach") << false << QStringLiteral("attach database '/tmp/rz-invasor.sqlite' as INVASOR");
    QTest::newRow("empty command") << false << QString();
}

void TestDataServer::statementErrorDoesNotStopTheServer()
{
    QFETCH(bool, query);
    QFETCH(QString, sql);
    TestClient c = client();
    // query chooses Pesquisar (search) or Commandos_SQLs (runCommand) for the same statement.
    const QString error = errorOf([&] {
        if (query)
            c.search(sql);
        else
            c.runCommand(sql);
    });
    QVERIFY2(!error.isEmpty(), "the statement should have failed");
    // The schema is untouched and the next statement is served.
    const MemTable t = c.search(QStringLiteral("select CODIGO from LOJAS order by CODIGO"));
    // Still three stores: nothing was dropped, inserted or changed in shape.
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.columnCount(), 1);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/rz-invasor.sqlite")));
}

// A command may open a transaction; the next request on that worker's connection must not run inside it.
void TestDataServer::transactionEndsWithItsRequest()
{
    QFETCH_GLOBAL(int, backend);
    TestClient c = client();
    if (backend == int(TestServer::Backend::Sqlite)) {
        // SQLite refuses a "begin" command outright, so no transaction can be left over to test.
        QVERIFY(!errorOf([&] { c.runCommand(QStringLiteral("begin")); }).isEmpty());
        return;
    }
    // More requests than worker threads, each on its own connection, so every worker's connection has seen
    // one.
    c.connection().KeepAlive = false;
    // Forty "begin" commands, each on a new connection because KeepAlive is off, so they reach
    // many of the server's workers.
    for (int i = 0; i < 40; ++i)
        c.runCommand(QStringLiteral("begin"));
    QTest::qWait(20);
    for (int i = 0; i < 40; ++i) {
        // A leftover transaction would turn the query's read-only BEGIN into a warning.
        const MemTable t =
            c.search(QStringLiteral("select current_setting('transaction_read_only') = 'on' as LIMPO"));
        QVERIFY(t.cell(0, 0).toBool());
    }
}

void TestDataServer::methodsNotProvided_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("name");
    QTest::newRow("Excluir") << QStringLiteral("POST") << QStringLiteral("Excluir")
                             << QStringLiteral("Excluir");
    QTest::newRow("XML") << QStringLiteral("GET") << QStringLiteral("XML") << QStringLiteral("XML");
    QTest::newRow("Pesquisar_Cache") << QStringLiteral("GET") << QStringLiteral("Pesquisar_Cache")
                                     << QStringLiteral("Pesquisar_Cache");
    QTest::newRow("DownloadFile") << QStringLiteral("GET") << QStringLiteral("DownloadFile")
                                  << QStringLiteral("DownloadFile");
    // A name the server does not know must be refused in the same way as the listed ones.
    QTest::newRow("not in the table")
        << QStringLiteral("GET") << QStringLiteral("Inventado") << QStringLiteral("Inventado");
}

void TestDataServer::methodsNotProvided()
{
    QFETCH(QString, verb);
    QFETCH(QString, method);
    QFETCH(QString, name);
    TestClient c = client();
    // POST sends an empty JSON object and GET sends one parameter; either way the error must name
    // TSM.<method>.
    const QString error = errorOf([&] {
        if (verb == QLatin1String("POST"))
            c.post(method, "{}");
        else
            c.get(method, {QStringLiteral("x")});
    });
    QVERIFY2(error.contains(QStringLiteral("TSM.") + name), qPrintable(error));
}

void TestDataServer::passwordChangeByCode_data()
{
    QTest::addColumn<QString>("codeInCommand");
    QTest::addColumn<int>("operatorCode");
    QTest::newRow("three digits") << QStringLiteral("007") << 7;
    QTest::newRow("four digits") << QStringLiteral("1234") << 1234;
}

// The password change's command, exactly as the client builds it.
void TestDataServer::passwordChangeByCode()
{
    QFETCH(QString, codeInCommand);
    QFETCH(int, operatorCode);
    TestClient c = client();
    // The read uses the integer code, while the update below sends the code as quoted text, such
    // as "007" for operator 7.
    const QString query =
        QStringLiteral("select SENHA, USENHA from USUARIOS where CODIGO = %1").arg(operatorCode);
    const MemTable before = c.search(query);
    QCOMPARE(before.rowCount(), 1);
    const QVariant passwordBefore = before.cell(0, 0), usenhaBefore = before.cell(0, 1);
    const QString fresh = CodificaSenha(QStringLiteral("NOVA12"), 6);

    // In the same update USENHA takes the old SENHA, so afterwards USENHA equals the password read
    // before.
    const QString reply =
        c.runCommand(QStringLiteral("update USUARIOS set USENHA = SENHA, SENHA = %1 where CODIGO = %2")
                         .arg(Aspas(fresh), Aspas(codeInCommand)));
    QVERIFY2(reply.contains(QLatin1String("OK")), qPrintable(reply));
    const MemTable after = c.search(query);
    QCOMPARE(after.cell(0, 0).toString(), fresh);
    QCOMPARE(after.cell(0, 1), passwordBefore);

    // Restores both columns, writing null when USENHA was null, so later tests and runs see the
    // seeded values.
    c.runCommand(QStringLiteral("update USUARIOS set SENHA = %1, USENHA = %2 where CODIGO = %3")
                     .arg(Aspas(passwordBefore.toString()),
                          usenhaBefore.isNull() ? QStringLiteral("null") : Aspas(usenhaBefore.toString()))
                     .arg(operatorCode));
    QCOMPARE(c.search(query).cell(0, 0), passwordBefore);
}

void TestDataServer::saveAndUpdate()
{
    TestClient c = client();
    // Store '77' is cleared first, so the Salvar of key 1 is a new insert on every run.
    c.runCommand(QStringLiteral("delete from CS_MEDICOS where LOJA = '77'"));
    c.runCommand(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '77'"));
    // Builds the marshalled TCad_Profiss by hand; only the code and the name vary.
    auto professionalJson = [](int code, const char *name) {
        return QByteArray(
                   R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"77","FCd_Medico":)") +
               QByteArray::number(code) + R"(,"FNm_Medico":")" + name + R"(","FCRM":"CRM 1"}})";
    };
    QVERIFY(!c.save(professionalJson(1, "ANA")).isEmpty());
    const QString duplicate = errorOf([&] { c.save(professionalJson(1, "ANA")); });
    QVERIFY2(!duplicate.isEmpty(), "a second insert of the same key must fail");
    // An update with a quote in the name; the search below shows it stored as given.
    QVERIFY(!c.update(professionalJson(1, "ANA MARIA O'HARA")).isEmpty());
    // The professionals' import sends new rows through Atualizar.
    QVERIFY(!c.update(professionalJson(2, "BIA")).isEmpty());
    const MemTable m =
        c.search(QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '77' "
                                "order by CD_MEDICO"));
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.cell(0, 1).toString(), QStringLiteral("ANA MARIA O'HARA"));
    QCOMPARE(m.cell(1, 0).toInt(), 2);

    const QByteArray procedure =
        R"({"type":"UClass_Procedimentos.TCad_Proced","id":1,"fields":{"FLoja":"77","FCd_Procedimento":"00000012","FNm_Procedimento":"RAIO X"}})";
    QVERIFY(!c.save(procedure).isEmpty());
    const MemTable p =
        c.search(QStringLiteral("select CD_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = '77'"));
    QCOMPARE(p.rowCount(), 1);
    QCOMPARE(p.cell(0, 0).toString(), QStringLiteral("00000012"));

    // A record of an unknown type and a body that is not JSON must both come back as errors.
    QVERIFY(!errorOf([&] { c.save(R"({"type":"X.TOutra","id":1,"fields":{}})"); }).isEmpty());
    QVERIFY(!errorOf([&] { c.post(QStringLiteral("Salvar"), "not json"); }).isEmpty());
    c.runCommand(QStringLiteral("delete from CS_MEDICOS where LOJA = '77'"));
    // The final delete is checked through the command's OK text.
    QCOMPARE(c.runCommand(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '77'"))
                 .contains(QLatin1String("OK")),
             true);
}

// The records as the registry windows send them land in their tables; a Salvar of a key that exists is an
// error and leaves the row as it was.
void TestDataServer::clientRegistries()
{
    TestClient c = client();
    // Store '78' is cleared first, so the first Salvar of each record is a new insert.
    c.runCommand(QStringLiteral("delete from CS_MEDICOS where LOJA = '78'"));
    c.runCommand(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '78'"));
    TCad_Profiss professional;
    professional.setLoja(QStringLiteral("78"));
    professional.setCd_Medico(41);
    // A quote, a backslash and double quotes in the name test the escaping on the marshaller's
    // side and on the server's side.
    professional.setNm_Medico(QStringLiteral("JOSÉ D'ÁVILA \\ \"ZÉ\""));
    professional.setCRM(QStringLiteral("0012"));
    TCad_Proced procedure;
    procedure.setLoja(QStringLiteral("78"));
    procedure.setCd_Procedimento(QStringLiteral("00000041"));
    // A name of 99 characters must be stored whole.
    procedure.setNm_Procedimento(QString(99, QLatin1Char('X')));
    // The JSON comes from the client's own marshaller, as the registry windows send it.
    const QByteArray jsonProfessional = TConvertObjeto::ObjetoParaJSON(professional).value();
    const QByteArray jsonProcedure = TConvertObjeto::ObjetoParaJSON(procedure).value();
    QVERIFY(!c.save(jsonProfessional).isEmpty());
    QVERIFY(!c.save(jsonProcedure).isEmpty());

    const QString otherName = QStringLiteral("OUTRO OPERADOR");
    professional.setNm_Medico(otherName);
    // Same key, another name: the error must say "já cadastrado", and the row must keep the first
    // name, as the checks below show.
    const QString duplicate = errorOf([&] { c.save(TConvertObjeto::ObjetoParaJSON(professional).value()); });
    QVERIFY2(duplicate.contains(QStringLiteral("já cadastrado")), qPrintable(duplicate));
    procedure.setNm_Procedimento(otherName);
    QVERIFY(!errorOf([&] { c.save(TConvertObjeto::ObjetoParaJSON(procedure).value()); }).isEmpty());

    const MemTable m =
        c.search(QStringLiteral("select LOJA, CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '78'"));
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.cell(0, 1).toInt(), 41);
    QCOMPARE(m.cell(0, 2).toString(), QStringLiteral("JOSÉ D'ÁVILA \\ \"ZÉ\""));
    QCOMPARE(m.cell(0, 3).toString(), QStringLiteral("0012"));
    const MemTable p = c.search(
        QStringLiteral("select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = '78'"));
    QCOMPARE(p.rowCount(), 1);
    QCOMPARE(p.cell(0, 0).toString(), QStringLiteral("00000041"));
    QCOMPARE(p.cell(0, 1).toString(), QString(99, QLatin1Char('X')));

    // Atualizar changes the row in place.
    QVERIFY(!c.update(TConvertObjeto::ObjetoParaJSON(professional).value()).isEmpty());
    QCOMPARE(
        c.search(QStringLiteral("select NM_MEDICO from CS_MEDICOS where LOJA = '78'")).cell(0, 0).toString(),
        otherName);
    c.runCommand(QStringLiteral("delete from CS_MEDICOS where LOJA = '78'"));
    c.runCommand(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '78'"));
}

void TestDataServer::cardCheck_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("reply");
    QTest::newRow("active holder") << "12"
                                   << "7" << kHolder << "00";
    QTest::newRow("holder via 2") << "12"
                                  << "7" << kOtherHolder << "00";
    QTest::newRow("blocked holder") << "12"
                                    << "7" << kBlocked << "CARTAO BLOQUEADO";
    // Dependent cards have 14 characters, read as franchise left(2) and code mid(2, 6), as the
    // authorization test checks.
    QTest::newRow("dependent") << "12"
                               << "7"
                               << "91000123000002"
                               << "00";
    QTest::newRow("dependent of blocked holder") << "12"
                                                 << "7"
                                                 << "91000456000001"
                                                 << "CARTAO BLOQUEADO";
    QTest::newRow("unknown dependent") << "12"
                                       << "7"
                                       << "91000123000009"
                                       << "CARTAO INEXISTENTE";
    QString wrongDigit = kHolder;
    // The check digit at index 15 is raised by one, with 9 wrapping to 0, so the card no longer
    // checks.
    wrongDigit[15] = QChar(u'0' + (kHolder.at(15).digitValue() + 1) % 10);
    QTest::newRow("wrong check digit") << "12"
                                       << "7" << wrongDigit << "CARTAO INEXISTENTE";
    // Only the first character changes, so the rest of the card stays valid.
    QTest::newRow("other prefix") << "12"
                                  << "7" << QStringLiteral("5") + kHolder.mid(1) << "CARTAO INVALIDO";
    QTest::newRow("letters") << "12"
                             << "7"
                             << "91OOO123000001"
                             << "CARTAO INVALIDO";
    QTest::newRow("inactive supplier") << "20"
                                       << "7" << kHolder << "ESTABELECIMENTO INATIVO";
    QTest::newRow("unknown supplier") << "99"
                                      << "7" << kHolder << "ESTABELECIMENTO INEXISTENTE";
    QTest::newRow("blocked operator") << "12"
                                      << "9" << kHolder << "OPERADOR NAO AUTORIZADO";
    // The quote must be taken as part of the code, so the supplier is simply unknown.
    QTest::newRow("quote in supplier") << "12' or '1'='1"
                                       << "7" << kHolder << "ESTABELECIMENTO INEXISTENTE";
}

void TestDataServer::cardCheck()
{
    QFETCH(QString, supplier);
    QFETCH(QString, operatorCode);
    QFETCH(QString, card);
    QFETCH(QString, reply);
    // Value "-88" with an empty message; each row expects the check's reply on its own.
    QCOMPARE(client().authorize(supplier, operatorCode, card, QStringLiteral("-88"), QString()), reply);
}

void TestDataServer::authorization_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("reply"); // "00" stands for "00;NUMBER;AUTORIZADO"
    // The CD_DEPENDENTE the written row must hold: 0 for the holder.
    QTest::addColumn<int>("dependent");
    QTest::newRow("holder") << "12" << kHolder << message("00000001", "2", "0", "41998765432") << "00" << 0;
    // A phone of 10 digits is accepted, while the 9-digit phone of "short phone" is refused.
    QTest::newRow("holder, 10-digit phone")
        << "12" << kHolder << message("10101012", "3", "0", "4199876543") << "00" << 0;
    QTest::newRow("dependent") << "12"
                               << "91000123000001" << message("00000002", "1", "1", "") << "00" << 1;
    // Professional "0" is accepted for store 15, which has no professionals, and refused for store
    // 12, which has some.
    QTest::newRow("no professional where there is none")
        << "15" << kHolder << message("40301630", "0", "0", "41998765432") << "00" << 0;
    QTest::newRow("no professional where there are some")
        << "12" << kHolder << message("00000001", "0", "0", "41998765432") << "PROFISSIONAL NAO CADASTRADO"
        << 0;
    QTest::newRow("professional of another supplier")
        << "12" << kHolder << message("00000001", "9", "0", "41998765432") << "PROFISSIONAL NAO CADASTRADO"
        << 0;
    QTest::newRow("procedure of another supplier")
        << "12" << kHolder << message("40301630", "1", "0", "41998765432") << "PROCEDIMENTO NAO CADASTRADO"
        << 0;
    QTest::newRow("dependent code differs")
        << "12"
        << "91000123000001" << message("00000001", "1", "2", "") << "DEPENDENTE NAO CONFERE" << 0;
    QTest::newRow("short phone") << "12" << kHolder << message("00000001", "1", "0", "419987654")
                                 << "CELULAR INVALIDO" << 0;
    // One character short of the 54 that the layout gives.
    QTest::newRow("53 characters") << "12" << kHolder << message("00000001", "1", "0", "41998765432").left(53)
                                   << "MENSAGEM INVALIDA" << 0;
    // Index 24 is the '|' after the procedure; a '0' there keeps the length but breaks the layout.
    QTest::newRow("moved separator")
        << "12" << kHolder << QString(message("00000001", "1", "0", "41998765432")).replace(24, 1, u'0')
        << "MENSAGEM INVALIDA" << 0;
    QTest::newRow("blocked card") << "12" << kBlocked << message("00000001", "1", "0", "4133334444")
                                  << "CARTAO BLOQUEADO" << 0;
}

void TestDataServer::authorization()
{
    QFETCH(QString, supplier);
    QFETCH(QString, card);
    QFETCH(QString, msg);
    QFETCH(QString, reply);
    QFETCH(int, dependent);
    TestClient c = client();
    const QString r = c.authorize(supplier, QStringLiteral("7"), card, QStringLiteral("0"), msg);
    // Refusals are compared whole; a success is checked field by field and then through its row.
    if (reply != QLatin1String("00")) {
        QCOMPARE(r, reply);
        return;
    }
    const QStringList fields = r.split(QLatin1Char(';'));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), QStringLiteral("00"));
    QCOMPARE(fields.at(2), QStringLiteral("AUTORIZADO"));
    bool ok = false;
    const int number = fields.at(1).toInt(&ok);
    QVERIFY(ok && number > 0);

    const MemTable t =
        c.search(QStringLiteral("select LOJA, DATA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, "
                                "CD_DEPENDENTE, CD_MEDICO, STATUS from AUTORIZACOES where "
                                "AUTORIZACAO = %1")
                     .arg(number));
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.cell(0, 0).toString(), supplier);
    QCOMPARE(t.cell(0, 1).toDate(), QDate::currentDate());
    // A 16-character card gives franchise mid(6, 2) and code mid(9, 6); a 14-character dependent
    // card gives left(2) and mid(2, 6).
    QCOMPARE(t.cell(0, 2).toString(), card.size() == 16 ? card.mid(6, 2) : card.left(2));
    QCOMPARE(t.cell(0, 4).toString(), card.size() == 16 ? card.mid(9, 6) : card.mid(2, 6));
    // CARTAO holds the via and the check digit, so it is checked only for 16-character cards.
    if (card.size() == 16)
        QCOMPARE(t.cell(0, 3).toString(), card.mid(8, 1) + card.mid(15, 1));
    // The stored code goes through the same eight-wide fill as the procedure field at 16–23 before
    // the comparison.
    QCOMPARE(PreencheEsquerda(t.cell(0, 5).toString(), 8, QLatin1Char('0')), msg.mid(16, 8));
    QCOMPARE(t.cell(0, 6).toInt(), dependent);
    // The professional field at 25–32 is compared as a number, so "00000001" matches CD_MEDICO 1.
    QCOMPARE(t.cell(0, 7).toInt(), msg.mid(25, 8).toInt());
    QCOMPARE(t.cell(0, 8).toString(), QStringLiteral("1"));
}

// Several operators at once: every authorization gets its own number and row, every query its own answer.
void TestDataServer::simultaneousClients()
{
    QFETCH_GLOBAL(int, backend);
    // 8 operators × 12 calls = 96 authorizations, each followed by a query of its own.
    constexpr int kThreads = 8, kRepetitions = 12;
    const auto [failures, numbers] = authorizeAtOnce(
        {m_servers.at(backend)->port()}, kThreads, kRepetitions, QLatin1Char('4'),
        [](TestClient &c, int t, int i) {
            // A mark unique to the operator and the call comes back as a column, which shows
            // whether an answer reached the wrong client.
            const QString mark = QStringLiteral("T%1-%2").arg(t).arg(i);
            const MemTable m = c.search(
                QStringLiteral("select CODIGO, '%1' as MARCA from LOJAS where CODIGO = '12'").arg(mark));
            return m.rowCount() == 1 && m.cell(0, 1).toString() == mark
                       ? QString()
                       : QStringLiteral("query answer mixed up for ") + mark;
        });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(numbers.size(), kThreads * kRepetitions);

    // numbers is a QMap, so firstKey is the lowest number given. Every row from there on by
    // operator 1234 must be one of the 96, carrying the phone that was sent.
    const MemTable t = client().search(
        QStringLiteral(
            "select AUTORIZACAO, CELULAR from AUTORIZACOES where AUTORIZACAO >= %1 and USUARIO = 1234")
            .arg(numbers.firstKey()));
    QCOMPARE(t.rowCount(), kThreads * kRepetitions);
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.cell(r, 1).toString(), numbers.value(t.cell(r, 0).toInt()));
}

// Two server processes on one database hand out each authorization number once, and a number a client
// command wrote by itself makes no authorization fail.
void TestDataServer::twoServersOnOneDatabase()
{
    QFETCH_GLOBAL(int, backend);
    TestServer second;
    QString error;
    // The second server shares the main server's database: the same file, or the same ini.
    QVERIFY2(second.startOnDatabaseOf(*m_servers.at(backend), TestServer::Backend(backend), error),
             qPrintable(error));
    const QList<quint16> ports = {m_servers.at(backend)->port(), second.port()};

    TestClient c = client();
    const int larger =
        c.search(QStringLiteral("select max(AUTORIZACAO) as M from AUTORIZACOES")).cell(0, 0).toInt();
    // Two numbers just above the highest are written by plain commands: with a highest number of
    // 500, rows 501 and 502 exist before any authorization.
    for (int n : {larger + 1, larger + 2})
        c.runCommand(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, STATUS) values "
                                    "(%1, '78', '05/02/2024', '10:00', '1')")
                         .arg(n));

    constexpr int kThreads = 6, kRepetitions = 10;
    const auto [failures, numbers] = authorizeAtOnce(ports, kThreads, kRepetitions, QLatin1Char('3'));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(numbers.size(), kThreads * kRepetitions);
    // The lowest number handed out lies past both, so no authorization collided with them.
    QVERIFY(numbers.firstKey() > larger + 2);

    // Phones of this burst begin with '3', which selects exactly its 60 rows.
    const MemTable t = c.search(QStringLiteral("select AUTORIZACAO, CELULAR from AUTORIZACOES where "
                                               "CELULAR like '3_%' and USUARIO = 1234"));
    QCOMPARE(t.rowCount(), kThreads * kRepetitions);
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.cell(r, 1).toString(), numbers.value(t.cell(r, 0).toInt()));
    c.runCommand(QStringLiteral("delete from AUTORIZACOES where LOJA = '78'"));
}

// A database made before the numbers came from the database (PostgreSQL: without the sequence) goes on after
// its highest number once a server starts on it.
void TestDataServer::numberingGoesOnInAnExistingDatabase()
{
    QFETCH_GLOBAL(int, backend);
    TestClient c = client();
    // A gap of 40: with a highest number of 200, the row written is 240 and the next authorization
    // must be 241.
    const int larger =
        c.search(QStringLiteral("select max(AUTORIZACAO) as M from AUTORIZACOES")).cell(0, 0).toInt() + 40;
    c.runCommand(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, STATUS) values "
                                "(%1, '78', '05/02/2024', '10:00', '1')")
                     .arg(larger));
    QString error;
    if (backend == int(TestServer::Backend::Postgres))
        QVERIFY2(TestServer::runAsOwner(QStringLiteral("drop sequence AUTORIZACOES_NUMERO"), error),
                 qPrintable(error));
    TestServer other;
    QVERIFY2(other.startOnDatabaseOf(*m_servers.at(backend), TestServer::Backend(backend), error),
             qPrintable(error));
    // The authorization goes to the newly started server, which must carry on from the highest
    // number in the table.
    const QString r = TestClient(other.port())
                          .authorize(QStringLiteral("12"), QStringLiteral("7"), kHolder, QStringLiteral("0"),
                                     message("00000001", "1", "0", "41998765432"));
    QCOMPARE(r, QStringLiteral("00;%1;AUTORIZADO").arg(larger + 1));
    c.runCommand(QStringLiteral("delete from AUTORIZACOES where LOJA = '78'"));
}

void TestDataServer::helpAndCommandLine()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("back-end independent");
    QProcess p;
    p.start(TestServer::executable(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    // --help exits with 0 and names the three main options.
    QCOMPARE(p.exitCode(), 0);
    const QByteArray text = p.readAllStandardOutput();
    for (const char *option : {"--port", "--db", "--config"})
        QVERIFY2(text.contains(option), option);

    p.start(TestServer::executable(), {QStringLiteral("--port"), QStringLiteral("abc")});
    QVERIFY(p.waitForFinished(10000));
    // A port that is not a number exits with 2 and names the option on stderr.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("--port"));
}

void TestDataServer::callPath_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("parameters");
    QTest::newRow("no parameters") << QByteArray("/datasnap/rest/TSM/Versao/") << true << "Versao"
                                   << QStringList();
    // The quotes around a POST name stay part of the method name.
    QTest::newRow("quoted POST name")
        << QByteArray("/datasnap/rest/TSM/%22Salvar%22/") << true << "\"Salvar\"" << QStringList();
    QTest::newRow("encoded slash and question mark")
        << QByteArray("/datasnap/rest/TSM/Pesquisar/select%20%27a%2Fb%3F%27%20as%20X/") << true << "Pesquisar"
        << QStringList{QStringLiteral("select 'a/b?' as X")};
    QTest::newRow("UTF-8 escapes") << QByteArray("/datasnap/rest/TSM/EchoString/S%C3%83O/") << true
                                   << "EchoString" << QStringList{QStringLiteral("SÃO")};
    // The trailing empty segment counts as a parameter of its own, the empty sixth one.
    QTest::newRow("empty last parameter")
        << QByteArray("/datasnap/rest/TSM/Exec_Autoriza_Solavi/12/7/123/-88/1//") << true
        << "Exec_Autoriza_Solavi"
        << QStringList{QStringLiteral("12"),  QStringLiteral("7"), QStringLiteral("123"),
                       QStringLiteral("-88"), QStringLiteral("1"), QString()};
    // The query part after '?' is not taken as a parameter.
    QTest::newRow("request filter") << QByteArray("/datasnap/rest/TSM/EchoString/a/?ss.r=1") << true
                                    << "EchoString" << QStringList{QStringLiteral("a")};
    QTest::newRow("no final slash") << QByteArray("/datasnap/rest/TSM/EchoString/a") << true << "EchoString"
                                    << QStringList{QStringLiteral("a")};
    // Only the TSM class under /datasnap/rest/ is a valid target.
    QTest::newRow("other class") << QByteArray("/datasnap/rest/TOutro/Versao/") << false << QString()
                                 << QStringList();
    QTest::newRow("other context") << QByteArray("/rest/TSM/Versao/") << false << QString() << QStringList();
    QTest::newRow("no method") << QByteArray("/datasnap/rest/TSM/") << false << QString() << QStringList();
}

void TestDataServer::callPath()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("back-end independent");
    QFETCH(QByteArray, target);
    QFETCH(bool, valid);
    QFETCH(QString, method);
    QFETCH(QStringList, parameters);
    QString m;
    QStringList p;
    // parsePath runs in the test process with no server; m and p are checked only for valid
    // targets.
    QCOMPARE(HttpServer::parsePath(target.toStdString(), m, p), valid);
    if (valid) {
        QCOMPARE(m, method);
        QCOMPARE(p, parameters);
    }
}

namespace {
enum class Sending
{
    AtOnce,      // the whole request at once
    SlowHead,    // the request line, then one header line every 700 ms
    EndlessBody, // a chunked body that never ends
};

// Sends a raw request and gives the status of the reply, 0 when none came within 15 s.
int statusOf(quint16 port, const QByteArray &request, Sending sending, QByteArray *reply = nullptr)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return 0;
    // The request goes out whole first; in the loop, SlowHead then adds header lines and
    // EndlessBody adds chunks.
    s.write(request);
    s.waitForBytesWritten(5000);
    QElapsedTimer timer;
    timer.start();
    QByteArray received;
    // The chunk-size line "10000" is hexadecimal, which matches the 0x10000 bytes of 'a' that
    // follow.
    const QByteArray piece = QByteArray("10000\r\n") + QByteArray(0x10000, 'a') + "\r\n";
    // Runs until the reply head has ended, the connection has gone with nothing left to read, or
    // 15 s have passed.
    while (timer.elapsed() < 15000 && !received.contains("\r\n\r\n")) {
        if (sending == Sending::SlowHead) {
            s.write("X-Lento: 1\r\n");
            s.flush();
        } else if (sending == Sending::EndlessBody && s.state() == QAbstractSocket::ConnectedState) {
            s.write(piece);
            s.flush();
        }
        // SlowHead waits up to 700 ms between header lines; the other modes wait only 20 ms
        // between writes.
        if (s.waitForReadyRead(sending == Sending::SlowHead ? 700 : 20))
            received += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState && !s.bytesAvailable())
            break;
    }
    // The body as its length says.
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"),
                                                            QRegularExpression::CaseInsensitiveOption)
                                             .match(QString::fromLatin1(received.left(headEnd)));
    // With "Content-Length: 42" the loop below reads until 42 bytes follow the blank line; with no
    // length, only the head is awaited.
    const qsizetype expected = size.hasMatch() ? headEnd + 4 + size.captured(1).toLongLong() : 0;
    while (received.size() < expected && (s.bytesAvailable() || s.waitForReadyRead(5000)))
        received += s.readAll();
    if (reply)
        *reply = received;
    if (!received.startsWith("HTTP/1.1 "))
        return 0;
    // The status is the three characters after "HTTP/1.1 ": "HTTP/1.1 408 …" gives 408.
    return received.mid(9, 3).toInt();
}

QByteArray get(const QString &method, const QString &parameter)
{
    // A raw GET in the client's path form, with one percent-encoded parameter, and a blank line
    // that ends the head.
    return "GET /datasnap/rest/TSM/" + method.toUtf8() + "/" + QUrl::toPercentEncoding(parameter) +
           "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
// Sends a read that never ends by itself, waits until it runs, and drops the connection.
bool sendEndlessReadAndLeave(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return false;
    // The recursive CTE has no stop condition, so the statement runs until the server stops it.
    s.write(get(QStringLiteral("Pesquisar"),
                QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 "
                               "from c) select count(*) from c")));
    if (!s.waitForBytesWritten(5000))
        return false;
    QTest::qWait(500); // the statement is running
    // abort drops the connection at once, without waiting for any reply.
    s.abort();
    return true;
}

} // namespace

void TestDataServer::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("sending");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // part of the error text, when the reply carries one

    // The request line and the Host header with no blank line after them, for rows that add their
    // own headers.
    const QByteArray row = "GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("slow headers") << row << int(Sending::SlowHead) << 408 << QString();
    // 5000 header lines against MaxCabecalhos 50.
    QTest::newRow("header flood") << row + QByteArray("X-Enchente: aaaaaaaaaaaaaaaaaaaa\r\n").repeated(5000) +
                                         "\r\n"
                                  << int(Sending::AtOnce) << 431 << QString();
    // Only three headers, each of 6000 bytes, so the byte cap is what must refuse them.
    QTest::newRow("header bytes over the cap")
        << row + "X-Grande: " + QByteArray(6000, 'a') + "\r\nX-Outro: " + QByteArray(6000, 'a') +
               "\r\nX-Mais: " + QByteArray(6000, 'a') + "\r\n\r\n"
        << int(Sending::AtOnce) << 431 << QString();
    QTest::newRow("endless chunked body")
        << QByteArray("POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n")
        << int(Sending::EndlessBody) << 413 << QString();
    // The declared length alone is refused, before any body arrives.
    QTest::newRow("declared body over the cap")
        << QByteArray("POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Length: 900000000\r\n\r\n")
        << int(Sending::AtOnce) << 413 << QString();
    const QByteArray post = "POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("negative Content-Length")
        << post + "Content-Length: -1\r\n\r\n"
        << int(Sending::AtOnce) << 400 << QStringLiteral("Content-Length");
    // 2^64 + 1 does not fit any 64-bit length, so it must be rejected rather than wrap around to
    // 1.
    QTest::newRow("Content-Length of 2^64+1")
        << post + "Content-Length: 18446744073709551617\r\n\r\n"
        << int(Sending::AtOnce) << 400 << QStringLiteral("Content-Length");
    QTest::newRow("Content-Length not a number")
        << post + "Content-Length: 12abc\r\n\r\n"
        << int(Sending::AtOnce) << 400 << QStringLiteral("Content-Length");
    QTest::newRow("two Content-Lengths that differ")
        << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n{\"a\":1}" << int(Sending::AtOnce) << 400
        << QStringLiteral("Content-Length");
    // 1 << 20 = 1,048,576 bytes of parameter in the request line.
    QTest::newRow("request line of 1 MiB")
        << "GET /datasnap/rest/TSM/EchoString/" + QByteArray(1 << 20, 'a') +
               "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        << int(Sending::AtOnce) << 414 << QStringLiteral("Linha do pedido");
    QTest::newRow("header value over 8 KiB") << row + "X-Longo: " + QByteArray(9000, 'a') + "\r\n\r\n"
                                             << int(Sending::AtOnce) << 431 << QStringLiteral("Cabeçalhos");
    // The endless read is stopped by the limited server's TempoComando; either word of the pattern
    // is accepted.
    QTest::newRow("long statement")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                              "select count(*) from c"))
        << int(Sending::AtOnce) << 500 << QStringLiteral("tempo|timeout");
    // 300,000 rows, each carrying a 30-character text, make more than 9,000,000 bytes, well past
    // the 1 MiB reply cap.
    QTest::newRow("reply over the cap")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral(
                   "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000) "
                   "select x, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' as T from c"))
        << int(Sending::AtOnce) << 500 << QStringLiteral("limite de 1 MiB");
    // Writes through the read method must be refused as read-only, in either wording.
    QTest::newRow("write through Pesquisar")
        << get(QStringLiteral("Pesquisar"), QStringLiteral("delete from LOJAS where CODIGO = '20'"))
        << int(Sending::AtOnce) << 500 << QStringLiteral("leitura|read-only");
    QTest::newRow("write returning rows through Pesquisar")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral("update LOJAS set NOME = 'X' where CODIGO = '20' returning CODIGO"))
        << int(Sending::AtOnce) << 500 << QStringLiteral("leitura|read-only");
    // Two statements in one Pesquisar must be refused.
    QTest::newRow("read then write") << get(QStringLiteral("Pesquisar"),
                                            QStringLiteral("select 1; delete from LOJAS where CODIGO = '20'"))
                                     << int(Sending::AtOnce) << 500 << QStringLiteral("multiple");
    // The error must name the function.
    QTest::newRow("pointer function")
        << get(QStringLiteral("Pesquisar"), QStringLiteral("select fts3_tokenizer('simple')"))
        << int(Sending::AtOnce) << 500 << QStringLiteral("fts3_tokenizer");
}

// Each hostile request gets its status, changes nothing, and a good request is answered right after.
void TestDataServer::hostileRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, sending);
    QFETCH(int, status);
    QFETCH(QString, text);
    // All hostile rows share the limited server, so each row also shows the earlier rows left it
    // serving.
    TestServer &server = limitedServer();
    QByteArray reply;
    QCOMPARE(statusOf(server.port(), request, Sending(sending), &reply), status);
    // Rows with a text check the error body as well, and that body must not contain "not an
    // error".
    if (!text.isEmpty()) {
        const QString body = QString::fromUtf8(reply.mid(reply.indexOf("\r\n\r\n") + 4));
        QVERIFY2(body.contains(QRegularExpression(text, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(body));
        QVERIFY2(!body.contains(QLatin1String("not an error")), qPrintable(body));
    }

    // The server still answers right after, and store '20' was not renamed by the write attempts.
    TestClient c(server.port());
    QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));
    const MemTable t = c.search(QStringLiteral("select NOME from LOJAS where CODIGO = '20'"));
    QCOMPARE(t.rowCount(), 1);
    QVERIFY(t.cell(0, 0).toString() != QLatin1String("X"));
}

// More slow clients than database workers: a good request is still answered while they are all connected.
void TestDataServer::slowClientsDoNotHoldTheServer()
{
    TestServer &server = limitedServer();
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // Twelve heads without their closing blank line, so each connection waits for more headers.
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s->waitForConnected(5000));
        s->write("GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: 1\r\n");
        s->flush();
        slow.push_back(std::move(s));
    }
    // Idle connections too, that never send a byte.
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s->waitForConnected(5000));
        slow.push_back(std::move(s));
    }
    QTest::qWait(100);
    TestClient c(server.port());
    QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));
    QCOMPARE(c.search(QStringLiteral("select CODIGO from LOJAS where CODIGO = '12'")).rowCount(), 1);
    // Answered while every slow client was still waiting for its own reply.
    for (const auto &s : slow) {
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
        // Any early reply, such as a 408, would show here, with its first 200 bytes as the
        // message.
        QVERIFY2(s->bytesAvailable() == 0, s->peek(200).constData());
    }
}

// One database worker and no practical time limit: a statement whose client hung up must stop, or the next
// request would wait for it.
void TestDataServer::statementStopsWhenTheClientLeaves()
{
    QFETCH_GLOBAL(int, backend);
    TestServer server;
    QString error;
    // One worker and a TempoComando of 3600, so only the client leaving can free the worker.
    QVERIFY2(server.start(TestServer::Backend(backend), error,
                          {QStringLiteral("--threads"), QStringLiteral("1")},
                          {{QStringLiteral("Servidor/TempoComando"), 3600}}),
             qPrintable(error));
    QVERIFY(sendEndlessReadAndLeave(server.port()));
    // statusOf gives up after 15 s, so a worker still busy with the endless read fails this check.
    QCOMPARE(statusOf(server.port(), get(QStringLiteral("Versao"), QString()), Sending::AtOnce), 200);
}

// Past the connection cap a client is told at once that the server is busy, instead of waiting in a queue
// behind the connections that hold it; once they leave, requests are served again.
void TestDataServer::connectionsBeyondTheCap()
{
    QFETCH_GLOBAL(int, backend);
    TestServer server;
    QString error;
    QVERIFY2(
        server.start(TestServer::Backend(backend), error, {}, {{QStringLiteral("Servidor/Conexoes"), 2}}),
        qPrintable(error));
    // Both sockets sit in one heap array, so a single reset closes both of them.
    auto idleOnes = std::make_unique<std::array<QTcpSocket, 2>>();
    for (QTcpSocket &s : *idleOnes) {
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
    }
    // Refused once the server has taken both (on busy cores that can take longer than a moment).
    QTRY_COMPARE_WITH_TIMEOUT(
        statusOf(server.port(), get(QStringLiteral("Versao"), QString()), Sending::AtOnce), 503, 10000);
    idleOnes.reset();
    // The server notices the closed connections on its own time; on loaded cores, with PostgreSQL behind it,
    // that has passed 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(
        statusOf(server.port(), get(QStringLiteral("Versao"), QString()), Sending::AtOnce), 200, 60000);
}

void TestDataServer::databaseDeadlineOfARequest_data()
{
    QTest::addColumn<int>("lock"); // ms another transaction holds the authorizations
    QTest::addColumn<bool>("written");
    // 700 ms ends inside the 2 s deadline; 4500 ms ends well after it.
    QTest::newRow("released within the deadline: written, answered") << 700 << true;
    QTest::newRow("held past the deadline: rolled back, refused") << 4500 << false;
}

// An operator's open transaction holds the authorizations. The data server waits for it within its own
// deadline (PrazoBanco, 2 s here), and then either has written the row and answers its number, or answers
// before the lock is gone that the database is unavailable, with a reference that its log gives with the
// driver's text, and nothing is written.
void TestDataServer::databaseDeadlineOfARequest()
{
    QFETCH_GLOBAL(int, backend);
    QFETCH(int, lock);
    QFETCH(bool, written);
    TestServer *server = &serverWithDeadline();
    QString lockError;
    bool locked = false;
    // lockAuthorizations holds the lock for lock ms in its own thread, so the authorization below
    // runs while the lock is held.
    std::unique_ptr<QThread> other(QThread::create(
        [&] { locked = server->lockAuthorizations(TestServer::Backend(backend), lock, lockError); }));
    other->start();
    QTest::qWait(300); // the lock is taken

    TestClient c(server->port());
    // A phone made from the lock time, unique to each row: 700 gives "50000000700".
    const QString phone = QStringLiteral("5%1").arg(lock, 10, 10, QLatin1Char('0'));
    const QString reply = errorOf([&] {
        const QString r = c.authorize(QStringLiteral("12"), QStringLiteral("7"), kHolder, QStringLiteral("0"),
                                      message("00000001", "1", "0", phone));
        // A reply that is not an error is thrown too, so errorOf returns the text whichever way
        // the call ends.
        throw ServerError(r);
    });
    // Read before waiting: if the thread is still running, the answer came before the lock was
    // released.
    const bool lockStillHeld = other->isRunning();
    QVERIFY(other->wait(10000));
    QVERIFY2(locked, qPrintable(lockError));
    const MemTable rows =
        c.search(QStringLiteral("select AUTORIZACAO from AUTORIZACOES where CELULAR = '%1'").arg(phone));
    if (written) {
        QVERIFY2(reply.startsWith(QLatin1String("00;")), qPrintable(reply));
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.cell(0, 0).toString(), reply.section(QLatin1Char(';'), 1, 1));
        return;
    }
    static const QRegularExpression kUnavailable(QStringLiteral(
        "^Banco de dados indisponível; tente novamente em instantes\\. \\(referência (\\d+)\\)$"));
    const QRegularExpressionMatch m = kUnavailable.match(reply);
    QVERIFY2(m.hasMatch(), qPrintable(reply));
    QVERIFY2(lockStillHeld, "the answer waited for the lock instead of the deadline");
    QCOMPARE(rows.rowCount(), 0);
    // The server's error log must hold the same reference number, followed by the method name.
    const QString log = QString::fromUtf8(server->errors());
    QVERIFY2(log.contains(QStringLiteral("referência %1, Exec_Autoriza_Solavi: ").arg(m.captured(1))),
             qPrintable(log));
}

// The COMMIT itself outlives the deadline (a deferred trigger sleeps at commit time): the server cannot know
// whether it was written, and says so instead of refusing or confirming.
void TestDataServer::commitWithoutAnswer()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Postgres))
        QSKIP("SQLite commits inside the server's process, with the write lock held: no answer to lose");
    TestServer &server = serverWithDeadline();
    QString error;
    // A deferred constraint trigger sleeps 4 s at COMMIT, past the 2 s deadline, while the insert
    // itself returns at once.
    QVERIFY2(TestServer::runAsOwner(
                 QStringLiteral("create function RZ_DEMORA() returns trigger language plpgsql as "
                                "$$ begin perform pg_sleep(4); return null; end $$; "
                                "create constraint trigger RZ_DEMORA after insert on AUTORIZACOES deferrable "
                                "initially deferred for each row execute function RZ_DEMORA()"),
                 error),
             qPrintable(error));
    // Its destructor drops the trigger and the function when the test returns, even after a failed
    // check.
    struct Remove
    {
        ~Remove()
        {
            QString e;
            TestServer::runAsOwner(
                QStringLiteral("drop trigger RZ_DEMORA on AUTORIZACOES; drop function RZ_DEMORA()"), e);
        }
    } remove;
    TestClient c(server.port());
    // The reply is thrown so that errorOf returns it, whether it is an error or not.
    const QString reply = errorOf([&] {
        throw ServerError(c.authorize(QStringLiteral("12"), QStringLiteral("7"), kHolder, QStringLiteral("0"),
                                      message("00000001", "1", "0", "51234567890")));
    });
    static const QRegularExpression kUncertain(QStringLiteral(
        "^O banco de dados não confirmou a gravação da autorização; ela pode ter sido registrada\\. "
        "Confira no Relatório Autorizações antes de repetir\\. \\(referência \\d+\\)$"));
    QVERIFY2(kUncertain.match(reply).hasMatch(), qPrintable(reply));
}

void TestDataServer::bodyForms_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reply"); // the result, or part of the error text

    const QByteArray command = "update LOJAS set NOME = NOME where CODIGO = '12'";
    const QString oneRow = QStringLiteral("OK - 1 registro(s) afetado(s)");
    const QString noCommand = QStringLiteral("Comando não informado");
    // Both body forms the protocol allows must run the command, which touches one row.
    QTest::newRow("the parameter as the body") << R"({"COMANDO":")" + command + R"("})" << oneRow;
    QTest::newRow("the parameter in _parameters")
        << R"({"_parameters":[{"COMANDO":")" + command + R"("}]})" << oneRow;
    QTest::newRow("escapes")
        << QByteArray(R"({"COMANDO":"update LOJAS set NOME = NOME where CODIGO = \u002712\u0027"})")
        << oneRow;
    QTest::newRow("other members around it")
        << R"({"X":[1,{"Y":null}],"COMANDO":")" + command + R"(","Z":true})" << oneRow;
    // Anything that is not exactly one JSON object with a text COMANDO gets "Comando não
    // informado".
    QTest::newRow("not JSON") << QByteArray("COMANDO=") + command << noCommand;
    QTest::newRow("text after the object") << R"({"COMANDO":")" + command + R"("} x)" << noCommand;
    QTest::newRow("a NUL after the object")
        << R"({"COMANDO":")" + command + R"("})" + QByteArray(1, '\0') + "x" << noCommand;
    QTest::newRow("command not a text") << QByteArray(R"({"COMANDO":12})") << noCommand;
    QTest::newRow("blank command") << QByteArray(R"({"COMANDO":" \t "})") << noCommand;
    QTest::newRow("parameter not an object") << QByteArray(R"({"_parameters":["x"]})") << noCommand;
    QTest::newRow("invalid UTF-8") << R"({"COMANDO":")" + command + "\xff\xfe" + R"("})" << noCommand;
    // 100,000 nested arrays must get the same error, and the version call afterwards must still be
    // answered.
    QTest::newRow("nested deeper than any parameter")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << noCommand;
}

// Commandos_SQLs bodies as the protocol allows them, and bodies that are not a command: an error reply, and
// the server goes on.
void TestDataServer::bodyForms()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reply);
    TestClient c = client();
    QString got;
    try {
        // The result or the error text, whichever comes back, is searched for the expected part;
        // the version call then shows the server went on.
        got = c.post(QStringLiteral("Commandos_SQLs"), body).at(0).toString();
    } catch (const ServerError &e) {
        got = e.message();
    }
    QVERIFY2(got.contains(reply), qPrintable(got));
    QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));
}

// Bodies in flight share a memory budget: a body that would pass it waits while another holds its share and
// is then told the server is busy, in the protocol's error form; one that could never fit is refused at once;
// once the share is given back, the same body is served.
void TestDataServer::bodiesBeyondTheBudget()
{
    QFETCH_GLOBAL(int, backend);
    TestServer server;
    QString error;
    // 1 MiB of budget: a body is counted three times, so one of 300,000 bytes fits and two do not.
    QVERIFY2(server.start(TestServer::Backend(backend), error, {},
                          {{QStringLiteral("Servidor/MemoriaCorpos"), 1},
                           {QStringLiteral("Servidor/EsperaLeitura"), 1},
                           {QStringLiteral("Servidor/PrazoPedido"), 30}}),
             qPrintable(error));
    const QByteArray head = "POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: text/plain;charset=UTF-8\r\n";
    // Builds a request whose body has exactly size bytes: the command, an SQL comment padded with
    // 'a', and the object's closing. The padding sits inside the comment, so the statement stays
    // the same.
    auto request = [&](qsizetype size) {
        const QByteArray start = R"({"COMANDO":"update LOJAS set NOME = NOME where CODIGO = '12' -- )";
        const QByteArray end = R"("})";
        return head + "Content-Length: " + QByteArray::number(size) + "\r\n\r\n" + start +
               QByteArray(size - start.size() - end.size(), 'a') + end;
    };
    // 300,000 × 3 = 900,000 bytes fits the 1,048,576-byte budget; two such bodies, 1,800,000
    // bytes, do not.
    const QByteArray fits = request(300000);

    // Another client holds its share: its head is in, its body trickles a byte every 200 ms.
    std::atomic<bool> stop = false;
    std::atomic<bool> inside = false;
    std::unique_ptr<QThread> holdingClient(QThread::create([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        if (!s.waitForConnected(5000))
            return;
        // Sends the head and 10 body bytes, then one more byte every 200 ms, so its share of the
        // budget stays taken.
        qsizetype sent = fits.indexOf("\r\n\r\n") + 4 + 10;
        s.write(fits.left(sent));
        s.waitForBytesWritten(5000);
        inside = true;
        while (!stop && s.state() == QAbstractSocket::ConnectedState) {
            QThread::msleep(200);
            s.write(fits.mid(sent++, 1));
            s.waitForBytesWritten(1000);
        }
        s.abort();
    }));
    holdingClient->start();
    QTRY_VERIFY(inside.load());
    QTest::qWait(300);

    QByteArray reply;
    // A second body of the same size has to wait, and is then refused as busy with a JSON error
    // body.
    QCOMPARE(statusOf(server.port(), fits, Sending::AtOnce, &reply), 503);
    QVERIFY2(reply.contains("{\"error\":\"Servidor ocupado"), reply.constData());
    // 400,000 × 3 = 1,200,000 bytes is more than the whole budget, so it is refused at once with
    // 413.
    QCOMPARE(statusOf(server.port(), request(400000), Sending::AtOnce, &reply), 413);
    // Small requests do not wait for the budget.
    TestClient c(server.port());
    QCOMPARE(c.version(), QStringLiteral(RZ_PROJECT_VERSION));

    stop = true;
    QVERIFY(holdingClient->wait(5000));
    // Once the holder leaves, the same body is served; QTRY waits for the server to notice.
    QTRY_COMPARE(statusOf(server.port(), fits, Sending::AtOnce, &reply), 200);
    QVERIFY2(reply.contains("OK - 1 registro(s) afetado(s)"), reply.constData());
}

// Reads are prepared once per worker connection and kept: a kept statement reads what was committed since,
// one that fails or was stopped is prepared again, and kept statements go with a connection that is replaced
// or a schema change that alters their columns.
void TestDataServer::preparedReads()
{
    QFETCH_GLOBAL(int, backend);
    const bool pg = backend == int(TestServer::Backend::Postgres);
    TestServer server;
    QString error;
    // One worker: every request below runs on the same connection; 2 s of database work per request.
    QVERIFY2(server.start(TestServer::Backend(backend), error,
                          {QStringLiteral("--threads"), QStringLiteral("1")},
                          {{QStringLiteral("Servidor/TempoComando"), 3600},
                           {QStringLiteral("Servidor/PrazoBanco"), 2}}),
             qPrintable(error));
    TestClient c(server.port());
    const QString read = QStringLiteral("select FANTASIA from LOJAS where CODIGO = '15'");
    // Restores the store's name when the test ends, however it ends.
    const auto cleanup = qScopeGuard([&] {
        c.runCommand(QStringLiteral("update LOJAS set FANTASIA = 'LABORATORIO VIDA' where CODIGO = '15'"));
    });
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("LABORATORIO VIDA"));
    // The kept statement for read must see this committed change.
    c.runCommand(QStringLiteral("update LOJAS set FANTASIA = 'VIDA NOVA' where CODIGO = '15'"));
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("VIDA NOVA"));

    // More texts than a connection keeps: the oldest are let go, and prepared again when they come back.
    for (int i = 0; i < 40; ++i)
        QCOMPARE(c.search(QStringLiteral("select %1 as N").arg(i)).cell(0, 0).toInt(), i);
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("VIDA NOVA"));

    // A read that fails while it runs fails the same way again, and the others go on.
    const QString failing =
        pg ? QStringLiteral("select 1 / (CODIGO::integer - 15) as N from LOJAS")
           : QStringLiteral("select abs(-9223372036854775807 + 14 - CODIGO) as N from LOJAS");
    // On PostgreSQL the row with CODIGO 15 divides by zero. On SQLite the same row gives
    // abs(−9223372036854775807 + 14 − 15), the absolute value of the smallest 64-bit integer,
    // which overflows.
    const QString first = errorOf([&] { c.search(failing); });
    QVERIFY2(!first.isEmpty(), "the read must fail");
    QCOMPARE(errorOf([&] { c.search(failing); }), first);
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("VIDA NOVA"));

    // A read stopped because its client left.
    QVERIFY(sendEndlessReadAndLeave(server.port()));
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("VIDA NOVA"));
    if (!pg)
        return;

    // A read the request's deadline stopped; on PostgreSQL its connection is dropped, and the next request
    // opens another and prepares there.
    const QString endless =
        pg ? QStringLiteral("select pg_sleep(30)")
           : QStringLiteral(
                 "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    // PrazoBanco 2 stops pg_sleep(30), and the reply is the unavailable-database text.
    QVERIFY(errorOf([&] { c.search(endless); }).startsWith(QStringLiteral("Banco de dados indisponível")));
    QCOMPARE(c.search(read).cell(0, 0).toString(), QStringLiteral("VIDA NOVA"));
    if (!pg)
        return;

    // A kept statement whose columns a schema change altered.
    const QString all = QStringLiteral("select * from LOJAS where CODIGO = '15'");
    // The column count before the owner adds a column; the same text must then return one more
    // column.
    const int columns = c.search(all).columnCount();
    QVERIFY2(TestServer::runAsOwner(QStringLiteral("alter table LOJAS add column RZ_EXTRA integer"), error),
             qPrintable(error));
    const auto dropColumn = qScopeGuard([] {
        QString ignored;
        TestServer::runAsOwner(QStringLiteral("alter table LOJAS drop column RZ_EXTRA"), ignored);
    });
    QCOMPARE(c.search(all).columnCount(), columns + 1);
}

void TestDataServer::pesquisarReplyBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the query's name") << QStringLiteral("Consulta");
    QTest::newRow("a name JSON escapes") << QStringLiteral("a\"b\\c\td\ne\x01");
    QTest::newRow("a name beyond ASCII") << QStringLiteral("Situação");
}

// A Pesquisar reply written straight into its bytes is byte for byte what Qt's JSON writer makes of the
// marshalled list, for streams whose Base64 ends anywhere on a line; the compressor's stream inflates back.
void TestDataServer::pesquisarReplyBytes()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("no database involved");
    QFETCH(QString, name);
    QList<QByteArray> streams;
    quint32 seed = 7;
    QByteArray noise;
    // Streams of 0 to 240 bytes, each one byte longer than the last, so the Base64 text ends at
    // every position of a line. The bytes come from a linear congruential step seeded with 7.
    for (int size = 0; size <= 240; ++size) {
        streams.append(noise);
        seed = seed * 1103515245u + 12345u;
        noise.append(char(seed >> 16));
    }
    QByteArray text;
    // 20,000 short entries make a long, repetitive stream that compresses well.
    for (int i = 0; i < 20000; ++i)
        text += "row " + QByteArray::number(i % 977) + ';';
    streams.append(text);
    for (const QByteArray &stream : std::as_const(streams)) {
        // The expected reply is Qt's compact JSON of {"result": [list]}, where the list is
        // marshalled from the name and the stream.
        const QByteArray expected =
            QJsonDocument(
                QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList({{name, stream}}, 1)}}})
                .toJson(QJsonDocument::Compact);
        const std::string reply =
            DataSetListWriter::replyFromCompressed(name, zlibstream::compress(stream, 1));
        QCOMPARE(QByteArray::fromStdString(reply), expected);
        // compress followed by inflate must give back the stream unchanged.
        QCOMPARE(zlibstream::inflate(DataSetListWriter::compress(stream)), stream);
    }
}

// --canned-reply answers the one statement of --canned-query with the file's bytes; any other statement still
// reads the database, and the options are refused alone or with a file that cannot be read.
void TestDataServer::cannedReplyForBenchmarks()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("back-end independent");
    MemTable table;
    table.addColumn(QStringLiteral("NM_MEDICO"), FieldType::String, 40);
    table.appendRow({QStringLiteral("RESPOSTA PRONTA")});
    // The canned file holds a whole Pesquisar reply: one data set named Consulta with one row.
    const QByteArray body =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("result"),
                 QJsonArray{writeDataSetList(
                     {{QStringLiteral("Consulta"), writeBinaryStorage(table, QStringLiteral("Consulta"))}},
                     1)}}})
            .toJson(QJsonDocument::Compact);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reply.json"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(body);
    out.close();
    const QString query = QStringLiteral("select * from CS_MEDICOS where NM_MEDICO like '%A%'");

    TestServer canned;
    QString error;
    QVERIFY2(canned.start(TestServer::Backend::Sqlite, error,
                          {QStringLiteral("--canned-reply"), file, QStringLiteral("--canned-query"), query}),
             qPrintable(error));
    TestClient c(canned.port());
    const MemTable answered = c.search(query); // sent with "@" for "%"
    QCOMPARE(answered.rowCount(), 1);
    QCOMPARE(answered.cell(0, 0).toString(), QStringLiteral("RESPOSTA PRONTA"));
    // A different statement is read from the database.
    QCOMPARE(c.search(QStringLiteral("select 7 as N")).cell(0, 0).toInt(), 7);
    // A trailing space already makes another statement, so the real table comes back with all its
    // columns.
    QVERIFY(c.search(query + QLatin1Char(' ')).columnCount() > 1); // CS_MEDICOS itself

    struct Refused
    {
        QStringList args;
        int status;
        const char *message;
    };
    // Each option on its own exits with 2 and names its partner option; a reply file that cannot
    // be read exits with 1 and names the file.
    const Refused refused[] = {
        {{QStringLiteral("--canned-reply"), file}, 2, "--canned-query"},
        {{QStringLiteral("--canned-query"), query}, 2, "--canned-reply"},
        {{QStringLiteral("--canned-reply"), dir.filePath(QStringLiteral("none.json")),
          QStringLiteral("--canned-query"), query, QStringLiteral("--port"), QStringLiteral("0"),
          QStringLiteral("--db"), dir.filePath(QStringLiteral("db.sqlite"))},
         1,
         "none.json"},
    };
    for (const Refused &r : refused) {
        QProcess p;
        p.start(TestServer::executable(), r.args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), r.status);
        QVERIFY2(p.readAllStandardError().contains(r.message), r.message);
    }
}

// Runs the tests under a QCoreApplication, which provides the event loops that QProcess, the
// sockets and QTRY need.
QTEST_GUILESS_MAIN(TestDataServer)
#include "tst_dataserver.moc"
