#include "tests/support/LoopbackHttp.h"

#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/serverlink/UCM.h"
#include "wireformat/DataSetList.h"
#include "wireformat/HttpResponse.h"
#include "wireformat/ServerError.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

using Call = std::function<void(TSMClient &)>;

// What follows a query sent ahead.
enum class After
{
    // ExecutaConsulta runs the same SQL right after sendQueryAhead, without waiting for the
    // server; the test expects 2 requests on 1 connection.
    SameQuery,
    // The test first waits, with QTRY_COMPARE, until the server has recorded the query sent ahead,
    // and only then runs ExecutaConsulta with the same SQL.
    SameQueryOnceTheReplyIsIn,
    // Versao is called instead of the query; it is expected to get the next queued reply on a
    // second connection, for 3 requests in all.
    AnotherCall,
    // dropUnanswered is queued just before the list reply, so the query sent ahead gets no answer
    // and ExecutaConsulta has to send it once more.
    ServerDropsIt,
};

// Builds the compact JSON body {"result":[<data set list>]} holding one table under the given
// name, the shape Pesquisar and Retorna_DataSets are expected to read.
QByteArray listReply(const MemTable &table, const QString &name = QStringLiteral("Consulta"))
{
    DataSetList list;
    list.append({name, table});
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
        .toJson(QJsonDocument::Compact);
}

// For textReply("OK") the body is {"result":["OK"]}, the shape of the calls that return a single
// value.
QByteArray textReply(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{text}}})
        .toJson(QJsonDocument::Compact);
}

// One column of the given type with one row per value; an empty list gives a table that has its
// column but no rows, which emptyResultIsOpenAtEndWithoutMessage relies on.
MemTable oneColumn(const QString &column, const QList<QVariant> &values, FieldType type = FieldType::String)
{
    MemTable t;
    t.addColumn(column, type);
    for (const QVariant &v : values)
        t.appendRow({v});
    return t;
}

// One showMessage call as recorded; the tests compare both fields against expected values.
struct Shown
{
    QString text;
    // Kept exactly as passed, so failuresShowTheConnectionMessage can compare it against the
    // number the connection failure uses.
    int kind;
};

// Messages recorded, none shown.
struct RecordingServices : Services
{
    // Must point at a list before any message arrives, since showMessage appends through it
    // unchecked; init sets it to m_shown before installing the recorder.
    QList<Shown> *shown = nullptr;
    // Records the text and kind and returns false for every message, so nothing is displayed
    // during the run.
    bool showMessage(const QString &text, int kind) override
    {
        shown->append({text, kind});
        return false;
    }
};

} // namespace

// Every test starts from init's fresh server and module and ends with cleanup, so counts of
// requests and connections always start at zero.
class TestServerLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackHttp> m_server;
    // Recreated for each test so no connection kept open by one test carries over into the next;
    // connectionsOpened is compared to exact counts such as 1 and 2.
    std::unique_ptr<TClientModule1> m_module;
    QList<Shown> m_shown;
    RecordingServices m_recorder;
    // The services that were installed before this test, returned by installServices and put back
    // by cleanup.
    Services *m_previous = nullptr;

private slots:
    // The server is created first because setServer needs its port; 2000/2000 are the module's two
    // time-outs, and tests that expect a read time-out lower the second to 200.
    void init()
    {
        m_server = std::make_unique<LoopbackHttp>();
        m_module = std::make_unique<TClientModule1>();
        m_module->setServer(QStringLiteral("127.0.0.1"), m_server->port());
        m_module->setTimeouts(2000, 2000);
        m_shown.clear();
        m_recorder.shown = &m_shown;
        // From here on every message the code under test shows lands in m_shown, which init clears
        // first so each test sees only its own.
        m_previous = installServices(&m_recorder);
    }

    // Services are restored first, then the module is destroyed while the server it talks to still
    // exists, then the server.
    void cleanup()
    {
        installServices(m_previous);
        m_module.reset();
        m_server.reset();
    }

    // Each row gives the call to make, the reply to queue, and the exact method, target and body
    // the server must receive.
    void framing_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");

        const QByteArray ok = textReply(QStringLiteral("OK"));
        // Spaces in the query become %20 in its path segment; a GET carries an empty body.
        QTest::newRow("Pesquisar") << Call([](TSMClient &c) {
            c.Pesquisar(QStringLiteral("select 1 from X"));
        }) << listReply(oneColumn(QStringLiteral("A"), {1}, FieldType::Integer))
                                   << QByteArray("GET")
                                   << QByteArray("/datasnap/rest/TSM/Pesquisar/select%201%20from%20X/")
                                   << QByteArray();
        // A POST method's name goes in the path wrapped in %22, the encoded double quote, and its
        // single JSON object is the whole body.
        QTest::newRow("Commandos_SQLs") << Call([](TSMClient &c) {
            c.Commandos_SQLs(QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("delete from X")}});
        }) << ok << QByteArray("POST") << QByteArray("/datasnap/rest/TSM/%22Commandos_SQLs%22/")
                                        << QByteArray("{\"COMANDO\":\"delete from X\"}");
        // The record's JSON text goes as it stands, key order included.
        const QByteArray record = "{\"type\":\"uClass_Profissionais.TCad_Profiss\",\"id\":1,\"fields\":"
                                  "{\"FNome\":\"Jos\xc3\xa9\"}}";
        // JsonText::fromText sends the text unchanged, so key order and the UTF-8 bytes of the
        // accented letter must reach the server as written.
        QTest::newRow("Salvar") << Call([record](TSMClient &c) { c.Salvar(JsonText::fromText(record)); })
                                << ok << QByteArray("POST") << QByteArray("/datasnap/rest/TSM/%22Salvar%22/")
                                << record;
        QTest::newRow("Versao") << Call([](TSMClient &c) { QCOMPARE(c.Versao(), QStringLiteral("OK")); })
                                << ok << QByteArray("GET") << QByteArray("/datasnap/rest/TSM/Versao/")
                                << QByteArray();
        // The empty fourth argument yields an empty segment, hence "//"; in "A;B 1/2" the
        // semicolon, space and slash are encoded to %3B, %20 and %2F, so the slash cannot split
        // the value into two segments.
        QTest::newRow("Exec_Autoriza_Solavi")
            << Call([](TSMClient &c) {
                   c.Exec_Autoriza_Solavi(QStringLiteral("123"), QStringLiteral("7"),
                                          QStringLiteral("6360190000"), QString(), QStringLiteral("1"),
                                          QStringLiteral("A;B 1/2"));
               })
            << ok << QByteArray("GET")
            << QByteArray("/datasnap/rest/TSM/Exec_Autoriza_Solavi/123/7/6360190000//1/A%3BB%201%2F2/")
            << QByteArray();
        // The second EchoString argument is appended as a query string after the path's trailing
        // slash: "a" and "t=1" give EchoString/a/?t=1.
        QTest::newRow("request filter")
            << Call([](TSMClient &c) { c.EchoString(QStringLiteral("a"), QStringLiteral("t=1")); }) << ok
            << QByteArray("GET") << QByteArray("/datasnap/rest/TSM/EchoString/a/?t=1") << QByteArray();
        // Two body parameters are wrapped together as {"_parameters":[object, array]} instead of
        // sending either alone.
        QTest::newRow("two body parameters") << Call([](TSMClient &c) {
            c.Comandos_SQL_Lista_Objetos(QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("x")}},
                                         QJsonArray{1, 2});
        }) << ok << QByteArray("POST") << QByteArray("/datasnap/rest/TSM/%22Comandos_SQL_Lista_Objetos%22/")
                                             << QByteArray("{\"_parameters\":[{\"COMANDO\":\"x\"},[1,2]]}");
        // UploadFile's string and number arguments stay in the path even on a POST ("a.txt"
        // becomes a%2Etxt), and the bytes 0x01, 0x02, 0xff go in the body as the JSON array
        // [1,2,255].
        QTest::newRow("simple parameters stay in the URL of a POST")
            << Call([](TSMClient &c) {
                   c.UploadFile(QStringLiteral("d"), QStringLiteral("a.txt"), QStringLiteral("1"),
                                QStringLiteral("2"), QStringLiteral("T"), 3, QByteArray("\x01\x02\xff", 3));
               })
            << QByteArray("{\"result\":[true]}") << QByteArray("POST")
            << QByteArray("/datasnap/rest/TSM/%22UploadFile%22/d/a%2Etxt/1/2/T/3/")
            << QByteArray("[1,2,255]");
        // With no object to send, the POST body is the JSON literal null; the reply {"result":[]}
        // holds no value.
        QTest::newRow("absent object is null")
            << Call([](TSMClient &c) { c.DSServerModuleCreate(); }) << QByteArray("{\"result\":[]}")
            << QByteArray("POST") << QByteArray("/datasnap/rest/TSM/%22DSServerModuleCreate%22/")
            << QByteArray("null");
        // Pesquisar_Cache uses Pesquisar's target but asks for application/rest, checked in
        // framing through this row's tag, and returns the reference text the reply carries.
        QTest::newRow("cached variant") << Call([](TSMClient &c) {
            QCOMPARE(c.Pesquisar_Cache(QStringLiteral("s"))->reference, QStringLiteral("/0/0"));
        }) << textReply(QStringLiteral("/0/0"))
                                        << QByteArray("GET") << QByteArray("/datasnap/rest/TSM/Pesquisar/s/")
                                        << QByteArray();
    }

    // Each call must produce exactly one request, and all the checked headers must be the same for
    // every method.
    void framing()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // Queued before the call, because the call waits for its reply before returning.
        m_server->reply(200, reply);
        call(*m_module->SMClient());
        QCOMPARE(m_server->requests.size(), 1);
        const LoopbackHttp::Request &r = m_server->requests.first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.body, body);
        // Matched on the row's name, so renaming the "cached variant" row changes which Accept
        // value is expected.
        const bool cached = QByteArray(QTest::currentDataTag()) == "cached variant";
        QCOMPARE(r.header("Accept"),
                 cached ? QByteArray("application/rest") : QByteArray("application/JSON"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/plain;charset=UTF-8"));
        QCOMPARE(r.header("If-Modified-Since"), QByteArray("Mon, 1 Oct 1990 05:00:00 GMT"));
        QVERIFY(!r.hasHeader("Pragma"));
        // The Host header carries the port as well as the address, here the server's ephemeral
        // port.
        QCOMPARE(r.header("Host"), "127.0.0.1:" + QByteArray::number(m_server->port()));
    }

    // One row per TSMClient method, checking only that it can be called and which method and
    // target it uses; framing covers bodies and headers.
    void everyMethodCanBeCalled_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");

        const QByteArray text = textReply(QStringLiteral("t"));
        const QByteArray none = "{\"result\":[]}";
        const QByteArray list = listReply(oneColumn(QStringLiteral("A"), {1}, FieldType::Integer));
        const QJsonObject o{{QStringLiteral("k"), 1}};
        const QJsonArray a{1};
        // Prepends the common REST path to each row's target, so rows list only the method's own
        // part.
        auto row = [&](const char *name, Call call, const QByteArray &reply, const char *method,
                       const char *target) {
            QTest::newRow(name) << call << reply << QByteArray(method)
                                << QByteArray("/datasnap/rest/TSM/") + target;
        };
        row(
            "DSServerModuleCreate", [](TSMClient &c) { c.DSServerModuleCreate(); }, none, "POST",
            "%22DSServerModuleCreate%22/");
        row(
            "DSServerModuleDestroy", [](TSMClient &c) { c.DSServerModuleDestroy(); }, none, "POST",
            "%22DSServerModuleDestroy%22/");
        row(
            "XML", [](TSMClient &c) { QCOMPARE(c.XML(), QStringLiteral("t")); }, text, "GET", "XML/");
        row(
            "EchoString", [](TSMClient &c) { c.EchoString(QStringLiteral("e")); }, text, "GET",
            "EchoString/e/");
        row(
            "ReverseString", [](TSMClient &c) { c.ReverseString(QStringLiteral("r")); }, text, "GET",
            "ReverseString/r/");
        row(
            "Salvar", [o](TSMClient &c) { c.Salvar(o); }, text, "POST", "%22Salvar%22/");
        row(
            "Atualizar", [o](TSMClient &c) { c.Atualizar(o); }, text, "POST", "%22Atualizar%22/");
        row(
            "Excluir", [o](TSMClient &c) { c.Excluir(o); }, text, "POST", "%22Excluir%22/");
        row(
            "Pesquisar", [](TSMClient &c) { QCOMPARE(c.Pesquisar(QStringLiteral("q"))->size(), 1); }, list,
            "GET", "Pesquisar/q/");
        // Pesquisar_Cache and Pesquisar share a target; the cached call is given a text reply
        // because it reads a reference rather than a data set list.
        row(
            "Pesquisar_Cache", [](TSMClient &c) { c.Pesquisar_Cache(QStringLiteral("q")); }, text, "GET",
            "Pesquisar/q/");
        row(
            "Busca_Objeto",
            [o](TSMClient &c) { QCOMPARE(c.Busca_Objeto(o).toString(), QStringLiteral("t")); }, text, "POST",
            "%22Busca_Objeto%22/");
        // The _Cache variants of Busca_Objeto, Retorna_DataSets, DownloadFile and
        // Download_QualquerArquivo reuse their plain method's target.
        row(
            "Busca_Objeto_Cache", [o](TSMClient &c) { c.Busca_Objeto_Cache(o); }, text, "POST",
            "%22Busca_Objeto%22/");
        row(
            "Letra_Maiscula", [](TSMClient &c) { c.Letra_Maiscula(QStringLiteral("a")); }, text, "GET",
            "Letra_Maiscula/a/");
        row(
            "Commandos_SQLs", [o](TSMClient &c) { c.Commandos_SQLs(o); }, text, "POST",
            "%22Commandos_SQLs%22/");
        row(
            "Comandos_SQL_Lista_Objetos", [o, a](TSMClient &c) { c.Comandos_SQL_Lista_Objetos(o, a); }, text,
            "POST", "%22Comandos_SQL_Lista_Objetos%22/");
        row(
            "Salvar_Foto", [](TSMClient &c) { c.Salvar_Foto(QStringLiteral("f"), QStringLiteral("g")); },
            none, "GET", "Salvar_Foto/f/g/");
        row(
            "Retorna_DataSets", [o](TSMClient &c) { QCOMPARE(c.Retorna_DataSets(o)->size(), 1); }, list,
            "POST", "%22Retorna_DataSets%22/");
        row(
            "Retorna_DataSets_Cache", [o](TSMClient &c) { c.Retorna_DataSets_Cache(o); }, text, "POST",
            "%22Retorna_DataSets%22/");
        // DownloadFile reads the raw body of an octet-stream reply instead of JSON; the two bytes
        // come back unchanged and size is set to 2.
        row(
            "DownloadFile",
            [](TSMClient &c) {
                qint64 size = 0;
                QCOMPARE(c.DownloadFile(QStringLiteral("a"), size, QStringLiteral("1")),
                         QByteArray("\x01\x02"));
                QCOMPARE(size, 2);
            },
            QByteArray(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 2\r\n\r\n"
                "\x01\x02"),
            "GET", "DownloadFile/a/1/");
        row(
            "DownloadFile_Cache",
            [](TSMClient &c) {
                qint64 size = 0;
                c.DownloadFile_Cache(QStringLiteral("a"), size, QStringLiteral("1"));
            },
            text, "GET", "DownloadFile/a/1/");
        // UploadFile returns the boolean in {"result":[true]}, which the row checks with QVERIFY.
        row(
            "UploadFile",
            [](TSMClient &c) {
                QVERIFY(c.UploadFile(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d"), QStringLiteral("e"), 1, QByteArray("x")));
            },
            "{\"result\":[true]}", "POST", "%22UploadFile%22/a/b/c/d/e/1/");
        row(
            "Salvar_Documento",
            [](TSMClient &c) {
                c.Salvar_Documento(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
            },
            text, "GET", "Salvar_Documento/1/2/3/");
        row(
            "Repara_Sequencia", [](TSMClient &c) { c.Repara_Sequencia(QStringLiteral("9")); }, none, "GET",
            "Repara_Sequencia/9/");
        row(
            "Salvar_DML", [o, a](TSMClient &c) { c.Salvar_DML(o, a); }, text, "POST", "%22Salvar_DML%22/");
        // The reply [2,[97,98]] gives the size and the bytes: size becomes 2 and the returned
        // array is "ab".
        row(
            "Download_QualquerArquivo",
            [](TSMClient &c) {
                qint64 size = 0;
                QCOMPARE(c.Download_QualquerArquivo(QStringLiteral("1"), QStringLiteral("T"),
                                                    QStringLiteral("f"), 255, size),
                         QByteArray("ab"));
                QCOMPARE(size, 2);
            },
            "{\"result\":[2,[97,98]]}", "GET", "Download_QualquerArquivo/1/T/f/255/");
        row(
            "Download_QualquerArquivo_Cache",
            [](TSMClient &c) {
                qint64 size = 0;
                c.Download_QualquerArquivo_Cache(QStringLiteral("1"), QStringLiteral("T"),
                                                 QStringLiteral("f"), 0, size);
            },
            text, "GET", "Download_QualquerArquivo/1/T/f/0/");
        row(
            "Download_File_JSON", [o](TSMClient &c) { c.Download_File_JSON(o); }, text, "POST",
            "%22Download_File_JSON%22/");
        // pUploadFileJSON takes the array first and the object second, the reverse of Salvar_DML.
        row(
            "pUploadFileJSON", [o, a](TSMClient &c) { c.pUploadFileJSON(a, o); }, text, "POST",
            "%22pUploadFileJSON%22/");
        row(
            "Versao", [](TSMClient &c) { c.Versao(); }, text, "GET", "Versao/");
        row(
            "Exec_Autoriza_Solavi",
            [](TSMClient &c) {
                c.Exec_Autoriza_Solavi(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                       QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"));
            },
            text, "GET", "Exec_Autoriza_Solavi/1/2/3/4/5/6/");
    }

    // Only the request line is checked here; reply contents are checked by the QCOMPAREs inside
    // some of the calls.
    void everyMethodCanBeCalled()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        // Rows that hold a full HTTP reply go out as given; bare JSON bodies get a 200 status line
        // through reply.
        if (reply.startsWith("HTTP/"))
            m_server->replyRaw(reply);
        else
            m_server->reply(200, reply);
        call(*m_module->SMClient());
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_server->requests.first().method, method);
        QCOMPARE(m_server->requests.first().target, target);
    }

    // ExecutaConsulta must carry SQL full of URL-reserved characters in one path segment; the test
    // expects every '%' in the SQL to reach the server as '@' and everything else unchanged.
    void queryTextReachesTheServerIntact()
    {
        m_server->reply(200, listReply(oneColumn(QStringLiteral("A"), {1}, FieldType::Integer)));
        const QString sql =
            QStringLiteral("select * from LOJAS where NOME like '%São #1/2?' and A.B = \"x\"\t`^{|}\\:");
        DataSet t;
        ExecutaConsulta(sql, t);
        QVERIFY(m_shown.isEmpty());
        const QByteArray target = m_server->requests.first().target;
        const QByteArray prefix = "/datasnap/rest/TSM/Pesquisar/";
        QVERIFY(target.startsWith(prefix));
        QVERIFY(target.endsWith('/'));
        // The segment is what lies between the Pesquisar prefix and the final slash.
        const QByteArray segment = target.mid(prefix.size(), target.size() - prefix.size() - 1);
        // None of these characters may appear literally; '%' is allowed only because it introduces
        // every escape in the segment.
        for (char c : QByteArray(" /?%#.'\"\t`^{|}\\:"))
            QVERIFY2(!segment.contains(c) || c == '%',
                     qPrintable(QStringLiteral("literal %1").arg(QLatin1Char(c))));
        // The 'ã' of São goes as its two UTF-8 bytes, each percent-encoded.
        QVERIFY(segment.contains("S%C3%A3o"));
        // "'%São" becomes "'@São" before encoding, and '@' is encoded as %40, so the segment holds
        // %40S.
        QVERIFY(segment.contains("%40S"));
        QString expected = sql;
        expected.replace(QLatin1Char('%'), QLatin1Char('@'));
        // Decoding the whole segment must give back the SQL with each '%' turned into '@' and no
        // other change.
        QCOMPARE(QUrl::fromPercentEncoding(segment), expected);
    }

    // The '%'-to-'@' substitution belongs to queries sent through ExecutaConsulta; a command sent
    // through sendCommand keeps its '%' in the JSON body.
    void percentRuleAppliesToQueriesOnly()
    {
        m_server->reply(200, listReply(oneColumn(QStringLiteral("A"), {1}, FieldType::Integer)));
        DataSet t;
        ExecutaConsulta(QStringLiteral("select * from X where N like '%SIL%'"), t);
        // '%SIL%' arrives as '@SIL@'.
        QCOMPARE(QUrl::fromPercentEncoding(m_server->requests.at(0).target),
                 QStringLiteral("/datasnap/rest/TSM/Pesquisar/select * from X where N like '@SIL@'/"));
        // No other reply is queued, so the one list reply also answers this second query, which
        // has no '%' and arrives as written.
        ExecutaConsulta(QStringLiteral("select 1"), t);
        QCOMPARE(QUrl::fromPercentEncoding(m_server->requests.at(1).target),
                 QStringLiteral("/datasnap/rest/TSM/Pesquisar/select 1/"));

        m_server->reply(200, textReply(QStringLiteral("OK")));
        QCOMPARE(sendCommand(QStringLiteral("update X set A = '50%'")), QStringLiteral("OK"));
        // Requests 0 and 1 were the two queries, so the command is request 2.
        QCOMPARE(m_server->requests.at(2).body, QByteArray("{\"COMANDO\":\"update X set A = '50%'\"}"));
    }

    // List order decides, not names: "segundo" is appended first, so the data set loaded has
    // column OUTRO; asking for "outro" in lower case also expects a case-insensitive lookup.
    void queryLoadsTheFirstDataSet()
    {
        MemTable a = oneColumn(QStringLiteral("NOME"), {QStringLiteral("Zé"), QStringLiteral("Ana")});
        MemTable b = oneColumn(QStringLiteral("OUTRO"), {1}, FieldType::Integer);
        DataSetList list;
        list.append({QStringLiteral("segundo"), b}); // names are not used: position 0 wins
        list.append({QStringLiteral("primeiro"), a});
        m_server->reply(
            200, QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
                     .toJson(QJsonDocument::Compact));
        DataSet t;
        ExecutaConsulta(QStringLiteral("q"), t);
        QVERIFY(t.isActive());
        QCOMPARE(t.asInteger(QStringLiteral("outro")), 1);
    }

    // A query with no rows is not a failure: no message, the data set open at end with its one
    // column.
    void emptyResultIsOpenAtEndWithoutMessage()
    {
        m_server->reply(200, listReply(oneColumn(QStringLiteral("NOME"), {})));
        DataSet t;
        ExecutaConsulta(QStringLiteral("select NOME from X where 1=0"), t);
        QVERIFY(m_shown.isEmpty());
        QVERIFY(t.isActive());
        QVERIFY(t.eof());
        QCOMPARE(t.columnCount(), 1);
    }

    // Two replies are queued in order, one per query; the second result must replace the first's
    // columns and rows entirely.
    void sameTableTwiceHoldsOnlyTheSecondResult()
    {
        m_server->reply(200, listReply(oneColumn(QStringLiteral("A"), {1, 2, 3}, FieldType::Integer)));
        m_server->reply(200, listReply(oneColumn(QStringLiteral("B"), {QStringLiteral("x")})));
        DataSet t;
        ExecutaConsulta(QStringLiteral("q1"), t);
        QCOMPARE(t.rowCount(), 3);
        // The command object for Pesquisar is captured so the next call can show it is reused, not
        // rebuilt.
        TDSRestCommand *command = m_module->SMClient()->command(TsmMethod::Pesquisar);
        ExecutaConsulta(QStringLiteral("q2"), t);
        QCOMPARE(m_module->SMClient()->command(TsmMethod::Pesquisar), command); // reused
        QCOMPARE(command->executions, 2);
        QCOMPARE(t.rowCount(), 1);
        QCOMPARE(t.columnCount(), 1);
        QCOMPARE(t.asString(QStringLiteral("B")), QStringLiteral("x"));
        // Column A existed only in the first result, so asking for it now throws.
        QVERIFY_THROWS_EXCEPTION(ServerError, t.value(QStringLiteral("A")));
    }

    void failuresShowTheConnectionMessage_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("message");
        // Builds a reply with the given status line and an exact Content-Length for the body.
        auto http = [](const QByteArray &status, const QByteArray &body) {
            return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body;
        };
        // A 200 whose result holds null instead of a data set list.
        QTest::newRow("null list") << http("200 OK", "{\"result\":[null]}")
                                   << QStringLiteral("O servidor não devolveu dados.");
        // The "error" field of a 500 reply becomes the message text itself.
        QTest::newRow("error reply") << http("500 Internal Server Error",
                                             "{\"error\":\"Tabela LOJA não existe\"}")
                                     << QStringLiteral("Tabela LOJA não existe");
        // With an empty body the status code and reason phrase form the message.
        QTest::newRow("HTTP 500 without JSON")
            << http("500 Internal Server Error", "") << QStringLiteral("HTTP 500 Internal Server Error");
        // A 403 whose SessionExpired field supplies the message.
        QTest::newRow("session expired") << http("403 Forbidden", "{\"SessionExpired\":\"Sessão expirada\"}")
                                         << QStringLiteral("Sessão expirada");
        // A body that is not JSON is quoted after the fixed prefix.
        QTest::newRow("not JSON") << http("200 OK", "<html>")
                                  << QStringLiteral("Resposta inesperada do servidor: <html>");
        // Declares 50 bytes of body but sends 5, so the connection ends before the reply is
        // complete.
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"res")
            << QStringLiteral("Resposta HTTP inválida: conexão encerrada antes do fim da resposta");
    }

    // Every failure must show exactly one message, leave the data set closed and emptied of its
    // old rows and columns, and leave the command usable for the next query.
    void failuresShowTheConnectionMessage()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, message);
        m_server->replyRaw(raw);
        // The data set starts open with an old column and row, so the checks below show that the
        // failure clears it.
        DataSet t = oneColumn(QStringLiteral("VELHA"), {1}, FieldType::Integer);
        t.open();
        ExecutaConsulta(QStringLiteral("select 1"), t);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().kind, 16);
        // Each message is the fixed first line, a bare carriage return, then the failure's own
        // text.
        QCOMPARE(m_shown.first().text, QStringLiteral("Problema de conexão.\r") + message);
        QVERIFY(!t.isActive());
        QVERIFY(t.eof());
        QCOMPARE(t.rowCount(), 0);
        QCOMPARE(t.columnCount(), 0);
        // The command stays usable.
        m_server->reply(200, listReply(oneColumn(QStringLiteral("A"), {5}, FieldType::Integer)));
        ExecutaConsulta(QStringLiteral("select 1"), t);
        QCOMPARE(t.asInteger(QStringLiteral("A")), 5);
    }

    // A port of this machine that nothing listens on.
    static quint16 closedPort()
    {
        // Listens on an ephemeral port and returns its number; the probe closes when it goes out
        // of scope, leaving the port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // The 60 s time-outs make sure an error within 10 s comes from the refused connection itself,
    // not from waiting out a time-out.
    void refusedConnectionFailsFast()
    {
        m_module->setServer(QStringLiteral("127.0.0.1"), closedPort());
        m_module->setTimeouts(60000, 60000);
        QElapsedTimer clock;
        clock.start();
        try {
            m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            QVERIFY(e.message().contains(QStringLiteral("refused"), Qt::CaseInsensitive));
        }
        QVERIFY(clock.elapsed() < 10000);
    }

    // The silent server accepts the connection and reads the request but never answers, so only
    // the 200 ms read time-out can end the call.
    void silentServerTimesOut()
    {
        m_server->setSilent(true);
        m_module->setTimeouts(2000, 200);
        try {
            m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Tempo de leitura esgotado")),
                     qPrintable(e.message()));
        }
    }

    // A failed call that may change data warns that it may have been carried out once the request has left;
    // a refused connection never carried it, and a read changes nothing.
    void failureWarnsOfAPossibleWrite_data()
    {
        // Which failure each row meets: a refused connection or an unanswered request, a write
        // (Commandos_SQLs) or a read (Versao), the text the message must contain, and whether it
        // must end with the warning.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        QTest::newRow("write, no reply")
            << false << true << QStringLiteral("Tempo de leitura esgotado") << true;
        QTest::newRow("read, no reply")
            << false << false << QStringLiteral("Tempo de leitura esgotado") << false;
        QTest::newRow("write, refused") << true << true << QStringLiteral("refused") << false;
    }

    // With refused set the module points at a closed port, so the silent server never receives the
    // request.
    void failureWarnsOfAPossibleWrite()
    {
        QFETCH(bool, refused);
        QFETCH(bool, write);
        QFETCH(QString, text);
        QFETCH(bool, warns);
        if (refused)
            m_module->setServer(QStringLiteral("127.0.0.1"), closedPort());
        m_server->setSilent(true);
        m_module->setTimeouts(2000, 200);
        try {
            if (write)
                m_module->SMClient()->Commandos_SQLs(
                    QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("delete from X")}});
            else
                m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            QVERIFY2(e.message().contains(text, Qt::CaseInsensitive), qPrintable(e.message()));
            QCOMPARE(e.message().endsWith(QStringLiteral(
                         " Se era uma gravação, confira se ela foi registrada antes de repetir.")),
                     warns);
        }
    }

    // A 50 ms timer fires while Versao waits for its 300 ms read time-out, so the client must be
    // running the event loop as it waits; the nested EchoString must be turned away without
    // reaching the server, leaving one request.
    void aSecondCallWhileWaitingIsRefused()
    {
        m_server->setSilent(true);
        m_module->setTimeouts(2000, 300);
        QString inner;
        QTimer::singleShot(50, this, [&] {
            try {
                m_module->SMClient()->EchoString(QStringLiteral("x"));
            } catch (const ServerError &e) {
                inner = e.message();
            }
        });
        QVERIFY_THROWS_EXCEPTION(ServerError, m_module->SMClient()->Versao());
        QCOMPARE(inner, QStringLiteral("Já há uma chamada ao servidor em andamento."));
        QCOMPARE(m_server->requests.size(), 1);
    }

    // ---- the kept connection

    void callsShareOneConnection()
    {
        m_server->reply(200, textReply(QStringLiteral("OK")));
        TSMClient &c = *m_module->SMClient();
        c.Versao();
        c.EchoString(QStringLiteral("a"));
        c.Commandos_SQLs(QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("delete from X")}});
        QCOMPARE(m_server->requests.size(), 3);
        QCOMPARE(m_server->connections(), 1);
        QCOMPARE(m_module->Conexao.connectionsOpened(), 1);
        for (const LoopbackHttp::Request &r : std::as_const(m_server->requests))
            QCOMPARE(r.header("Connection"), QByteArray("Keep-Alive"));
    }

    // The client opens its connection at start, before its first call: the call goes out on it (still
    // connecting or connected), byte for byte as on a connection it opens itself; one the server has closed
    // meanwhile is replaced for a read.
    void connectionOpenedAheadCarriesTheFirstCall_data()
    {
        // waitForServer waits until the server has accepted the connection opened ahead;
        // serverCloses then closes it before the first call.
        QTest::addColumn<bool>("waitForServer");
        QTest::addColumn<bool>("serverCloses");
        QTest::addColumn<int>("connections");
        QTest::newRow("still connecting") << false << false << 1;
        QTest::newRow("connected") << true << false << 1;
        QTest::newRow("closed by the server before the call") << true << true << 2;
    }

    // In every row both Versao calls share one connection, the first one when it is still open and
    // the second one when the server closed the first.
    void connectionOpenedAheadCarriesTheFirstCall()
    {
        QFETCH(bool, waitForServer);
        QFETCH(bool, serverCloses);
        QFETCH(int, connections);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        m_module->Conexao.connectAhead();
        if (waitForServer)
            QTRY_COMPARE(m_server->connections(), 1);
        if (serverCloses)
            m_server->closeConnections();
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.3"));
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.3"));
        QCOMPARE(m_server->requests.size(), 2);
        // The request that went on the connection opened ahead must be byte for byte what
        // requestBytes composes for Versao.
        QCOMPARE(m_server->requests.first().raw,
                 m_module->Conexao.requestBytes("GET", "TSM/Versao/", "application/JSON", nullptr));
        QCOMPARE(m_server->requests.first().connection, connections);
        QCOMPARE(m_server->requests.last().connection, connections);
        QCOMPARE(m_server->connections(), connections);
        QCOMPARE(m_module->Conexao.connectionsOpened(), connections);
    }

    // A server that is not there: the first call reports the refusal as it does without a connection opened
    // ahead, and opening ahead itself never throws.
    void connectionOpenedAheadToNoServerFailsAtTheCall()
    {
        // connectAhead to a closed port must not throw; the 20 ms wait lets the refusal come back
        // before the call is made.
        const quint16 port = closedPort();
        m_module->setServer(QStringLiteral("127.0.0.1"), port);
        m_module->Conexao.connectAhead();
        QTest::qWait(20);
        try {
            m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            // The message names the address and port the call tried before the system's reason for
            // the refusal.
            QVERIFY2(e.message().startsWith(QStringLiteral("Erro de conexão com 127.0.0.1:%1: ").arg(port)),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("refused"), Qt::CaseInsensitive));
        }
    }

    // A query sent ahead of the ExecutaConsulta that reads it: the same query reads its reply (once sent, on
    // the kept connection); any other call gets its own reply on a new connection; a reply the server never
    // gave is asked for once more.
    void queryReadAhead_data()
    {
        QTest::addColumn<After>("after");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("connections");
        QTest::newRow("the same query") << After::SameQuery << 2 << 1;
        QTest::newRow("the same query, the reply already in") << After::SameQueryOnceTheReplyIsIn << 2 << 1;
        QTest::newRow("another call") << After::AnotherCall << 3 << 2;
        QTest::newRow("the server drops it unanswered") << After::ServerDropsIt << 3 << 2;
    }

    // The first Versao opens the kept connection that sendQueryAhead needs. Queued replies are
    // 2.0.3, then a drop in the ServerDropsIt row, then the list, then 2.0.4: the query sent ahead
    // takes the reply after 2.0.3, and a resend or another call takes the one after that.
    void queryReadAhead()
    {
        QFETCH(After, after);
        QFETCH(int, requests);
        QFETCH(int, connections);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.3"));
        // The SQL contains '%', so the target checked below holds '@' in its place.
        const QString sql = QStringLiteral("select NOME from X where NOME like '%A%'");
        if (after == After::ServerDropsIt)
            m_server->dropUnanswered();
        m_server->reply(200, listReply(oneColumn(QStringLiteral("NOME"), {QStringLiteral("Ana")})));
        m_server->reply(200, textReply(QStringLiteral("2.0.4")));
        // Accepted because the kept connection exists and nothing else is waiting on it.
        QVERIFY(sendQueryAhead(sql));
        // One at a time: a second query is not sent ahead while the first one's reply is unread.
        QVERIFY(!sendQueryAhead(QStringLiteral("select 2")));
        if (after == After::SameQueryOnceTheReplyIsIn)
            QTRY_COMPARE(m_server->requests.size(), 2);
        if (after == After::AnotherCall) {
            QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.4"));
        } else {
            DataSet t;
            ExecutaConsulta(sql, t);
            QVERIFY(m_shown.isEmpty());
            QCOMPARE(t.asString(QStringLiteral("NOME")), QStringLiteral("Ana"));
        }
        QCOMPARE(m_server->requests.size(), requests);
        // Request 1 is always the query sent ahead, whatever follows it.
        QCOMPARE(m_server->requests.at(1).target,
                 QByteArray("/datasnap/rest/TSM/Pesquisar/") +
                     encodeUrlSegment(QStringLiteral("select NOME from X where NOME like '@A@'")) + '/');
        // A query resent after a dropped reply must be byte for byte the one sent ahead.
        if (after == After::ServerDropsIt)
            QCOMPARE(m_server->requests.last().raw, m_server->requests.at(1).raw);
        QCOMPARE(m_server->connections(), connections);
    }

    // Nothing goes ahead without a kept connection: the query is sent by ExecutaConsulta as always.
    void queryIsNotSentAheadWithoutAKeptConnection()
    {
        // The fresh module has no kept connection, so sendQueryAhead refuses, opens none and sends
        // nothing.
        QVERIFY(!sendQueryAhead(QStringLiteral("select 1")));
        QCOMPARE(m_module->Conexao.connectionsOpened(), 0);
        QVERIFY(m_server->requests.isEmpty());
    }

    // With KeepAlive off, each call opens its own connection and asks the server to close it.
    void keepAliveOffOpensAConnectionPerCall()
    {
        m_module->Conexao.KeepAlive = false;
        m_server->reply(200, textReply(QStringLiteral("OK")));
        m_module->SMClient()->Versao();
        m_module->SMClient()->Versao();
        QCOMPARE(m_server->connections(), 2);
        QCOMPARE(m_server->requests.first().header("Connection"), QByteArray("close"));
    }

    // The server ends the connection after a reply, saying so or not, or frames a reply so that the
    // connection cannot carry another: the next call, a write, goes out once on a new connection.
    void closedConnectionIsOpenedAgain_data()
    {
        // raw is the first reply; closes makes the server close after writing it; closeWhileIdle
        // closes the connection from the test after the first call instead.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("closeWhileIdle");
        const QByteArray body = textReply(QStringLiteral("2.0.3"));
        const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        // The server says it will close, then does.
        QTest::newRow("Connection: close")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n" + body) << true
            << false;
        // The server closes without announcing it.
        QTest::newRow("closed without a word")
            << QByteArray("HTTP/1.1 200 OK\r\n" + length + "\r\n" + body) << true << false;
        // The server keeps the connection, but the test closes it while the client is idle between
        // calls.
        QTest::newRow("closed while idle")
            << QByteArray("HTTP/1.1 200 OK\r\n" + length + "\r\n" + body) << false << true;
        // An HTTP/1.0 reply with no keep-alive is not persistent, so the client must not reuse the
        // connection even though the server keeps it open.
        QTest::newRow("HTTP/1.0 without keep-alive")
            << QByteArray("HTTP/1.0 200 OK\r\n" + length + "\r\n" + body) << false << false;
        // HTTP/1.0 with Keep-Alive announced, but the server closes anyway.
        QTest::newRow("HTTP/1.0 with keep-alive, closed")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n" + length + "\r\n" + body) << true
            << false;
        // Without Content-Length the body runs until the connection closes, so nothing can follow
        // it.
        QTest::newRow("body until the end") << QByteArray("HTTP/1.1 200 OK\r\n\r\n" + body) << true << false;
        // Extra bytes after a complete reply leave the connection out of step, so it cannot carry
        // the next request.
        QTest::newRow("bytes after the reply")
            << QByteArray("HTTP/1.1 200 OK\r\n" + length + "\r\n" + body + "HTTP/1.1") << false << false;
    }

    // The second call is a write, which is never resent, so it must go straight onto a new
    // connection: exactly 2 requests, the second on connection 2.
    void closedConnectionIsOpenedAgain()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, closes);
        QFETCH(bool, closeWhileIdle);
        m_server->replyRaw(raw, closes ? LoopbackHttp::Then::Close : LoopbackHttp::Then::Keep);
        m_server->reply(200, textReply(QStringLiteral("OK - 1 registro(s) afetado(s)")));
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.3"));
        if (closeWhileIdle)
            m_server->closeConnections();
        const QString answer = m_module->SMClient()->Commandos_SQLs(
            QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("delete from X")}});
        QCOMPARE(answer, QStringLiteral("OK - 1 registro(s) afetado(s)"));
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(m_server->requests.at(1).connection, 2);
        QCOMPARE(m_module->Conexao.connectionsOpened(), 2);
    }

    // The kept connection turns out closed when a read goes out on it, before any byte of the reply: the read
    // goes out once more, on a new connection.
    void unansweredReadIsSentOnceMore_data()
    {
        // Each row's call is a read that must succeed after one resend; target is the path it must
        // have used both times.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("Versao") << Call([](TSMClient &c) { QCOMPARE(c.Versao(), QStringLiteral("2.0.4")); })
                                << textReply(QStringLiteral("2.0.4"))
                                << QByteArray("/datasnap/rest/TSM/Versao/");
        QTest::newRow("Pesquisar") << Call([](TSMClient &c) {
            const DataSetList *list = c.Pesquisar(QStringLiteral("select 1"));
            QVERIFY(list);
            QCOMPARE(list->first().table.rowCount(), 1);
        }) << listReply(oneColumn(QStringLiteral("A"), {5}, FieldType::Integer))
                                   << QByteArray("/datasnap/rest/TSM/Pesquisar/select%201/");
        QTest::newRow("EchoString") << Call([](TSMClient &c) {
            QCOMPARE(c.EchoString(QStringLiteral("x")), QStringLiteral("x"));
        }) << textReply(QStringLiteral("x"))
                                    << QByteArray("/datasnap/rest/TSM/EchoString/x/");
    }

    // Queued replies: 2.0.3 for the first Versao, a drop, then the row's reply. The row's call
    // goes on the reused connection 1, is dropped, and goes out again on connection 2 with the
    // same target.
    void unansweredReadIsSentOnceMore()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, target);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        m_server->dropUnanswered();
        m_server->reply(200, reply);
        m_module->SMClient()->Versao();
        call(*m_module->SMClient());
        QCOMPARE(m_server->requests.size(), 3);
        QCOMPARE(m_server->requests.at(1).target, target);
        QCOMPARE(m_server->requests.at(2).target, target);
        QCOMPARE(m_server->requests.at(1).connection, 1);
        QCOMPARE(m_server->requests.at(2).connection, 2);
    }

    // A read is sent twice at most, and a second time only on a connection that was reused.
    void unansweredReadFails_data()
    {
        // firstCall: the dropped call is the module's first, on a connection just opened.
        // Otherwise a Versao opens the connection first and the read is dropped twice.
        QTest::addColumn<bool>("firstCall");
        QTest::addColumn<int>("requests");
        QTest::newRow("new connection: no second try") << true << 1;
        QTest::newRow("second try unanswered too") << false << 3;
    }

    // With firstCall the queue is drop, 2.0.5: the dropped read on a new connection is not resent,
    // 1 request. Otherwise 2.0.3, drop, drop, 2.0.5: Versao, then the read and its one resend, 3
    // requests.
    void unansweredReadFails()
    {
        QFETCH(bool, firstCall);
        QFETCH(int, requests);
        if (!firstCall)
            m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        m_server->dropUnanswered();
        if (!firstCall)
            m_server->dropUnanswered();
        m_server->reply(200, textReply(QStringLiteral("2.0.5")));
        if (!firstCall)
            m_module->SMClient()->Versao();
        try {
            m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            QCOMPARE(e.message(), QStringLiteral("O servidor fechou a conexão sem responder."));
        }
        QCOMPARE(m_server->requests.size(), requests);
        // The next call starts afresh.
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.5"));
    }

    // A call that changes data is never sent twice: the dropped connection is the caller's error.
    void unansweredWriteIsNotResent_data()
    {
        // Each row is a call that changes data; Exec_Autoriza_Solavi counts as one although it
        // goes out as a GET.
        QTest::addColumn<Call>("call");
        QTest::newRow("Exec_Autoriza_Solavi") << Call([](TSMClient &c) {
            c.Exec_Autoriza_Solavi(QStringLiteral("12"), QStringLiteral("7"),
                                   QStringLiteral("6360199110001238"), QStringLiteral("0"),
                                   QStringLiteral("1"), QStringLiteral("x"));
        });
        // The same method with other arguments must not be resent either.
        QTest::newRow("card check") << Call([](TSMClient &c) {
            c.Exec_Autoriza_Solavi(QStringLiteral("12"), QStringLiteral("7"),
                                   QStringLiteral("6360199110001238"), QStringLiteral("-88"),
                                   QStringLiteral("1"), QString());
        });
        QTest::newRow("Commandos_SQLs") << Call([](TSMClient &c) {
            c.Commandos_SQLs(QJsonObject{{QStringLiteral("COMANDO"), QStringLiteral("delete from X")}});
        });
        QTest::newRow("Salvar") << Call([](TSMClient &c) { c.Salvar(JsonText::fromText("{\"a\":1}")); });
        QTest::newRow("Atualizar") << Call(
            [](TSMClient &c) { c.Atualizar(JsonText::fromText("{\"a\":1}")); });
    }

    // Queued 2.0.3, drop, OK: the write on the reused connection is dropped and not resent, so the
    // server holds 2 requests, and the next Versao gets OK on connection 2.
    void unansweredWriteIsNotResent()
    {
        QFETCH(Call, call);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        m_server->dropUnanswered();
        m_server->reply(200, textReply(QStringLiteral("OK")));
        m_module->SMClient()->Versao();
        try {
            call(*m_module->SMClient());
            QFAIL("no error");
        } catch (const ServerError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("O servidor fechou a conexão sem responder. Se era uma gravação, "
                                    "confira se ela foi registrada antes de repetir."));
        }
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("OK"));
        QCOMPARE(m_server->requests.at(2).connection, 2);
    }

    // Part of the reply came back before the connection closed: the server has the request, so even a read
    // is not sent again.
    void partlyReceivedReplyIsNotResent_data()
    {
        // raw is a reply the server cuts off and closes after; message is the error expected for
        // it.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("message");
        QTest::newRow("part of the status line")
            << QByteArray("HTTP/1.1 2")
            << QStringLiteral("Resposta HTTP inválida: conexão encerrada antes do fim da resposta");
        QTest::newRow("part of the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"res")
            << QStringLiteral("Resposta HTTP inválida: conexão encerrada antes do fim da resposta");
    }

    // Queued 2.0.3, the cut-off reply, 2.0.5: the second Versao fails with the cut-off message,
    // and 2.0.5 is never asked for, so only 2 requests reach the server.
    void partlyReceivedReplyIsNotResent()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, message);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        m_server->replyRaw(raw, LoopbackHttp::Then::Close);
        m_server->reply(200, textReply(QStringLiteral("2.0.5")));
        m_module->SMClient()->Versao();
        try {
            m_module->SMClient()->Versao();
            QFAIL("no error");
        } catch (const ServerError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(m_server->requests.size(), 2);
    }

    // A reply that comes after the read time-out must not be taken for the next call's.
    void connectionIsDroppedAfterATimeOut()
    {
        m_server->setSilent(true);
        m_module->setTimeouts(2000, 200);
        QVERIFY_THROWS_EXCEPTION(ServerError, m_module->SMClient()->Versao());
        m_server->setSilent(false);
        m_server->reply(200, textReply(QStringLiteral("2.0.3")));
        QCOMPARE(m_module->SMClient()->Versao(), QStringLiteral("2.0.3"));
        QCOMPARE(m_server->requests.at(1).connection, 2);
    }

    // CarregaDataServidor runs its query and keeps only the date part in loginState, while
    // tConsulta still holds the full value with its time.
    void serverDateDropsTheTimeOfDay()
    {
        MemTable t;
        t.addColumn(QStringLiteral("DTHOJE"), FieldType::DateTime);
        t.appendRow({QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59))});
        m_server->reply(200, listReply(t));
        CarregaDataServidor();
        QCOMPARE(loginState().DataServidor, QDate(2026, 12, 16));
        QCOMPARE(QUrl::fromPercentEncoding(m_server->requests.first().target),
                 QStringLiteral("/datasnap/rest/TSM/Pesquisar/select current_date as DTHOJE /"));
        QVERIFY(tConsulta() != nullptr);
        QCOMPARE(tConsulta()->asDateTime(QStringLiteral("dthoje")).time(), QTime(23, 59, 59));

        // A failed query: the message is shown, the read fails, the date stays.
        m_server->replyRaw(
            "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 13\r\n\r\n{\"error\":\"x\"}");
        // The failed load throws after showing one message and leaves DataServidor at the value
        // read before.
        QVERIFY_THROWS_EXCEPTION(ServerError, CarregaDataServidor());
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(loginState().DataServidor, QDate(2026, 12, 16));
    }

    void replyFraming_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        // Chunk sizes are hex: 5 covers {"res and C, twelve, covers ult":["ok"]}; ";ext=1" is a
        // chunk extension to be skipped; the 0 chunk ends the body.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "5\r\n{\"res\r\nC;ext=1\r\nult\":[\"ok\"]}\r\n0\r\n\r\n")
                                 << QStringLiteral("ok");
        // HTTP/1.0 without a length: the body runs to the close.
        QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\n{\"result\":[\"fim\"]}")
                                     << QStringLiteral("fim");
        // The charset names ISO-8859-1, so the single byte 0xe3 must become ã; 18 bytes:
        // {"result":[ is 11, "São" is 5, ]} is 2.
        QTest::newRow("latin-1 charset")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=ISO-8859-1\r\n"
                          "Content-Length: 18\r\n\r\n{\"result\":[\"S\xe3o\"]}")
            << QStringLiteral("São");
        // No charset means UTF-8, where ã takes two bytes, hence 19; a 202 status is accepted like
        // 200.
        QTest::newRow("utf-8 by default")
            << QByteArray("HTTP/1.1 202 Accepted\r\nContent-Length: 19\r\n\r\n{\"result\":[\"S\xc3\xa3o\"]}")
            << QStringLiteral("São");
    }

    void replyFraming()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        m_server->replyRaw(raw);
        QCOMPARE(m_module->SMClient()->Versao(), text);
    }

    // A reply may arrive cut anywhere by the network.
    void parserReadsAReplyCutAnywhere_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // Ends with a trailer header after the 0 chunk, which the parser must read past.
        QTest::newRow("chunked") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "5\r\n{\"res\r\nC;ext=1\r\nult\":[\"ok\"]}\r\n0\r\nX-T: 1\r\n\r\n");
        QTest::newRow("length") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n{\"result\":[\"ok\"]}");
    }

    // For each cut, feed returns true only once the whole reply is in: for the first part only
    // when cut is the full size. Feeding the rest, empty when nothing is left, must then complete
    // it with the same body.
    void parserReadsAReplyCutAnywhere()
    {
        QFETCH(QByteArray, raw);
        for (qsizetype cut = 0; cut <= raw.size(); ++cut) {
            HttpResponseParser parser;
            const bool early = parser.feed(raw.left(cut));
            QCOMPARE(early, cut == raw.size());
            QVERIFY(parser.feed(raw.mid(cut)));
            QCOMPARE(parser.response().body, QByteArray("{\"result\":[\"ok\"]}"));
        }
    }

    // Each reply is malformed in a way that must raise ServerError at once instead of waiting for
    // more bytes.
    void parserRejectsBadFraming_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("no status line") << QByteArray("garbage\r\n\r\n");
        QTest::newRow("bad chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
        // A negative length and a 14-digit one are both refused while parsing the headers.
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n");
        QTest::newRow("huge length") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n");
    }

    void parserRejectsBadFraming()
    {
        QFETCH(QByteArray, raw);
        HttpResponseParser parser;
        QVERIFY_THROWS_EXCEPTION(ServerError, parser.feed(raw));
    }
};

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication, whose event loop the sockets, the timer
// and QTRY_COMPARE use.
QTEST_GUILESS_MAIN(TestServerLink)
#include "tst_serverlink.moc"
