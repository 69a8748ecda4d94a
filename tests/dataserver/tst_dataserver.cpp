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
#include "wireformat/ServerError.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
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

    void versaoEcoReverso();
    void umaConexaoParaTodasAsChamadas();
    void linhasEmFluxoComoOResultadoInteiro_data();
    void linhasEmFluxoComoOResultadoInteiro();
    void helpersDoCliente();
    void consultasDoCliente_data();
    void consultasDoCliente();
    void datasMesDiaAno();
    void erroDeComandoNaoParaOServidor_data();
    void erroDeComandoNaoParaOServidor();
    void transacaoNaoPassaDeUmPedido();
    void metodosNaoFornecidos_data();
    void metodosNaoFornecidos();
    void trocaDeSenhaPeloCodigo_data();
    void trocaDeSenhaPeloCodigo();
    void salvarEAtualizar();
    void registrosDoCliente();
    void verificacaoDeCartao_data();
    void verificacaoDeCartao();
    void autorizacao_data();
    void autorizacao();
    void clientesSimultaneos();
    void doisServidoresNumUnicoBanco();
    void numeracaoContinuaEmBancoExistente();
    void ajudaELinhaDeComando();
    void caminhoDaChamada_data();
    void caminhoDaChamada();
    void pedidosHostis_data();
    void pedidosHostis();
    void clientesLentosNaoPrendemOServidor();
    void comandoParaQuandoOClienteSai();
    void conexoesAlemDoLimite();
    void prazoDoBanco_data();
    void prazoDoBanco();
    void commitSemResposta();
    void bodyForms_data();
    void bodyForms();
    void bodiesBeyondTheBudget();

private:
    TestClient cliente();

    // A server with tight limits, for the hostile requests.
    TestServer &servidorLimitado();
    // A server whose requests have 2 s of database work (PrazoBanco).
    TestServer &servidorComPrazo();

    std::map<int, std::unique_ptr<TestServer>> m_servidores;
    std::map<int, std::unique_ptr<TestServer>> m_limitados;
    std::map<int, std::unique_ptr<TestServer>> m_comPrazo;
};

namespace {
const QString prefixo = QStringLiteral("636019");
const QString titular =
    DemoData::cartaoTitular(prefixo, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123"));
const QString bloqueado =
    DemoData::cartaoTitular(prefixo, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000456"));
const QString outroTitular =
    DemoData::cartaoTitular(prefixo, QStringLiteral("92"), QStringLiteral("2"), QStringLiteral("000789"));

// The 54-character authorization message as the authorization window builds it.
QString mensagem(const QString &procedimento, const QString &medico, const QString &dependente,
                 const QString &fone)
{
    auto oito = [](const QString &s) { return PreencheEsquerda(s, 8, QLatin1Char('0')).right(8); };
    return QString(15, QLatin1Char(' ')) + QLatin1Char('|') + oito(procedimento) + QLatin1Char('|') +
           oito(medico) + QLatin1Char('|') + oito(dependente) + QLatin1Char('|') +
           PreencheDireita(fone, 11, QLatin1Char(' '));
}

QString erroDe(const std::function<void()> &chamada)
{
    try {
        chamada();
    } catch (const ServerError &e) {
        return e.message();
    }
    return QString();
}
// Authorizations sent at once: nThreads operators, nVezes calls each, operator t on portas[t % size]. The
// phone of call i is inicioFone, t and i; depois, when given, checks more after each call (a failure text, or
// empty). Every answer must be "00" with a number no other answer got.
struct Rajada
{
    QStringList falhas;
    QMap<int, QString> numeros; // authorization number -> phone sent
};

Rajada autorizaAoMesmoTempo(const QList<quint16> &portas, int nThreads, int nVezes, QChar inicioFone,
                            const std::function<QString(TestClient &, int t, int i)> &depois = {})
{
    Rajada rajada;
    QMutex trava;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            TestClient c(portas.at(t % portas.size()));
            for (int i = 0; i < nVezes; ++i) {
                const QString fone =
                    QString(inicioFone) + QStringLiteral("%1%2").arg(t).arg(i, 9, 10, QLatin1Char('0'));
                QString r;
                try {
                    r = c.autoriza(QStringLiteral("12"), QStringLiteral("1234"), titular, QStringLiteral("0"),
                                   mensagem("00000001", "1", "0", fone));
                } catch (const std::exception &e) {
                    r = QString::fromUtf8(e.what());
                }
                QString maisUma;
                if (depois) {
                    try {
                        maisUma = depois(c, t, i);
                    } catch (const std::exception &e) {
                        maisUma = QString::fromUtf8(e.what());
                    }
                }
                const QStringList campos = r.split(QLatin1Char(';'));
                QMutexLocker l(&trava);
                if (campos.size() != 3 || campos.at(0) != QLatin1String("00"))
                    rajada.falhas << r;
                else if (rajada.numeros.contains(campos.at(1).toInt()))
                    rajada.falhas << QStringLiteral("number given twice: ") + campos.at(1);
                else
                    rajada.numeros.insert(campos.at(1).toInt(), fone);
                if (!maisUma.isEmpty())
                    rajada.falhas << maisUma;
            }
        }));
        threads.back()->start();
    }
    for (auto &th : threads) {
        if (!th->wait(120000))
            rajada.falhas << QStringLiteral("an operator's calls did not end");
    }
    return rajada;
}
} // namespace

void TestDataServer::initTestCase_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestServer::Backend::Sqlite);
    QTest::newRow("postgres") << int(TestServer::Backend::Postgres);
}

void TestDataServer::init()
{
    QFETCH_GLOBAL(int, backend);
    if (backend == int(TestServer::Backend::Postgres) && !TestServer::postgresConfigured())
        QSKIP(
            "PostgreSQL cases need RZ_PG=1 and the RZ_PG_* connection variables (.ci/steps/20-postgres.sh)");
    auto &s = m_servidores[backend];
    if (!s) {
        s = std::make_unique<TestServer>();
        QString erro;
        if (!s->start(TestServer::Backend(backend), erro)) {
            s.reset();
            QFAIL(qPrintable(QStringLiteral("server did not start: ") + erro));
        }
    }
}

void TestDataServer::cleanupTestCase()
{
    m_servidores.clear();
    m_limitados.clear();
    m_comPrazo.clear();
}

TestServer &TestDataServer::servidorLimitado()
{
    QFETCH_GLOBAL(int, backend);
    auto &s = m_limitados[backend];
    if (!s) {
        // The PostgreSQL back end resets the shared tables on start: the main server's rows are seeded again.
        s = std::make_unique<TestServer>();
        QString erro;
        const QVariantMap limites = {
            {QStringLiteral("Servidor/PrazoPedido"), 3},       {QStringLiteral("Servidor/EsperaLeitura"), 2},
            {QStringLiteral("Servidor/TempoComando"), 2},      {QStringLiteral("Servidor/TamanhoCorpo"), 1},
            {QStringLiteral("Servidor/TamanhoResposta"), 1},   {QStringLiteral("Servidor/MaxCabecalhos"), 50},
            {QStringLiteral("Servidor/TamanhoCabecalhos"), 16}};
        if (!s->start(TestServer::Backend(backend), erro, {QStringLiteral("--threads"), QStringLiteral("2")},
                      limites))
            qFatal("limited server did not start: %s", qPrintable(erro));
    }
    return *s;
}

TestServer &TestDataServer::servidorComPrazo()
{
    QFETCH_GLOBAL(int, backend);
    auto &s = m_comPrazo[backend];
    if (!s) {
        s = std::make_unique<TestServer>();
        QString erro;
        if (!s->start(TestServer::Backend(backend), erro, {}, {{QStringLiteral("Servidor/PrazoBanco"), 2}}))
            qFatal("server with a deadline did not start: %s", qPrintable(erro));
    }
    return *s;
}

TestClient TestDataServer::cliente()
{
    QFETCH_GLOBAL(int, backend);
    return TestClient(m_servidores.at(backend)->port());
}

void TestDataServer::versaoEcoReverso()
{
    TestClient c = cliente();
    QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));
    const QString texto = QStringLiteral("a/b?c d%e.f#g:é|{}");
    QCOMPARE(c.proxy().EchoString(texto), texto);
    QCOMPARE(c.proxy().ReverseString(QStringLiteral("abc/é")), QStringLiteral("é/cba"));
}

// The server keeps the client's connection open: a login's worth of calls and more travel on one.
void TestDataServer::umaConexaoParaTodasAsChamadas()
{
    TestClient c = cliente();
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));
        QCOMPARE(c.pesquisar(QStringLiteral("select CODIGO from LOJAS where CODIGO = '12'")).rowCount(), 1);
        QVERIFY(c.commandos(QStringLiteral("update LOJAS set CIDADE = CIDADE where CODIGO = '12'"))
                    .contains(QLatin1String("OK")));
    }
    QCOMPARE(c.conexao().connectionsOpened(), 1);
}

void TestDataServer::linhasEmFluxoComoOResultadoInteiro_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("linhas");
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
void TestDataServer::linhasEmFluxoComoOResultadoInteiro()
{
    QFETCH_GLOBAL(int, backend);
    QFETCH(QString, sql);
    QFETCH(int, linhas);
    ServerConfig config;
    if (backend == int(TestServer::Backend::Sqlite)) {
        config.sqlitePath = m_servidores.at(backend)->databaseFile();
    } else {
        config.backend = ServerConfig::Backend::Postgres;
        config.pgHost = qEnvironmentVariable("RZ_PG_HOST", QStringLiteral("127.0.0.1"));
        config.pgPort = qEnvironmentVariable("RZ_PG_PORT", QStringLiteral("5432")).toInt();
        config.pgBanco = qEnvironmentVariable("RZ_PG_DB", QStringLiteral("rodarezuror"));
        config.pgCliente = {qEnvironmentVariable("RZ_PG_CLIENT", QStringLiteral("rz_cliente")),
                            qEnvironmentVariable("RZ_PG_CLIENT_PASSWORD")};
    }
    Database banco(config);
    const QByteArray fluxo = banco.consultaBinaria(sql, QStringLiteral("Consulta"));
    QCOMPARE(fluxo, DataSetListWriter::binario(banco.consulta(sql), QStringLiteral("Consulta")));
    QCOMPARE(readBinaryStorage(fluxo).rowCount(), linhas);
}

// The client's own query and command helpers, as every window calls them.
void TestDataServer::helpersDoCliente()
{
    QFETCH_GLOBAL(int, backend);
    TClientModule1 modulo;
    modulo.setServer(QStringLiteral("127.0.0.1"), m_servidores.at(backend)->port());
    // Messages recorded as "kind:text", none shown.
    struct Servicos : Services
    {
        QStringList mensagens;
        bool showMessage(const QString &texto, int tipo) override
        {
            mensagens << QString::number(tipo) + QLatin1Char(':') + texto;
            return false;
        }
    } servicos;
    const ScopedServices instalados(servicos);
    const QStringList &mensagens = servicos.mensagens;

    loginState().DataServidor = QDate();
    CarregaDataServidor();
    QCOMPARE(loginState().DataServidor, QDate::currentDate());

    MemTable t;
    ExecutaConsulta(QStringLiteral("select * from CS_MEDICOS where LOJA = '12' and NM_MEDICO like '%SIL%'"),
                    t);
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join(QLatin1Char('\n'))));
    QCOMPARE(t.rowCount(), 2);
    QVERIFY(!t.eof());

    ExecutaConsulta(QStringLiteral("select * from NAO_EXISTE"), t);
    QCOMPARE(mensagens.size(), 1);
    QVERIFY2(mensagens.at(0).startsWith(QStringLiteral("16:Problema de conexão.\r")),
             qPrintable(mensagens.at(0)));
    QVERIFY(mensagens.at(0).size() > 24);
    QVERIFY(t.isEmpty());

    QVERIFY(sendCommand(QStringLiteral("update LOJAS set CIDADE = CIDADE where CODIGO = '12'"))
                .contains(QLatin1String("OK")));
}

void TestDataServer::consultasDoCliente_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("linhas"); // -1: zero or one, both acceptable
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QVariant>("valor"); // first row's value of coluna; invalid: not checked

    const int texto = int(FieldType::String), inteiro = int(FieldType::Integer), data = int(FieldType::Date);
    QTest::newRow("server date") << QStringLiteral("select current_date as DTHOJE ") << 1
                                 << QStringLiteral("DTHOJE") << data << QVariant(QDate::currentDate());
    QTest::newRow("operator by integer")
        << QStringLiteral("select * from USUARIOS where CODIGO = 7") << 1 << QStringLiteral("NOME") << texto
        << QVariant(QStringLiteral("ANA PAULA SOUZA"));
    QTest::newRow("operator code column") << QStringLiteral("select * from USUARIOS where CODIGO = 7") << 1
                                          << QStringLiteral("CODIGO") << inteiro << QVariant(7);
    QTest::newRow("company name") << QStringLiteral("select FANTASIA from LOJAS where CODIGO = '12'") << 1
                                  << QStringLiteral("FANTASIA") << texto
                                  << QVariant(QStringLiteral("CLINICA SAO LUCAS"));
    QTest::newRow("company code with blank")
        << QStringLiteral("select FANTASIA from LOJAS where CODIGO = '12 '") << -1
        << QStringLiteral("FANTASIA") << texto << QVariant();
    QTest::newRow("chosen company") << QStringLiteral(
                                           "select NOME, FANTASIA, STATUS, CIDADE from LOJAS where CODIGO "
                                           "= '12'")
                                    << 1 << QStringLiteral("NOME") << texto
                                    << QVariant(QStringLiteral("Clínica São Lucas Ltda"));
    QTest::newRow("supplier") << QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = '12'") << 1
                              << QStringLiteral("STATUS") << texto << QVariant(QStringLiteral("1"));
    QTest::newRow("inactive supplier")
        << QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = '20'") << 1
        << QStringLiteral("STATUS") << texto << QVariant(QStringLiteral("0"));
    QTest::newRow("professionals") << QStringLiteral(
                                          "select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = "
                                          "'12'")
                                   << 3 << QStringLiteral("CD_MEDICO") << inteiro << QVariant();
    QTest::newRow("procedures") << QStringLiteral(
                                       "select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS "
                                       "where LOJA = '12'")
                                << 3 << QStringLiteral("CD_PROCEDIMENTO") << texto << QVariant();
    QTest::newRow("holder card") << QStringLiteral(
                                        "select NOME, STATUS, CPF as CIC, CEL_PESSOAL from MC_CARTOES "
                                        "where C_FRANQUIA = '%1' and C_CODIGO = '%2' and C_VIA = '%3' "
                                        "and C_DV = '%4'")
                                        .arg(titular.mid(6, 2), titular.mid(9, 6), titular.mid(8, 1),
                                             titular.mid(15, 1))
                                 << 1 << QStringLiteral("CEL_PESSOAL") << texto
                                 << QVariant(QStringLiteral("41998765432"));
    QTest::newRow("holder card alias")
        << QStringLiteral("select NOME, STATUS, CPF as CIC, CEL_PESSOAL from "
                          "MC_CARTOES where C_FRANQUIA = '91' and C_CODIGO = '000123'")
        << 1 << QStringLiteral("CIC") << texto << QVariant(QStringLiteral("52998224725"));
    QTest::newRow("card code keeps zeros")
        << QStringLiteral("select NOME from MC_CARTOES where C_FRANQUIA = '91' and "
                          "C_CODIGO = '123'")
        << 0 << QStringLiteral("NOME") << texto << QVariant();
    QTest::newRow("dependent") << QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = 1 and "
                                                 "C_FRANQUIA = '91' and C_CODIGO = '000123'")
                               << 1 << QStringLiteral("NOME") << texto
                               << QVariant(QStringLiteral("JOAO DA SILVA"));
    QTest::newRow("like with @") << QStringLiteral(
                                        "select * from CS_MEDICOS where LOJA = '12' and NM_MEDICO like "
                                        "'@SIL@' order by CD_MEDICO")
                                 << 2 << QStringLiteral("NM_MEDICO") << texto
                                 << QVariant(QStringLiteral("ANTONIO SILVA"));
    QTest::newRow("highest professional")
        << QStringLiteral("select max(CD_MEDICO) as UCODIGO from CS_MEDICOS where "
                          "LOJA = '12'")
        << 1 << QStringLiteral("UCODIGO") << inteiro << QVariant(3);
    QTest::newRow("highest procedure")
        << QStringLiteral("select max(CD_PROCEDIMENTO) as UCODIGO from "
                          "CS_PROCEDIMENTOS where LOJA = '12'")
        << 1 << QStringLiteral("UCODIGO") << texto << QVariant(QStringLiteral("10101012"));
    QTest::newRow("no rows") << QStringLiteral("select * from LOJAS where CODIGO = 'XX'") << 0
                             << QStringLiteral("CODIGO") << texto << QVariant();
    QTest::newRow("quote doubled") << QStringLiteral("select NOME from LOJAS where NOME = 'O''HARA'") << 0
                                   << QStringLiteral("NOME") << texto << QVariant();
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

void TestDataServer::consultasDoCliente()
{
    QFETCH(QString, sql);
    QFETCH(int, linhas);
    QFETCH(QString, coluna);
    QFETCH(int, tipo);
    QFETCH(QVariant, valor);

    MemTable t;
    try {
        t = cliente().pesquisar(sql);
    } catch (const ServerError &e) {
        QFAIL(qPrintable(e.message()));
    }
    if (linhas >= 0)
        QCOMPARE(t.rowCount(), linhas);
    else
        QVERIFY(t.rowCount() <= 1);
    const int i = t.columnIndex(coluna);
    QVERIFY2(i >= 0, qPrintable(coluna));
    QCOMPARE(int(t.columns().at(i).type), tipo);
    if (valor.isValid()) {
        QVERIFY(t.rowCount() > 0);
        QCOMPARE(t.cell(0, i), valor);
    }
}

// Dates written month/day/year by the client compare and sort as dates, and an insert stores that date.
void TestDataServer::datasMesDiaAno()
{
    TestClient c = cliente();
    c.commandos(QStringLiteral("delete from AUTORIZACOES where LOJA = '77'"));
    const QStringList datas = {QStringLiteral("12/31/2023"), QStringLiteral("01/01/2024"),
                               QStringLiteral("02/29/2024"), QStringLiteral("03/31/2024"),
                               QStringLiteral("04/01/2024"), QStringLiteral("11/05/2024")};
    int numero = 900000;
    for (const QString &d : datas) {
        const QString r =
            c.commandos(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, "
                                       "STATUS) values (%1, '77', '%2', '10:00', '1')")
                            .arg(numero++)
                            .arg(d));
        QVERIFY2(r.contains(QLatin1String("OK")), qPrintable(r));
    }
    const MemTable t =
        c.pesquisar(QStringLiteral("select DATA from AUTORIZACOES where LOJA = '77' and DATA >= "
                                   "'01/01/2024' and DATA <= '03/31/2024' order by DATA"));
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.columns().at(0).type, FieldType::Date);
    QCOMPARE(t.cell(0, 0).toDate(), QDate(2024, 1, 1));
    QCOMPARE(t.cell(1, 0).toDate(), QDate(2024, 2, 29));
    QCOMPARE(t.cell(2, 0).toDate(), QDate(2024, 3, 31));

    const MemTable igual = c.pesquisar(
        QStringLiteral("select AUTORIZACAO from AUTORIZACOES where LOJA = '77' and DATA = '11/05/2024'"));
    QCOMPARE(igual.rowCount(), 1);
    const MemTable todas =
        c.pesquisar(QStringLiteral("select DATA from AUTORIZACOES where LOJA = '77' order by DATA desc"));
    QCOMPARE(todas.rowCount(), 6);
    QCOMPARE(todas.cell(0, 0).toDate(), QDate(2024, 11, 5));
    QCOMPARE(todas.cell(5, 0).toDate(), QDate(2023, 12, 31));
    c.commandos(QStringLiteral("delete from AUTORIZACOES where LOJA = '77'"));
}

void TestDataServer::erroDeComandoNaoParaOServidor_data()
{
    QTest::addColumn<bool>("consulta"); // Pesquisar, else Commandos_SQLs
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
    QTest::newRow("attach") << false << QStringLiteral("attach database '/tmp/rz-invasor.sqlite' as INVASOR");
    QTest::newRow("empty command") << false << QString();
}

void TestDataServer::erroDeComandoNaoParaOServidor()
{
    QFETCH(bool, consulta);
    QFETCH(QString, sql);
    TestClient c = cliente();
    const QString erro = erroDe([&] {
        if (consulta)
            c.pesquisar(sql);
        else
            c.commandos(sql);
    });
    QVERIFY2(!erro.isEmpty(), "the statement should have failed");
    // The schema is untouched and the next statement is served.
    const MemTable t = c.pesquisar(QStringLiteral("select CODIGO from LOJAS order by CODIGO"));
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.columnCount(), 1);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/rz-invasor.sqlite")));
}

// A command may open a transaction; the next request on that worker's connection must not run inside it.
void TestDataServer::transacaoNaoPassaDeUmPedido()
{
    QFETCH_GLOBAL(int, backend);
    TestClient c = cliente();
    if (backend == int(TestServer::Backend::Sqlite)) {
        QVERIFY(!erroDe([&] { c.commandos(QStringLiteral("begin")); }).isEmpty());
        return;
    }
    // More requests than worker threads, each on its own connection, so every worker's connection has seen
    // one.
    c.conexao().KeepAlive = false;
    for (int i = 0; i < 40; ++i)
        c.commandos(QStringLiteral("begin"));
    QTest::qWait(20);
    for (int i = 0; i < 40; ++i) {
        // A leftover transaction would turn the query's read-only BEGIN into a warning.
        const MemTable t =
            c.pesquisar(QStringLiteral("select current_setting('transaction_read_only') = 'on' as LIMPO"));
        QVERIFY(t.cell(0, 0).toBool());
    }
}

void TestDataServer::metodosNaoFornecidos_data()
{
    QTest::addColumn<QString>("verbo");
    QTest::addColumn<QString>("metodo");
    QTest::addColumn<QString>("nome");
    QTest::newRow("Excluir") << QStringLiteral("POST") << QStringLiteral("Excluir")
                             << QStringLiteral("Excluir");
    QTest::newRow("XML") << QStringLiteral("GET") << QStringLiteral("XML") << QStringLiteral("XML");
    QTest::newRow("Pesquisar_Cache") << QStringLiteral("GET") << QStringLiteral("Pesquisar_Cache")
                                     << QStringLiteral("Pesquisar_Cache");
    QTest::newRow("DownloadFile") << QStringLiteral("GET") << QStringLiteral("DownloadFile")
                                  << QStringLiteral("DownloadFile");
    QTest::newRow("not in the table")
        << QStringLiteral("GET") << QStringLiteral("Inventado") << QStringLiteral("Inventado");
}

void TestDataServer::metodosNaoFornecidos()
{
    QFETCH(QString, verbo);
    QFETCH(QString, metodo);
    QFETCH(QString, nome);
    TestClient c = cliente();
    const QString erro = erroDe([&] {
        if (verbo == QLatin1String("POST"))
            c.post(metodo, "{}");
        else
            c.get(metodo, {QStringLiteral("x")});
    });
    QVERIFY2(erro.contains(QStringLiteral("TSM.") + nome), qPrintable(erro));
}

void TestDataServer::trocaDeSenhaPeloCodigo_data()
{
    QTest::addColumn<QString>("codigoNoComando");
    QTest::addColumn<int>("operador");
    QTest::newRow("three digits") << QStringLiteral("007") << 7;
    QTest::newRow("four digits") << QStringLiteral("1234") << 1234;
}

// The password change's command, exactly as the client builds it.
void TestDataServer::trocaDeSenhaPeloCodigo()
{
    QFETCH(QString, codigoNoComando);
    QFETCH(int, operador);
    TestClient c = cliente();
    const QString consulta =
        QStringLiteral("select SENHA, USENHA from USUARIOS where CODIGO = %1").arg(operador);
    const MemTable antes = c.pesquisar(consulta);
    QCOMPARE(antes.rowCount(), 1);
    const QVariant senhaAntes = antes.cell(0, 0), usenhaAntes = antes.cell(0, 1);
    const QString nova = CodificaSenha(QStringLiteral("NOVA12"), 6);

    const QString resposta =
        c.commandos(QStringLiteral("update USUARIOS set USENHA = SENHA, SENHA = %1 where CODIGO = %2")
                        .arg(Aspas(nova), Aspas(codigoNoComando)));
    QVERIFY2(resposta.contains(QLatin1String("OK")), qPrintable(resposta));
    const MemTable depois = c.pesquisar(consulta);
    QCOMPARE(depois.cell(0, 0).toString(), nova);
    QCOMPARE(depois.cell(0, 1), senhaAntes);

    c.commandos(QStringLiteral("update USUARIOS set SENHA = %1, USENHA = %2 where CODIGO = %3")
                    .arg(Aspas(senhaAntes.toString()),
                         usenhaAntes.isNull() ? QStringLiteral("null") : Aspas(usenhaAntes.toString()))
                    .arg(operador));
    QCOMPARE(c.pesquisar(consulta).cell(0, 0), senhaAntes);
}

void TestDataServer::salvarEAtualizar()
{
    TestClient c = cliente();
    c.commandos(QStringLiteral("delete from CS_MEDICOS where LOJA = '77'"));
    c.commandos(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '77'"));
    auto profissional = [](int codigo, const char *nome) {
        return QByteArray(
                   R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"77","FCd_Medico":)") +
               QByteArray::number(codigo) + R"(,"FNm_Medico":")" + nome + R"(","FCRM":"CRM 1"}})";
    };
    QVERIFY(!c.salvar(profissional(1, "ANA")).isEmpty());
    const QString duplicado = erroDe([&] { c.salvar(profissional(1, "ANA")); });
    QVERIFY2(!duplicado.isEmpty(), "a second insert of the same key must fail");
    QVERIFY(!c.atualizar(profissional(1, "ANA MARIA O'HARA")).isEmpty());
    // The professionals' import sends new rows through Atualizar.
    QVERIFY(!c.atualizar(profissional(2, "BIA")).isEmpty());
    const MemTable m =
        c.pesquisar(QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '77' "
                                   "order by CD_MEDICO"));
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.cell(0, 1).toString(), QStringLiteral("ANA MARIA O'HARA"));
    QCOMPARE(m.cell(1, 0).toInt(), 2);

    const QByteArray procedimento =
        R"({"type":"UClass_Procedimentos.TCad_Proced","id":1,"fields":{"FLoja":"77","FCd_Procedimento":"00000012","FNm_Procedimento":"RAIO X"}})";
    QVERIFY(!c.salvar(procedimento).isEmpty());
    const MemTable p =
        c.pesquisar(QStringLiteral("select CD_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = '77'"));
    QCOMPARE(p.rowCount(), 1);
    QCOMPARE(p.cell(0, 0).toString(), QStringLiteral("00000012"));

    QVERIFY(!erroDe([&] { c.salvar(R"({"type":"X.TOutra","id":1,"fields":{}})"); }).isEmpty());
    QVERIFY(!erroDe([&] { c.post(QStringLiteral("Salvar"), "not json"); }).isEmpty());
    c.commandos(QStringLiteral("delete from CS_MEDICOS where LOJA = '77'"));
    QCOMPARE(c.commandos(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '77'"))
                 .contains(QLatin1String("OK")),
             true);
}

// The records as the registry windows send them land in their tables; a Salvar of a key that exists is an
// error and leaves the row as it was.
void TestDataServer::registrosDoCliente()
{
    TestClient c = cliente();
    c.commandos(QStringLiteral("delete from CS_MEDICOS where LOJA = '78'"));
    c.commandos(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '78'"));
    TCad_Profiss medico;
    medico.setLoja(QStringLiteral("78"));
    medico.setCd_Medico(41);
    medico.setNm_Medico(QStringLiteral("JOSÉ D'ÁVILA \\ \"ZÉ\""));
    medico.setCRM(QStringLiteral("0012"));
    TCad_Proced procedimento;
    procedimento.setLoja(QStringLiteral("78"));
    procedimento.setCd_Procedimento(QStringLiteral("00000041"));
    procedimento.setNm_Procedimento(QString(99, QLatin1Char('X')));
    const QByteArray jsonMedico = TConvertObjeto::ObjetoParaJSON(medico).value();
    const QByteArray jsonProcedimento = TConvertObjeto::ObjetoParaJSON(procedimento).value();
    QVERIFY(!c.salvar(jsonMedico).isEmpty());
    QVERIFY(!c.salvar(jsonProcedimento).isEmpty());

    const QString outro = QStringLiteral("OUTRO OPERADOR");
    medico.setNm_Medico(outro);
    const QString duplicado = erroDe([&] { c.salvar(TConvertObjeto::ObjetoParaJSON(medico).value()); });
    QVERIFY2(duplicado.contains(QStringLiteral("já cadastrado")), qPrintable(duplicado));
    procedimento.setNm_Procedimento(outro);
    QVERIFY(!erroDe([&] { c.salvar(TConvertObjeto::ObjetoParaJSON(procedimento).value()); }).isEmpty());

    const MemTable m = c.pesquisar(
        QStringLiteral("select LOJA, CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = '78'"));
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.cell(0, 1).toInt(), 41);
    QCOMPARE(m.cell(0, 2).toString(), QStringLiteral("JOSÉ D'ÁVILA \\ \"ZÉ\""));
    QCOMPARE(m.cell(0, 3).toString(), QStringLiteral("0012"));
    const MemTable p = c.pesquisar(
        QStringLiteral("select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = '78'"));
    QCOMPARE(p.rowCount(), 1);
    QCOMPARE(p.cell(0, 0).toString(), QStringLiteral("00000041"));
    QCOMPARE(p.cell(0, 1).toString(), QString(99, QLatin1Char('X')));

    // Atualizar changes the row in place.
    QVERIFY(!c.atualizar(TConvertObjeto::ObjetoParaJSON(medico).value()).isEmpty());
    QCOMPARE(c.pesquisar(QStringLiteral("select NM_MEDICO from CS_MEDICOS where LOJA = '78'"))
                 .cell(0, 0)
                 .toString(),
             outro);
    c.commandos(QStringLiteral("delete from CS_MEDICOS where LOJA = '78'"));
    c.commandos(QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = '78'"));
}

void TestDataServer::verificacaoDeCartao_data()
{
    QTest::addColumn<QString>("fornecedor");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("resposta");
    QTest::newRow("active holder") << "12"
                                   << "7" << titular << "00";
    QTest::newRow("holder via 2") << "12"
                                  << "7" << outroTitular << "00";
    QTest::newRow("blocked holder") << "12"
                                    << "7" << bloqueado << "CARTAO BLOQUEADO";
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
    QString digitoErrado = titular;
    digitoErrado[15] = QChar(u'0' + (titular.at(15).digitValue() + 1) % 10);
    QTest::newRow("wrong check digit") << "12"
                                       << "7" << digitoErrado << "CARTAO INEXISTENTE";
    QTest::newRow("other prefix") << "12"
                                  << "7" << QStringLiteral("5") + titular.mid(1) << "CARTAO INVALIDO";
    QTest::newRow("letters") << "12"
                             << "7"
                             << "91OOO123000001"
                             << "CARTAO INVALIDO";
    QTest::newRow("inactive supplier") << "20"
                                       << "7" << titular << "ESTABELECIMENTO INATIVO";
    QTest::newRow("unknown supplier") << "99"
                                      << "7" << titular << "ESTABELECIMENTO INEXISTENTE";
    QTest::newRow("blocked operator") << "12"
                                      << "9" << titular << "OPERADOR NAO AUTORIZADO";
    QTest::newRow("quote in supplier") << "12' or '1'='1"
                                       << "7" << titular << "ESTABELECIMENTO INEXISTENTE";
}

void TestDataServer::verificacaoDeCartao()
{
    QFETCH(QString, fornecedor);
    QFETCH(QString, operador);
    QFETCH(QString, cartao);
    QFETCH(QString, resposta);
    QCOMPARE(cliente().autoriza(fornecedor, operador, cartao, QStringLiteral("-88"), QString()), resposta);
}

void TestDataServer::autorizacao_data()
{
    QTest::addColumn<QString>("fornecedor");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("resposta"); // "00" stands for "00;NUMBER;AUTORIZADO"
    QTest::addColumn<int>("dependente");
    QTest::newRow("holder") << "12" << titular << mensagem("00000001", "2", "0", "41998765432") << "00" << 0;
    QTest::newRow("holder, 10-digit phone")
        << "12" << titular << mensagem("10101012", "3", "0", "4199876543") << "00" << 0;
    QTest::newRow("dependent") << "12"
                               << "91000123000001" << mensagem("00000002", "1", "1", "") << "00" << 1;
    QTest::newRow("no professional where there is none")
        << "15" << titular << mensagem("40301630", "0", "0", "41998765432") << "00" << 0;
    QTest::newRow("no professional where there are some")
        << "12" << titular << mensagem("00000001", "0", "0", "41998765432") << "PROFISSIONAL NAO CADASTRADO"
        << 0;
    QTest::newRow("professional of another supplier")
        << "12" << titular << mensagem("00000001", "9", "0", "41998765432") << "PROFISSIONAL NAO CADASTRADO"
        << 0;
    QTest::newRow("procedure of another supplier")
        << "12" << titular << mensagem("40301630", "1", "0", "41998765432") << "PROCEDIMENTO NAO CADASTRADO"
        << 0;
    QTest::newRow("dependent code differs")
        << "12"
        << "91000123000001" << mensagem("00000001", "1", "2", "") << "DEPENDENTE NAO CONFERE" << 0;
    QTest::newRow("short phone") << "12" << titular << mensagem("00000001", "1", "0", "419987654")
                                 << "CELULAR INVALIDO" << 0;
    QTest::newRow("53 characters") << "12" << titular
                                   << mensagem("00000001", "1", "0", "41998765432").left(53)
                                   << "MENSAGEM INVALIDA" << 0;
    QTest::newRow("moved separator")
        << "12" << titular << QString(mensagem("00000001", "1", "0", "41998765432")).replace(24, 1, u'0')
        << "MENSAGEM INVALIDA" << 0;
    QTest::newRow("blocked card") << "12" << bloqueado << mensagem("00000001", "1", "0", "4133334444")
                                  << "CARTAO BLOQUEADO" << 0;
}

void TestDataServer::autorizacao()
{
    QFETCH(QString, fornecedor);
    QFETCH(QString, cartao);
    QFETCH(QString, msg);
    QFETCH(QString, resposta);
    QFETCH(int, dependente);
    TestClient c = cliente();
    const QString r = c.autoriza(fornecedor, QStringLiteral("7"), cartao, QStringLiteral("0"), msg);
    if (resposta != QLatin1String("00")) {
        QCOMPARE(r, resposta);
        return;
    }
    const QStringList campos = r.split(QLatin1Char(';'));
    QCOMPARE(campos.size(), 3);
    QCOMPARE(campos.at(0), QStringLiteral("00"));
    QCOMPARE(campos.at(2), QStringLiteral("AUTORIZADO"));
    bool ok = false;
    const int numero = campos.at(1).toInt(&ok);
    QVERIFY(ok && numero > 0);

    const MemTable t =
        c.pesquisar(QStringLiteral("select LOJA, DATA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, "
                                   "CD_DEPENDENTE, CD_MEDICO, STATUS from AUTORIZACOES where "
                                   "AUTORIZACAO = %1")
                        .arg(numero));
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.cell(0, 0).toString(), fornecedor);
    QCOMPARE(t.cell(0, 1).toDate(), QDate::currentDate());
    QCOMPARE(t.cell(0, 2).toString(), cartao.size() == 16 ? cartao.mid(6, 2) : cartao.left(2));
    QCOMPARE(t.cell(0, 4).toString(), cartao.size() == 16 ? cartao.mid(9, 6) : cartao.mid(2, 6));
    if (cartao.size() == 16)
        QCOMPARE(t.cell(0, 3).toString(), cartao.mid(8, 1) + cartao.mid(15, 1));
    QCOMPARE(PreencheEsquerda(t.cell(0, 5).toString(), 8, QLatin1Char('0')), msg.mid(16, 8));
    QCOMPARE(t.cell(0, 6).toInt(), dependente);
    QCOMPARE(t.cell(0, 7).toInt(), msg.mid(25, 8).toInt());
    QCOMPARE(t.cell(0, 8).toString(), QStringLiteral("1"));
}

// Several operators at once: every authorization gets its own number and row, every query its own answer.
void TestDataServer::clientesSimultaneos()
{
    QFETCH_GLOBAL(int, backend);
    constexpr int nThreads = 8, nVezes = 12;
    const auto [falhas, numeros] = autorizaAoMesmoTempo(
        {m_servidores.at(backend)->port()}, nThreads, nVezes, QLatin1Char('4'),
        [](TestClient &c, int t, int i) {
            const QString marca = QStringLiteral("T%1-%2").arg(t).arg(i);
            const MemTable m = c.pesquisar(
                QStringLiteral("select CODIGO, '%1' as MARCA from LOJAS where CODIGO = '12'").arg(marca));
            return m.rowCount() == 1 && m.cell(0, 1).toString() == marca
                       ? QString()
                       : QStringLiteral("query answer mixed up for ") + marca;
        });
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
    QCOMPARE(numeros.size(), nThreads * nVezes);

    const MemTable t = cliente().pesquisar(
        QStringLiteral(
            "select AUTORIZACAO, CELULAR from AUTORIZACOES where AUTORIZACAO >= %1 and USUARIO = 1234")
            .arg(numeros.firstKey()));
    QCOMPARE(t.rowCount(), nThreads * nVezes);
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.cell(r, 1).toString(), numeros.value(t.cell(r, 0).toInt()));
}

// Two server processes on one database hand out each authorization number once, and a number a client
// command wrote by itself makes no authorization fail.
void TestDataServer::doisServidoresNumUnicoBanco()
{
    QFETCH_GLOBAL(int, backend);
    TestServer segundo;
    QString erro;
    QVERIFY2(segundo.startOnDatabaseOf(*m_servidores.at(backend), TestServer::Backend(backend), erro),
             qPrintable(erro));
    const QList<quint16> portas = {m_servidores.at(backend)->port(), segundo.port()};

    TestClient c = cliente();
    const int maior =
        c.pesquisar(QStringLiteral("select max(AUTORIZACAO) as M from AUTORIZACOES")).cell(0, 0).toInt();
    for (int n : {maior + 1, maior + 2})
        c.commandos(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, STATUS) values "
                                   "(%1, '78', '05/02/2024', '10:00', '1')")
                        .arg(n));

    constexpr int nThreads = 6, nVezes = 10;
    const auto [falhas, numeros] = autorizaAoMesmoTempo(portas, nThreads, nVezes, QLatin1Char('3'));
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
    QCOMPARE(numeros.size(), nThreads * nVezes);
    QVERIFY(numeros.firstKey() > maior + 2);

    const MemTable t = c.pesquisar(QStringLiteral("select AUTORIZACAO, CELULAR from AUTORIZACOES where "
                                                  "CELULAR like '3_%' and USUARIO = 1234"));
    QCOMPARE(t.rowCount(), nThreads * nVezes);
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.cell(r, 1).toString(), numeros.value(t.cell(r, 0).toInt()));
    c.commandos(QStringLiteral("delete from AUTORIZACOES where LOJA = '78'"));
}

// A database made before the numbers came from the database (PostgreSQL: without the sequence) goes on after
// its highest number once a server starts on it.
void TestDataServer::numeracaoContinuaEmBancoExistente()
{
    QFETCH_GLOBAL(int, backend);
    TestClient c = cliente();
    const int maior =
        c.pesquisar(QStringLiteral("select max(AUTORIZACAO) as M from AUTORIZACOES")).cell(0, 0).toInt() + 40;
    c.commandos(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, STATUS) values "
                               "(%1, '78', '05/02/2024', '10:00', '1')")
                    .arg(maior));
    QString erro;
    if (backend == int(TestServer::Backend::Postgres))
        QVERIFY2(TestServer::runAsOwner(QStringLiteral("drop sequence AUTORIZACOES_NUMERO"), erro),
                 qPrintable(erro));
    TestServer outro;
    QVERIFY2(outro.startOnDatabaseOf(*m_servidores.at(backend), TestServer::Backend(backend), erro),
             qPrintable(erro));
    const QString r = TestClient(outro.port())
                          .autoriza(QStringLiteral("12"), QStringLiteral("7"), titular, QStringLiteral("0"),
                                    mensagem("00000001", "1", "0", "41998765432"));
    QCOMPARE(r, QStringLiteral("00;%1;AUTORIZADO").arg(maior + 1));
    c.commandos(QStringLiteral("delete from AUTORIZACOES where LOJA = '78'"));
}

void TestDataServer::ajudaELinhaDeComando()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("back-end independent");
    QProcess p;
    p.start(TestServer::executable(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray texto = p.readAllStandardOutput();
    for (const char *opcao : {"--port", "--db", "--config"})
        QVERIFY2(texto.contains(opcao), opcao);

    p.start(TestServer::executable(), {QStringLiteral("--port"), QStringLiteral("abc")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("--port"));
}

void TestDataServer::caminhoDaChamada_data()
{
    QTest::addColumn<QByteArray>("alvo");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("metodo");
    QTest::addColumn<QStringList>("parametros");
    QTest::newRow("no parameters") << QByteArray("/datasnap/rest/TSM/Versao/") << true << "Versao"
                                   << QStringList();
    QTest::newRow("quoted POST name")
        << QByteArray("/datasnap/rest/TSM/%22Salvar%22/") << true << "\"Salvar\"" << QStringList();
    QTest::newRow("encoded slash and question mark")
        << QByteArray("/datasnap/rest/TSM/Pesquisar/select%20%27a%2Fb%3F%27%20as%20X/") << true << "Pesquisar"
        << QStringList{QStringLiteral("select 'a/b?' as X")};
    QTest::newRow("UTF-8 escapes") << QByteArray("/datasnap/rest/TSM/EchoString/S%C3%83O/") << true
                                   << "EchoString" << QStringList{QStringLiteral("SÃO")};
    QTest::newRow("empty last parameter")
        << QByteArray("/datasnap/rest/TSM/Exec_Autoriza_Solavi/12/7/123/-88/1//") << true
        << "Exec_Autoriza_Solavi"
        << QStringList{QStringLiteral("12"),  QStringLiteral("7"), QStringLiteral("123"),
                       QStringLiteral("-88"), QStringLiteral("1"), QString()};
    QTest::newRow("request filter") << QByteArray("/datasnap/rest/TSM/EchoString/a/?ss.r=1") << true
                                    << "EchoString" << QStringList{QStringLiteral("a")};
    QTest::newRow("no final slash") << QByteArray("/datasnap/rest/TSM/EchoString/a") << true << "EchoString"
                                    << QStringList{QStringLiteral("a")};
    QTest::newRow("other class") << QByteArray("/datasnap/rest/TOutro/Versao/") << false << QString()
                                 << QStringList();
    QTest::newRow("other context") << QByteArray("/rest/TSM/Versao/") << false << QString() << QStringList();
    QTest::newRow("no method") << QByteArray("/datasnap/rest/TSM/") << false << QString() << QStringList();
}

void TestDataServer::caminhoDaChamada()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Sqlite))
        QSKIP("back-end independent");
    QFETCH(QByteArray, alvo);
    QFETCH(bool, valido);
    QFETCH(QString, metodo);
    QFETCH(QStringList, parametros);
    QString m;
    QStringList p;
    QCOMPARE(HttpServer::analisaCaminho(alvo.toStdString(), m, p), valido);
    if (valido) {
        QCOMPARE(m, metodo);
        QCOMPARE(p, parametros);
    }
}

namespace {
enum class Envio
{
    DeUmaVez,       // the whole request at once
    CabecalhoLento, // the request line, then one header line every 700 ms
    CorpoSemFim,    // a chunked body that never ends
};

// Sends a raw request and gives the status of the reply, 0 when none came within 15 s.
int statusDe(quint16 porta, const QByteArray &pedido, Envio envio, QByteArray *resposta = nullptr)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    if (!s.waitForConnected(5000))
        return 0;
    s.write(pedido);
    s.waitForBytesWritten(5000);
    QElapsedTimer relogio;
    relogio.start();
    QByteArray lido;
    const QByteArray pedaco = QByteArray("10000\r\n") + QByteArray(0x10000, 'a') + "\r\n";
    while (relogio.elapsed() < 15000 && !lido.contains("\r\n\r\n")) {
        if (envio == Envio::CabecalhoLento) {
            s.write("X-Lento: 1\r\n");
            s.flush();
        } else if (envio == Envio::CorpoSemFim && s.state() == QAbstractSocket::ConnectedState) {
            s.write(pedaco);
            s.flush();
        }
        if (s.waitForReadyRead(envio == Envio::CabecalhoLento ? 700 : 20))
            lido += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState && !s.bytesAvailable())
            break;
    }
    // The body as its length says.
    const qsizetype fimCabecalho = lido.indexOf("\r\n\r\n");
    const QRegularExpressionMatch tamanho = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"),
                                                               QRegularExpression::CaseInsensitiveOption)
                                                .match(QString::fromLatin1(lido.left(fimCabecalho)));
    const qsizetype esperado = tamanho.hasMatch() ? fimCabecalho + 4 + tamanho.captured(1).toLongLong() : 0;
    while (lido.size() < esperado && (s.bytesAvailable() || s.waitForReadyRead(5000)))
        lido += s.readAll();
    if (resposta)
        *resposta = lido;
    if (!lido.startsWith("HTTP/1.1 "))
        return 0;
    return lido.mid(9, 3).toInt();
}

QByteArray get(const QString &metodo, const QString &parametro)
{
    return "GET /datasnap/rest/TSM/" + metodo.toUtf8() + "/" + QUrl::toPercentEncoding(parametro) +
           "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
} // namespace

void TestDataServer::pedidosHostis_data()
{
    QTest::addColumn<QByteArray>("pedido");
    QTest::addColumn<int>("envio");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("texto"); // part of the error text, when the reply carries one

    const QByteArray linha = "GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("slow headers") << linha << int(Envio::CabecalhoLento) << 408 << QString();
    QTest::newRow("header flood") << linha +
                                         QByteArray("X-Enchente: aaaaaaaaaaaaaaaaaaaa\r\n").repeated(5000) +
                                         "\r\n"
                                  << int(Envio::DeUmaVez) << 431 << QString();
    QTest::newRow("header bytes over the cap")
        << linha + "X-Grande: " + QByteArray(6000, 'a') + "\r\nX-Outro: " + QByteArray(6000, 'a') +
               "\r\nX-Mais: " + QByteArray(6000, 'a') + "\r\n\r\n"
        << int(Envio::DeUmaVez) << 431 << QString();
    QTest::newRow("endless chunked body")
        << QByteArray("POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n")
        << int(Envio::CorpoSemFim) << 413 << QString();
    QTest::newRow("declared body over the cap")
        << QByteArray("POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Length: 900000000\r\n\r\n")
        << int(Envio::DeUmaVez) << 413 << QString();
    const QByteArray post = "POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("negative Content-Length")
        << post + "Content-Length: -1\r\n\r\n"
        << int(Envio::DeUmaVez) << 400 << QStringLiteral("Content-Length");
    QTest::newRow("Content-Length of 2^64+1")
        << post + "Content-Length: 18446744073709551617\r\n\r\n"
        << int(Envio::DeUmaVez) << 400 << QStringLiteral("Content-Length");
    QTest::newRow("Content-Length not a number")
        << post + "Content-Length: 12abc\r\n\r\n"
        << int(Envio::DeUmaVez) << 400 << QStringLiteral("Content-Length");
    QTest::newRow("two Content-Lengths that differ")
        << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n{\"a\":1}" << int(Envio::DeUmaVez) << 400
        << QStringLiteral("Content-Length");
    QTest::newRow("request line of 1 MiB")
        << "GET /datasnap/rest/TSM/EchoString/" + QByteArray(1 << 20, 'a') +
               "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        << int(Envio::DeUmaVez) << 414 << QStringLiteral("Linha do pedido");
    QTest::newRow("header value over 8 KiB") << linha + "X-Longo: " + QByteArray(9000, 'a') + "\r\n\r\n"
                                             << int(Envio::DeUmaVez) << 431 << QStringLiteral("Cabeçalhos");
    QTest::newRow("long statement")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                              "select count(*) from c"))
        << int(Envio::DeUmaVez) << 500 << QStringLiteral("tempo|timeout");
    QTest::newRow("reply over the cap")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral(
                   "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000) "
                   "select x, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' as T from c"))
        << int(Envio::DeUmaVez) << 500 << QStringLiteral("limite de 1 MiB");
    QTest::newRow("write through Pesquisar")
        << get(QStringLiteral("Pesquisar"), QStringLiteral("delete from LOJAS where CODIGO = '20'"))
        << int(Envio::DeUmaVez) << 500 << QStringLiteral("leitura|read-only");
    QTest::newRow("write returning rows through Pesquisar")
        << get(QStringLiteral("Pesquisar"),
               QStringLiteral("update LOJAS set NOME = 'X' where CODIGO = '20' returning CODIGO"))
        << int(Envio::DeUmaVez) << 500 << QStringLiteral("leitura|read-only");
    QTest::newRow("read then write") << get(QStringLiteral("Pesquisar"),
                                            QStringLiteral("select 1; delete from LOJAS where CODIGO = '20'"))
                                     << int(Envio::DeUmaVez) << 500 << QStringLiteral("multiple");
    QTest::newRow("pointer function")
        << get(QStringLiteral("Pesquisar"), QStringLiteral("select fts3_tokenizer('simple')"))
        << int(Envio::DeUmaVez) << 500 << QStringLiteral("fts3_tokenizer");
}

// Each hostile request gets its status, changes nothing, and a good request is answered right after.
void TestDataServer::pedidosHostis()
{
    QFETCH(QByteArray, pedido);
    QFETCH(int, envio);
    QFETCH(int, status);
    QFETCH(QString, texto);
    TestServer &servidor = servidorLimitado();
    QByteArray resposta;
    QCOMPARE(statusDe(servidor.port(), pedido, Envio(envio), &resposta), status);
    if (!texto.isEmpty()) {
        const QString corpo = QString::fromUtf8(resposta.mid(resposta.indexOf("\r\n\r\n") + 4));
        QVERIFY2(corpo.contains(QRegularExpression(texto, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(corpo));
        QVERIFY2(!corpo.contains(QLatin1String("not an error")), qPrintable(corpo));
    }

    TestClient c(servidor.port());
    QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));
    const MemTable t = c.pesquisar(QStringLiteral("select NOME from LOJAS where CODIGO = '20'"));
    QCOMPARE(t.rowCount(), 1);
    QVERIFY(t.cell(0, 0).toString() != QLatin1String("X"));
}

// More slow clients than database workers: a good request is still answered while they are all connected.
void TestDataServer::clientesLentosNaoPrendemOServidor()
{
    TestServer &servidor = servidorLimitado();
    std::vector<std::unique_ptr<QTcpSocket>> lentos;
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, servidor.port());
        QVERIFY(s->waitForConnected(5000));
        s->write("GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: 1\r\n");
        s->flush();
        lentos.push_back(std::move(s));
    }
    // Idle connections too, that never send a byte.
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, servidor.port());
        QVERIFY(s->waitForConnected(5000));
        lentos.push_back(std::move(s));
    }
    QTest::qWait(100);
    TestClient c(servidor.port());
    QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));
    QCOMPARE(c.pesquisar(QStringLiteral("select CODIGO from LOJAS where CODIGO = '12'")).rowCount(), 1);
    // Answered while every slow client was still waiting for its own reply.
    for (const auto &s : lentos) {
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
        QVERIFY2(s->bytesAvailable() == 0, s->peek(200).constData());
    }
}

// One database worker and no practical time limit: a statement whose client hung up must stop, or the next
// request would wait for it.
void TestDataServer::comandoParaQuandoOClienteSai()
{
    QFETCH_GLOBAL(int, backend);
    TestServer servidor;
    QString erro;
    QVERIFY2(servidor.start(TestServer::Backend(backend), erro,
                            {QStringLiteral("--threads"), QStringLiteral("1")},
                            {{QStringLiteral("Servidor/TempoComando"), 3600}}),
             qPrintable(erro));
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, servidor.port());
        QVERIFY(s.waitForConnected(5000));
        s.write(get(QStringLiteral("Pesquisar"),
                    QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                   "select count(*) from c")));
        QVERIFY(s.waitForBytesWritten(5000));
        QTest::qWait(500); // the statement is running
        s.abort();
    }
    QCOMPARE(statusDe(servidor.port(), get(QStringLiteral("Versao"), QString()), Envio::DeUmaVez), 200);
}

// Past the connection cap a client is told at once that the server is busy, instead of waiting in a queue
// behind the connections that hold it; once they leave, requests are served again.
void TestDataServer::conexoesAlemDoLimite()
{
    QFETCH_GLOBAL(int, backend);
    TestServer servidor;
    QString erro;
    QVERIFY2(
        servidor.start(TestServer::Backend(backend), erro, {}, {{QStringLiteral("Servidor/Conexoes"), 2}}),
        qPrintable(erro));
    auto ociosas = std::make_unique<std::array<QTcpSocket, 2>>();
    for (QTcpSocket &s : *ociosas) {
        s.connectToHost(QHostAddress::LocalHost, servidor.port());
        QVERIFY(s.waitForConnected(5000));
    }
    QTest::qWait(200); // both taken by the server
    QCOMPARE(statusDe(servidor.port(), get(QStringLiteral("Versao"), QString()), Envio::DeUmaVez), 503);
    ociosas.reset();
    QTRY_COMPARE(statusDe(servidor.port(), get(QStringLiteral("Versao"), QString()), Envio::DeUmaVez), 200);
}

void TestDataServer::prazoDoBanco_data()
{
    QTest::addColumn<int>("trava"); // ms another transaction holds the authorizations
    QTest::addColumn<bool>("gravada");
    QTest::newRow("released within the deadline: written, answered") << 700 << true;
    QTest::newRow("held past the deadline: rolled back, refused") << 4500 << false;
}

// An operator's open transaction holds the authorizations. The data server waits for it within its own
// deadline (PrazoBanco, 2 s here), and then either has written the row and answers its number, or answers
// before the lock is gone that the database is unavailable, with a reference that its log gives with the
// driver's text, and nothing is written.
void TestDataServer::prazoDoBanco()
{
    QFETCH_GLOBAL(int, backend);
    QFETCH(int, trava);
    QFETCH(bool, gravada);
    TestServer *servidor = &servidorComPrazo();
    QString erroTrava;
    bool travou = false;
    std::unique_ptr<QThread> outra(QThread::create(
        [&] { travou = servidor->lockAuthorizations(TestServer::Backend(backend), trava, erroTrava); }));
    outra->start();
    QTest::qWait(300); // the lock is taken

    TestClient c(servidor->port());
    const QString fone = QStringLiteral("5%1").arg(trava, 10, 10, QLatin1Char('0'));
    const QString resposta = erroDe([&] {
        const QString r = c.autoriza(QStringLiteral("12"), QStringLiteral("7"), titular, QStringLiteral("0"),
                                     mensagem("00000001", "1", "0", fone));
        throw ServerError(r);
    });
    const bool travaAindaPresa = outra->isRunning();
    QVERIFY(outra->wait(10000));
    QVERIFY2(travou, qPrintable(erroTrava));
    const MemTable linhas =
        c.pesquisar(QStringLiteral("select AUTORIZACAO from AUTORIZACOES where CELULAR = '%1'").arg(fone));
    if (gravada) {
        QVERIFY2(resposta.startsWith(QLatin1String("00;")), qPrintable(resposta));
        QCOMPARE(linhas.rowCount(), 1);
        QCOMPARE(linhas.cell(0, 0).toString(), resposta.section(QLatin1Char(';'), 1, 1));
        return;
    }
    static const QRegularExpression texto(QStringLiteral(
        "^Banco de dados indisponível; tente novamente em instantes\\. \\(referência (\\d+)\\)$"));
    const QRegularExpressionMatch m = texto.match(resposta);
    QVERIFY2(m.hasMatch(), qPrintable(resposta));
    QVERIFY2(travaAindaPresa, "the answer waited for the lock instead of the deadline");
    QCOMPARE(linhas.rowCount(), 0);
    const QString log = QString::fromUtf8(servidor->errors());
    QVERIFY2(log.contains(QStringLiteral("referência %1, Exec_Autoriza_Solavi: ").arg(m.captured(1))),
             qPrintable(log));
}

// The COMMIT itself outlives the deadline (a deferred trigger sleeps at commit time): the server cannot know
// whether it was written, and says so instead of refusing or confirming.
void TestDataServer::commitSemResposta()
{
    QFETCH_GLOBAL(int, backend);
    if (backend != int(TestServer::Backend::Postgres))
        QSKIP("SQLite commits inside the server's process, with the write lock held: no answer to lose");
    TestServer &servidor = servidorComPrazo();
    QString erro;
    QVERIFY2(TestServer::runAsOwner(
                 QStringLiteral("create function RZ_DEMORA() returns trigger language plpgsql as "
                                "$$ begin perform pg_sleep(4); return null; end $$; "
                                "create constraint trigger RZ_DEMORA after insert on AUTORIZACOES deferrable "
                                "initially deferred for each row execute function RZ_DEMORA()"),
                 erro),
             qPrintable(erro));
    struct Remove
    {
        ~Remove()
        {
            QString e;
            TestServer::runAsOwner(
                QStringLiteral("drop trigger RZ_DEMORA on AUTORIZACOES; drop function RZ_DEMORA()"), e);
        }
    } remove;
    TestClient c(servidor.port());
    const QString resposta = erroDe([&] {
        throw ServerError(c.autoriza(QStringLiteral("12"), QStringLiteral("7"), titular, QStringLiteral("0"),
                                     mensagem("00000001", "1", "0", "51234567890")));
    });
    static const QRegularExpression texto(QStringLiteral(
        "^O banco de dados não confirmou a gravação da autorização; ela pode ter sido registrada\\. "
        "Confira no Relatório Autorizações antes de repetir\\. \\(referência \\d+\\)$"));
    QVERIFY2(texto.match(resposta).hasMatch(), qPrintable(resposta));
}

void TestDataServer::bodyForms_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("resposta"); // the result, or part of the error text

    const QByteArray comando = "update LOJAS set NOME = NOME where CODIGO = '12'";
    const QString umaLinha = QStringLiteral("OK - 1 registro(s) afetado(s)");
    const QString semComando = QStringLiteral("Comando não informado");
    QTest::newRow("the parameter as the body") << R"({"COMANDO":")" + comando + R"("})" << umaLinha;
    QTest::newRow("the parameter in _parameters")
        << R"({"_parameters":[{"COMANDO":")" + comando + R"("}]})" << umaLinha;
    QTest::newRow("escapes")
        << QByteArray(R"({"COMANDO":"update LOJAS set NOME = NOME where CODIGO = \u002712\u0027"})")
        << umaLinha;
    QTest::newRow("other members around it")
        << R"({"X":[1,{"Y":null}],"COMANDO":")" + comando + R"(","Z":true})" << umaLinha;
    QTest::newRow("not JSON") << QByteArray("COMANDO=") + comando << semComando;
    QTest::newRow("text after the object") << R"({"COMANDO":")" + comando + R"("} x)" << semComando;
    QTest::newRow("a NUL after the object")
        << R"({"COMANDO":")" + comando + R"("})" + QByteArray(1, '\0') + "x" << semComando;
    QTest::newRow("command not a text") << QByteArray(R"({"COMANDO":12})") << semComando;
    QTest::newRow("blank command") << QByteArray(R"({"COMANDO":" \t "})") << semComando;
    QTest::newRow("parameter not an object") << QByteArray(R"({"_parameters":["x"]})") << semComando;
    QTest::newRow("invalid UTF-8") << R"({"COMANDO":")" + comando + "\xff\xfe" + R"("})" << semComando;
    QTest::newRow("nested deeper than any parameter")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << semComando;
}

// Commandos_SQLs bodies as the protocol allows them, and bodies that are not a command: an error reply, and
// the server goes on.
void TestDataServer::bodyForms()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QString, resposta);
    TestClient c = cliente();
    QString obtido;
    try {
        obtido = c.post(QStringLiteral("Commandos_SQLs"), corpo).at(0).toString();
    } catch (const ServerError &e) {
        obtido = e.message();
    }
    QVERIFY2(obtido.contains(resposta), qPrintable(obtido));
    QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));
}

// Bodies in flight share a memory budget: a body that would pass it waits while another holds its share and
// is then told the server is busy, in the protocol's error form; one that could never fit is refused at once;
// once the share is given back, the same body is served.
void TestDataServer::bodiesBeyondTheBudget()
{
    QFETCH_GLOBAL(int, backend);
    TestServer servidor;
    QString erro;
    // 1 MiB of budget: a body is counted three times, so one of 300,000 bytes fits and two do not.
    QVERIFY2(servidor.start(TestServer::Backend(backend), erro, {},
                            {{QStringLiteral("Servidor/MemoriaCorpos"), 1},
                             {QStringLiteral("Servidor/EsperaLeitura"), 1},
                             {QStringLiteral("Servidor/PrazoPedido"), 30}}),
             qPrintable(erro));
    const QByteArray cabeca = "POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: text/plain;charset=UTF-8\r\n";
    auto pedido = [&](qsizetype tamanho) {
        const QByteArray inicio = R"({"COMANDO":"update LOJAS set NOME = NOME where CODIGO = '12' -- )";
        const QByteArray fim = R"("})";
        return cabeca + "Content-Length: " + QByteArray::number(tamanho) + "\r\n\r\n" + inicio +
               QByteArray(tamanho - inicio.size() - fim.size(), 'a') + fim;
    };
    const QByteArray cabe = pedido(300000);

    // Another client holds its share: its head is in, its body trickles a byte every 200 ms.
    std::atomic<bool> parar = false;
    std::atomic<bool> dentro = false;
    std::unique_ptr<QThread> ocupante(QThread::create([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, servidor.port());
        if (!s.waitForConnected(5000))
            return;
        qsizetype enviado = cabe.indexOf("\r\n\r\n") + 4 + 10;
        s.write(cabe.left(enviado));
        s.waitForBytesWritten(5000);
        dentro = true;
        while (!parar && s.state() == QAbstractSocket::ConnectedState) {
            QThread::msleep(200);
            s.write(cabe.mid(enviado++, 1));
            s.waitForBytesWritten(1000);
        }
        s.abort();
    }));
    ocupante->start();
    QTRY_VERIFY(dentro.load());
    QTest::qWait(300);

    QByteArray resposta;
    QCOMPARE(statusDe(servidor.port(), cabe, Envio::DeUmaVez, &resposta), 503);
    QVERIFY2(resposta.contains("{\"error\":\"Servidor ocupado"), resposta.constData());
    QCOMPARE(statusDe(servidor.port(), pedido(400000), Envio::DeUmaVez, &resposta), 413);
    // Small requests do not wait for the budget.
    TestClient c(servidor.port());
    QCOMPARE(c.versao(), QStringLiteral(RZ_PROJECT_VERSION));

    parar = true;
    QVERIFY(ocupante->wait(5000));
    QTRY_COMPARE(statusDe(servidor.port(), cabe, Envio::DeUmaVez, &resposta), 200);
    QVERIFY2(resposta.contains("OK - 1 registro(s) afetado(s)"), resposta.constData());
}

QTEST_GUILESS_MAIN(TestDataServer)
#include "tst_dataserver.moc"
