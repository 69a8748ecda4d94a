/*
 * Serves the TSM methods of the data server. call() maps the HTTP verb and method to a server
 * name, looks that name up in a fixed table and passes the URL parameters or the JSON body to one
 * handler, all inside one Database::RequestScope. Pesquisar runs a client query, or returns a
 * canned reply file read once at construction. Commandos_SQLs runs one client statement, and
 * Salvar and Atualizar write a professional or a procedure in one transaction.
 * Exec_Autoriza_Solavi checks supplier, operator, card and a fixed-width message before it records
 * an authorization. Database errors become client texts in databaseFailure.
 */
#include "standins/dataserver/TsmMethods.h"

#include "common/uFuncoes.h"
#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/JsonParameter.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// What the server does for a method of its table.
enum class Handler
{
    // Listed in the table, but call() answers that the server does not provide the method, which
    // differs from the reply for an unknown name.
    NotProvided,
    Pesquisar,
    CommandosSqls,
    Salvar,
    Atualizar,
    Versao,
    EchoString,
    ReverseString,
    ExecAutorizaSolavi,
};

// One table entry; findMethod compares the name exactly, so case matters.
struct Method
{
    QLatin1StringView name;
    Handler handler;
};

// The server class's method table, in its order; those without a handler answer that they are not provided.
// clang-format off
constexpr Method kMethodTable[] = {
    {QLatin1StringView("DSServerModuleCreate"),           Handler::NotProvided},
    {QLatin1StringView("DSServerModuleDestroy"),          Handler::NotProvided},
    {QLatin1StringView("XML"),                            Handler::NotProvided},
    {QLatin1StringView("EchoString"),                     Handler::EchoString},
    {QLatin1StringView("ReverseString"),                  Handler::ReverseString},
    {QLatin1StringView("Salvar"),                         Handler::Salvar},
    {QLatin1StringView("Atualizar"),                      Handler::Atualizar},
    {QLatin1StringView("Excluir"),                        Handler::NotProvided},
    {QLatin1StringView("Pesquisar"),                      Handler::Pesquisar},
    {QLatin1StringView("Pesquisar_Cache"),                Handler::NotProvided},
    {QLatin1StringView("Busca_Objeto"),                   Handler::NotProvided},
    {QLatin1StringView("Busca_Objeto_Cache"),             Handler::NotProvided},
    {QLatin1StringView("Letra_Maiscula"),                 Handler::NotProvided},
    {QLatin1StringView("Commandos_SQLs"),                 Handler::CommandosSqls},
    {QLatin1StringView("Comandos_SQL_Lista_Objetos"),     Handler::NotProvided},
    {QLatin1StringView("Salvar_Foto"),                    Handler::NotProvided},
    {QLatin1StringView("Retorna_DataSets"),               Handler::NotProvided},
    {QLatin1StringView("Retorna_DataSets_Cache"),         Handler::NotProvided},
    {QLatin1StringView("DownloadFile"),                   Handler::NotProvided},
    {QLatin1StringView("DownloadFile_Cache"),             Handler::NotProvided},
    {QLatin1StringView("UploadFile"),                     Handler::NotProvided},
    {QLatin1StringView("Salvar_Documento"),               Handler::NotProvided},
    {QLatin1StringView("Repara_Sequencia"),               Handler::NotProvided},
    {QLatin1StringView("Salvar_DML"),                     Handler::NotProvided},
    {QLatin1StringView("Download_QualquerArquivo"),       Handler::NotProvided},
    {QLatin1StringView("Download_QualquerArquivo_Cache"), Handler::NotProvided},
    {QLatin1StringView("Download_File_JSON"),             Handler::NotProvided},
    {QLatin1StringView("pUploadFileJSON"),                Handler::NotProvided},
    {QLatin1StringView("Versao"),                         Handler::Versao},
    {QLatin1StringView("Exec_Autoriza_Solavi"),           Handler::ExecAutorizaSolavi},
};
// clang-format on

const Method *findMethod(const QString &name)
{
    // A linear scan of the table: the first exact match wins, and a name not listed gives null,
    // which call() reports as not found.
    for (const Method &m : kMethodTable)
        if (name == m.name)
            return &m;
    return nullptr;
}

// The database away, full or lost during a commit: a text of our own with a reference, the driver's text
// (host and port included) with the same reference in the server's log only.
RestReply databaseFailure(const QString &method, const DatabaseError &e)
{
    using Kind = DatabaseError::Kind;
    // A statement's own failure goes to the client with the database's message and no reference;
    // only the other kinds are logged below.
    if (e.kind() == Kind::Statement)
        return RestReply::error(e.message());
    // Random start, so that the references of several servers (and of a restarted one) do not meet.
    static std::atomic<quint32> nextReference{QRandomGenerator::system()->bounded(10000000u, 90000000u)};
    // Post-increment on an atomic, so requests failing at the same time still get distinct
    // references, e.g. 12345678 and then 12345679.
    const quint32 reference = nextReference++;
    // The driver's full text, with timestamp and reference, goes to stderr only; the client gets
    // the reference alone to quote back.
    std::fprintf(stderr, "%s standin-dataserver: referência %u, %s: %s\n",
                 QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData(), reference,
                 method.toUtf8().constData(), e.message().toUtf8().constData());
    std::fflush(stderr);
    // Authorization failures get texts that name the authorization, so the operator knows which
    // record to look for.
    const bool authorization = method == QLatin1String("Exec_Autoriza_Solavi");
    QString text;
    switch (e.kind()) {
    case Kind::DiskFull:
        text = authorization
                   ? QStringLiteral("Não foi possível gravar a autorização: o banco de dados está sem "
                                    "espaço.")
                   : QStringLiteral("Não foi possível concluir: o banco de dados está sem espaço.");
        break;
    // The commit's outcome is unknown, so the client is told to check before repeating, which
    // could otherwise record the same thing twice.
    case Kind::Uncertain:
        text = authorization ? QStringLiteral("O banco de dados não confirmou a gravação da autorização; ela "
                                              "pode ter sido registrada. Confira no Relatório Autorizações "
                                              "antes de repetir.")
                             : QStringLiteral("O banco de dados não confirmou a gravação; ela pode ter sido "
                                              "registrada. Confira antes de repetir.");
        break;
    // Every other kind gets the generic retry text.
    default:
        text = QStringLiteral("Banco de dados indisponível; tente novamente em instantes.");
        break;
    }
    // E.g. reference 12345678 gives "Banco de dados indisponível; tente novamente em instantes.
    // (referência 12345678)".
    return RestReply::error(text + QStringLiteral(" (referência %1)").arg(reference));
}

// True only for a non-empty string of ASCII 0–9; the empty case is false, so a blank field fails
// the checks in authorize.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.cbegin(), s.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Brings a stored procedure code to eight characters to compare with the message's field: trimmed,
// a longer code keeps its last eight, e.g. "1234567890" gives "34567890", and a shorter one goes
// through PreencheEsquerda with width 8 and '0'.
QString eightDigits(const QString &code)
{
    const QString t = code.trimmed();
    return t.size() >= 8 ? t.right(8) : PreencheEsquerda(t, 8, QLatin1Char('0'));
}

} // namespace

// Status 200 with the value in a one-element array, e.g. "OK" gives {"result":["OK"]}.
RestReply RestReply::result(const QJsonValue &value)
{
    RestReply r;
    r.status = 200;
    QJsonObject o;
    o.insert(QStringLiteral("result"), QJsonArray{value});
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

// The body is {"error": message} in compact JSON, with the status the caller passes.
RestReply RestReply::error(const QString &message, int status)
{
    RestReply r;
    r.status = status;
    QJsonObject o;
    o.insert(QStringLiteral("error"), message);
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

TsmMethods::TsmMethods(Database &database, ServerConfig config)
    : m_database(database), m_config(std::move(config))
{
    // The canned reply is read whole once; a file that cannot be opened throws, so no TsmMethods
    // exists without its reply.
    if (!m_config.cannedReplyFile.isEmpty()) {
        QFile file(m_config.cannedReplyFile);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + m_config.cannedReplyFile.toStdString() + ": " +
                                     file.errorString().toStdString());
        m_cannedReply = file.readAll().toStdString();
    }
}

// A quoted method is used as written, without its quotes; otherwise the verb adds a prefix: POST
// "X" gives "updateX", PUT "acceptX", DELETE "cancelX", any other verb leaves it unchanged. No
// table name carries these prefixes, so such calls reach a handler only in the quoted form.
QString TsmMethods::serverName(const QString &verb, const QString &method)
{
    // At least two characters, so a lone '"' is not taken as both the opening and the closing
    // quote.
    if (method.size() >= 2 && method.startsWith(QLatin1Char('"')) && method.endsWith(QLatin1Char('"')))
        return method.mid(1, method.size() - 2);
    if (verb == QLatin1String("POST"))
        return QStringLiteral("update") + method;
    if (verb == QLatin1String("PUT"))
        return QStringLiteral("accept") + method;
    if (verb == QLatin1String("DELETE"))
        return QStringLiteral("cancel") + method;
    return method;
}

RestReply TsmMethods::call(const QString &verb, const QString &method, const QStringList &parameters,
                           QByteArray body)
{
    const QString name = serverName(verb, method);
    // The request's deadline; whatever the statement left behind (an open transaction) ends with it.
    const Database::RequestScope scope(m_database);
    // A positional parameter past the end becomes an empty string, which the handlers reject like
    // an absent value.
    auto parameter = [&](int i) { return i < parameters.size() ? parameters.at(i) : QString(); };
    // A JSON parameter travels in the body; without a body, in the URL.
    auto jsonParameter = [&] {
        // The body is moved out, so each handler case calls this at most once; a body wins over
        // the URL even when both are present.
        return body.isEmpty() && !parameters.isEmpty() ? parameters.first().toUtf8() : std::move(body);
    };
    // Whatever a handler or a transaction throws ends here as an error reply rather than reaching
    // the HTTP layer.
    try {
        const Method *m = findMethod(name);
        if (!m)
            return RestReply::error(QStringLiteral("Método TSM.%1 não encontrado").arg(name));
        switch (m->handler) {
        case Handler::Pesquisar:
            return pesquisar(parameters);
        case Handler::CommandosSqls:
            return commandosSqls(jsonParameter());
        case Handler::Salvar:
            return save(jsonParameter(), false);
        case Handler::Atualizar:
            return save(jsonParameter(), true);
        case Handler::Versao:
            return RestReply::result(m_config.version);
        case Handler::EchoString:
            return RestReply::result(parameter(0));
        case Handler::ReverseString: {
            QString s = parameter(0);
            std::reverse(s.begin(), s.end());
            return RestReply::result(s);
        }
        case Handler::ExecAutorizaSolavi:
            return RestReply::result(authorize(parameter(0), parameter(1), parameter(2), parameter(3),
                                               parameter(4), parameter(5)));
        case Handler::NotProvided:
            break;
        }
        return RestReply::error(
            QStringLiteral("O método TSM.%1 não é fornecido por este servidor").arg(name));
    } catch (const DatabaseError &e) {
        // The server name, not the raw method, goes to the log and decides the authorization
        // texts.
        return databaseFailure(name, e);
    } catch (const std::exception &e) {
        // Any other exception's text goes to the client as it is.
        return RestReply::error(QString::fromUtf8(e.what()));
    }
}

RestReply TsmMethods::pesquisar(const QStringList &parameters)
{
    // A blank query is refused before any database work.
    if (parameters.isEmpty() || parameters.first().trimmed().isEmpty())
        return RestReply::error(QStringLiteral("Consulta vazia"));
    // The client sends "@" wherever the query means "%".
    QString sql = parameters.first();
    // Every '@' is replaced, including any inside string literals of the query.
    sql.replace(QLatin1Char('@'), QLatin1Char('%'));
    RestReply r;
    // The canned query is compared after the '@' replacement and must match exactly; the file's
    // bytes are then the whole body, unparsed.
    if (!m_config.cannedQuery.isEmpty() && sql == m_config.cannedQuery) {
        r.body = m_cannedReply;
        return r;
    }
    const QString name = QStringLiteral("Consulta");
    // The rows are written as one dataset named "Consulta".
    r.body = DataSetListWriter::reply(name, m_database.queryBinaryStorage(sql, name));
    return r;
}

RestReply TsmMethods::commandosSqls(QByteArray body)
{
    QString command;
    {
        JsonParameter parameter;
        parameter.parse(body);
        // Only a string COMANDO is taken; any other type leaves the command empty, and the check
        // below refuses it.
        const JsonParameter::Value v = parameter.member("COMANDO");
        if (v.type == JsonParameter::Value::Type::String)
            command = v.toText();
    }
    // The statement's text is all that is needed from here on: the body's memory goes back first.
    body = QByteArray();
    // all_of is true on an empty string, so an absent, empty or blank command is refused alike.
    if (std::all_of(command.cbegin(), command.cend(), [](QChar c) { return c.isSpace(); }))
        return RestReply::error(
            QStringLiteral("Comando não informado: esperado um objeto JSON com \"COMANDO\""));
    // SQLite takes a statement as UTF-16 and counts those bytes against its largest value: a longer one
    // would fail with no clear reason.
    const qint64 maximum = qMin<qint64>(qint64(m_config.replySize) << 20, 1000000000);
    if (m_database.backend() == ServerConfig::Backend::Sqlite && qint64(command.size()) * 2 > maximum)
        return RestReply::error(
            QStringLiteral("Comando grande demais: o banco de dados aceita até %1 MiB de texto "
                           "(%2 caracteres)")
                .arg(maximum >> 20)
                .arg(maximum / 2));
    // A negative count (none reported) is shown as 0.
    const int rows = m_database.command(command);
    return RestReply::result(QStringLiteral("OK - %1 registro(s) afetado(s)").arg(qMax(rows, 0)));
}

RestReply TsmMethods::save(QByteArray body, bool update)
{
    JsonParameter parameter;
    parameter.parse(body);
    // Only a string type counts; e.g. "Unit.TCad_Proced" gives the class "TCad_Proced", and a name
    // without a dot is taken whole.
    const JsonParameter::Value typeValue = parameter.member("type");
    const QString type =
        typeValue.type == JsonParameter::Value::Type::String ? typeValue.toText() : QString();
    const QString className = type.section(QLatin1Char('.'), -1);
    auto text = [&](const char *field) { return parameter.field(field).toText(); };

    QString table;
    QString codeColumn;
    QString nameColumn;
    QVariantList key;         // LOJA, code
    QVariantList otherValues; // the other columns, in the order of otherColumns
    QStringList otherColumns;
    const QString supplier = text("FLoja").trimmed();
    if (className == QLatin1String("TCad_Profiss")) {
        table = QStringLiteral("CS_MEDICOS");
        codeColumn = QStringLiteral("CD_MEDICO");
        const JsonParameter::Value codeValue = parameter.field("FCd_Medico");
        // The code is taken as a JSON integer or as decimal text; anything else is refused before
        // the supplier is checked.
        qint32 code = 0;
        if (!codeValue.toInt32(code) && !(codeValue.type == JsonParameter::Value::Type::String &&
                                          InteiroDecimal(codeValue.toText(), code)))
            return RestReply::error(QStringLiteral("FCd_Medico deve ser um número inteiro"));
        // Key order is LOJA and then the code, matching "LOJA = ? and code = ?" in both the update
        // and the select.
        key = {supplier, code};
        otherColumns = {QStringLiteral("NM_MEDICO"), QStringLiteral("CRM")};
        otherValues = {text("FNm_Medico"), text("FCRM")};
    } else if (className == QLatin1String("TCad_Proced")) {
        table = QStringLiteral("CS_PROCEDIMENTOS");
        codeColumn = QStringLiteral("CD_PROCEDIMENTO");
        const QString code = text("FCd_Procedimento").trimmed();
        // Text codes run from 1 to 8 characters, the width authorize compares them at.
        if (code.isEmpty() || code.size() > 8)
            return RestReply::error(QStringLiteral("FCd_Procedimento deve ter de 1 a 8 caracteres"));
        key = {supplier, code};
        otherColumns = {QStringLiteral("NM_PROCEDIMENTO")};
        otherValues = {text("FNm_Procedimento")};
    } else {
        return RestReply::error(QStringLiteral("Classe não suportada: %1")
                                    .arg(type.isEmpty() ? QStringLiteral("(sem tipo)") : type));
    }
    // The supplier is checked only after the class is known, so an unknown class is reported
    // first.
    if (supplier.isEmpty() || supplier.size() > 6)
        return RestReply::error(QStringLiteral("FLoja deve ter de 1 a 6 caracteres"));

    // E.g. TCad_Proced gives "insert into CS_PROCEDIMENTOS (LOJA, CD_PROCEDIMENTO,
    // NM_PROCEDIMENTO) values (?, ?, ?)", bound with the key and then otherValues.
    const QString insert =
        QStringLiteral("insert into %1 (LOJA, %2, %3) values (?, ?, %4)")
            .arg(table, codeColumn, otherColumns.join(QStringLiteral(", ")),
                 QStringList(otherColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // One transaction: the answer is given once the COMMIT succeeded.
    RestReply reply;
    m_database.transaction([&] {
        if (update) {
            QStringList sets;
            for (const QString &c : otherColumns)
                sets << c + QStringLiteral(" = ?");
            // Bound as otherValues and then the key: the SET placeholders come before the WHERE
            // ones.
            QSqlQuery q = m_database.run(QStringLiteral("update %1 set %2 where LOJA = ? and %3 = ?")
                                             .arg(table, sets.join(QStringLiteral(", ")), codeColumn),
                                         otherValues + key);
            // No row changed means the key is absent, and the code falls through to the insert
            // below.
            if (q.numRowsAffected() > 0) {
                reply = RestReply::result(QStringLiteral("Registro alterado com sucesso."));
                return;
            }
            // Older clients' import sent new rows through Atualizar: an absent key is inserted.
        } else {
            // A new row never replaces one that exists: two operators adding the same code at once.
            QSqlQuery q = m_database.run(
                QStringLiteral("select count(*) from %1 where LOJA = ? and %2 = ?").arg(table, codeColumn),
                key);
            // The check and the insert share one transaction; a duplicate returns from the lambda
            // normally with an error reply and nothing written.
            if (q.next() && q.value(0).toLongLong() > 0) {
                reply = RestReply::error(QStringLiteral("Registro já cadastrado: %1 %2 %3 na loja %4.")
                                             .arg(table, codeColumn, key.at(1).toString(), supplier));
                return;
            }
        }
        m_database.run(insert, key + otherValues);
        reply = RestReply::result(QStringLiteral("Registro incluído com sucesso."));
    });
    // The lambda sets the reply; if the transaction throws, call() builds the reply instead.
    return reply;
}

// Answers with a text code rather than throwing for a rejected request; the order of the checks
// decides which one is reported.
QString TsmMethods::authorize(const QString &supplierCode, const QString &user, const QString &card,
                              const QString &value, const QString &installment, const QString &msg)
{
    Q_UNUSED(installment)
    const QString supplier = supplierCode.trimmed();
    if (supplier.isEmpty())
        return QStringLiteral("ESTABELECIMENTO NAO INFORMADO");
    {
        QSqlQuery q = m_database.run(QStringLiteral("select STATUS from LOJAS where CODIGO = ?"), {supplier});
        if (!q.next())
            return QStringLiteral("ESTABELECIMENTO INEXISTENTE");
        // A supplier is active only with STATUS "1" after trimming.
        if (q.value(0).toString().trimmed() != QLatin1String("1"))
            return QStringLiteral("ESTABELECIMENTO INATIVO");
    }
    qint32 operatorCode = 0;
    if (!InteiroDecimal(user, operatorCode))
        return QStringLiteral("OPERADOR NAO AUTORIZADO");
    {
        QSqlQuery q =
            m_database.run(QStringLiteral("select STATUS from USUARIOS where CODIGO = ?"), {operatorCode});
        // The operator is refused when absent or when STATUS is "1", the opposite test to the
        // supplier's.
        if (!q.next() || q.value(0).toString().trimmed() == QLatin1String("1"))
            return QStringLiteral("OPERADOR NAO AUTORIZADO");
    }

    // The card: a holder's 16 digits starting with the issuer prefix, or a dependent's 14.
    const QString number = card.trimmed();
    if (!allDigits(number))
        return QStringLiteral("CARTAO INVALIDO");
    QString franchise;
    QString code;
    QString viaCheckDigit;
    int dependent = 0;
    // A holder's card: prefix, franchise at 6–7, via at 8, code at 9–14, check digit at 15.
    if (number.size() == 16 && number.startsWith(m_config.cardPrefix)) {
        franchise = number.mid(6, 2);
        code = number.mid(9, 6);
        const QString via = number.mid(8, 1);
        const QString dv = number.mid(15, 1);
        QSqlQuery q = m_database.run(QStringLiteral("select STATUS from MC_CARTOES where C_FRANQUIA = ? and "
                                                    "C_CODIGO = ? and C_VIA = ? and C_DV = ?"),
                                     {franchise, code, via, dv});
        if (!q.next())
            return QStringLiteral("CARTAO INEXISTENTE");
        if (q.value(0).toString().trimmed() != QLatin1String("1"))
            return QStringLiteral("CARTAO BLOQUEADO");
        // Via and check digit are stored together, e.g. via "1" and digit "7" give "17".
        viaCheckDigit = via + dv;
    } else if (number.size() == 14) {
        // A dependent's card: franchise at 0–1, code at 2–7, dependent number at 8–13.
        franchise = number.left(2);
        code = number.mid(2, 6);
        dependent = number.mid(8, 6).toInt();
        QSqlQuery q =
            m_database.run(QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = ? and "
                                          "C_FRANQUIA = ? and C_CODIGO = ?"),
                           {dependent, franchise, code});
        // The query has already run; a number of 0 is still refused, since 0 marks the holder
        // below.
        if (dependent <= 0 || !q.next())
            return QStringLiteral("CARTAO INEXISTENTE");
        // A dependent uses the card while the holder has an active one.
        QSqlQuery t =
            m_database.run(QStringLiteral("select C_VIA, C_DV from MC_CARTOES where C_FRANQUIA = ? and "
                                          "C_CODIGO = ? and STATUS = '1' order by C_VIA desc"),
                           {franchise, code});
        if (!t.next())
            return QStringLiteral("CARTAO BLOQUEADO");
        viaCheckDigit = t.value(0).toString() + t.value(1).toString();
    } else {
        return QStringLiteral("CARTAO INVALIDO");
    }

    // "-88" answers "00" once the card passes, without checking the message or recording anything.
    if (value == QLatin1String("-88"))
        return QStringLiteral("00");
    if (value != QLatin1String("0"))
        return QStringLiteral("OPERACAO INVALIDA");

    // 15 blanks | procedure 8 | professional 8 | dependent 8 | phone 11
    if (msg.size() != 54 || msg.left(15) != QString(15, QLatin1Char(' ')) || msg.at(15) != QLatin1Char('|') ||
        msg.at(24) != QLatin1Char('|') || msg.at(33) != QLatin1Char('|') || msg.at(42) != QLatin1Char('|'))
        return QStringLiteral("MENSAGEM INVALIDA");
    // Fields at fixed columns: '|' at 15, 24, 33 and 42; procedure 16–23, professional 25–32,
    // dependent 34–41, phone 43–53.
    const QString procedure = msg.mid(16, 8);
    const QString professional = msg.mid(25, 8);
    const QString messageDependent = msg.mid(34, 8);
    const QString phone = msg.mid(43, 11);
    if (!allDigits(procedure) || !allDigits(professional) || !allDigits(messageDependent))
        return QStringLiteral("MENSAGEM INVALIDA");
    // A holder's card sets dependent 0, so its message must carry "00000000".
    if (messageDependent.toInt() != dependent)
        return QStringLiteral("DEPENDENTE NAO CONFERE");

    QString procedureCode;
    {
        // Every procedure of the supplier is normalized and compared; the first match keeps its
        // stored form for the record.
        QSqlQuery q = m_database.run(
            QStringLiteral("select CD_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = ?"), {supplier});
        while (q.next()) {
            const QString c = q.value(0).toString();
            if (eightDigits(c) == procedure) {
                procedureCode = c;
                break;
            }
        }
    }
    if (procedureCode.isEmpty())
        return QStringLiteral("PROCEDIMENTO NAO CADASTRADO");

    const int professionalCode = professional.toInt();
    {
        QSqlQuery q =
            m_database.run(QStringLiteral("select CD_MEDICO from CS_MEDICOS where LOJA = ?"), {supplier});
        bool seen = false;
        bool found = false;
        while (q.next()) {
            seen = true;
            // All rows are read, so seen tells whether the supplier has any professional at all.
            found = found || q.value(0).toInt() == professionalCode;
        }
        // "00000000" stands for no professional, allowed only where the supplier has none.
        if (seen ? !found : professionalCode != 0)
            return QStringLiteral("PROFISSIONAL NAO CADASTRADO");
    }

    const QString phoneDigits = phone.trimmed();
    if (dependent == 0) {
        // A holder's phone must be 10 or 11 digits starting the field, e.g. "1199998888 " passes,
        // while " 1199998888" fails since its first ten characters differ from the trimmed digits.
        if (!allDigits(phoneDigits) || (phoneDigits.size() != 10 && phoneDigits.size() != 11) ||
            phone.left(phoneDigits.size()) != phoneDigits)
            return QStringLiteral("CELULAR INVALIDO");
    } else if (!phoneDigits.isEmpty() && !allDigits(phoneDigits)) {
        return QStringLiteral("CELULAR INVALIDO");
    }

    const QDateTime now = QDateTime::currentDateTime();
    // The empty phone is stored as a null string, and the time only to the minute.
    const int authorization = m_database.insertAuthorization(
        {supplier, now.date(), now.time().toString(QStringLiteral("HH:mm")), franchise, viaCheckDigit, code,
         procedureCode, dependent, professionalCode, QStringLiteral("1"), operatorCode,
         phoneDigits.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(phoneDigits)});
    // E.g. authorization 42 gives "00;42;AUTORIZADO".
    return QStringLiteral("00;%1;AUTORIZADO").arg(authorization);
}
