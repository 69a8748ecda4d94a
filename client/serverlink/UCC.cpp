/*
 * Maps the TSM server methods onto REST calls over a shared TDSRestConnection. A fixed table
 * describes each method by name, verb and parameters, and small helpers turn argument values into
 * URL segments or JSON body text. TDSRestCommand builds a method's target path and body from that
 * description and sends it. TSMClient's typed wrappers pick a method, pass its In values in
 * declaration order and decode the reply as text, a dataset list, a cached reference or bytes.
 * Commands are made once per method and reused; each owns the list or cache item its last call
 * returned until that command is sent again.
 */
#include "client/serverlink/UCC.h"

#include "wireformat/ServerError.h"

#include <QJsonDocument>

namespace {

// cached() tests for this ending and serverName() strips it, so "Pesquisar_Cache" goes to the
// server as "Pesquisar"; both variants therefore share one server method and differ only in the
// Accept header.
constexpr QLatin1StringView kCachedSuffix("_Cache");

// In parameters are text unless a type is given; the result comes last.
ParamDesc in(const char *name, ParamType type = ParamType::Text)
{
    // The table's order of In entries is the order in which target() consumes the caller's inputs,
    // so a wrapper must list its values the same way.
    return {name, ParamDirection::In, type};
}

// target() skips Out entries without consuming an input: DownloadFile declares xArquivo, Size,
// Id_Empresa, yet its wrapper passes only two inputs.
ParamDesc out(const char *name, ParamType type)
{
    return {name, ParamDirection::Out, type};
}

// Named "ReturnValue" and, like Out entries, never consumed by target().
ParamDesc returns(ParamType type)
{
    return {"ReturnValue", ParamDirection::Result, type};
}

// The 30 methods of TSM, in declaration order: name, verb, parameters. A name ending in "_Cache" is the
// cached variant of the method named without it.
const std::array<MethodDesc, kTsmMethodCount> &table()
{
    using enum ParamType;
    // clang-format off
    static const std::array<MethodDesc, kTsmMethodCount> kMethods{{
        {"DSServerModuleCreate",           "POST", {in("Sender", Object)}},
        {"DSServerModuleDestroy",          "POST", {in("Sender", Object)}},
        {"XML",                            "GET",  {returns(Text)}},
        {"EchoString",                     "GET",  {in("Value"), returns(Text)}},
        {"ReverseString",                  "GET",  {in("Value"), returns(Text)}},
        {"Salvar",                         "POST", {in("Classe", JsonValue), returns(Text)}},
        {"Atualizar",                      "POST", {in("Classe", JsonValue), returns(Text)}},
        {"Excluir",                        "POST", {in("Classe", JsonValue), returns(Text)}},
        {"Pesquisar",                      "GET",  {in("sSQL", AnsiText), returns(DataSets)}},
        {"Pesquisar_Cache",                "GET",  {in("sSQL", AnsiText), returns(CachedReference)}},
        {"Busca_Objeto",                   "POST", {in("Classe", JsonValue), returns(JsonValue)}},
        {"Busca_Objeto_Cache",             "POST", {in("Classe", JsonValue), returns(CachedReference)}},
        {"Letra_Maiscula",                 "GET",  {in("sTexto"), returns(Text)}},
        {"Commandos_SQLs",                 "POST", {in("sSQL", JsonObject), returns(Text)}},
        {"Comandos_SQL_Lista_Objetos",     "POST", {in("sSQL", JsonObject), in("Classe", JsonArray),
                                                    returns(Text)}},
        {"Salvar_Foto",                    "GET",  {in("sArq"), in("sCampo_Img")}},
        {"Retorna_DataSets",               "POST", {in("sSQL", JsonObject), returns(DataSets)}},
        {"Retorna_DataSets_Cache",         "POST", {in("sSQL", JsonObject), returns(CachedReference)}},
        {"DownloadFile",                   "GET",  {in("xArquivo"), out("Size", Int64), in("Id_Empresa"),
                                                    returns(Stream)}},
        {"DownloadFile_Cache",             "GET",  {in("xArquivo"), out("Size", Int64), in("Id_Empresa"),
                                                    returns(CachedReference)}},
        {"UploadFile",                     "POST", {in("xDescArq"), in("xArquivo_Sel"), in("xId_Fin_Doc"),
                                                    in("xId_Empresa"), in("xTipo"), in("Size", Int64),
                                                    in("ASetStream", Stream), returns(Boolean)}},
        {"Salvar_Documento",               "GET",  {in("xID"), in("xTipo"), in("xId_Empresa"),
                                                    returns(Text)}},
        {"Repara_Sequencia",               "GET",  {in("xId_Empresa")}},
        {"Salvar_DML",                     "POST", {in("Classe", JsonValue), in("Array_Objetos", JsonArray),
                                                    returns(Text)}},
        {"Download_QualquerArquivo",       "GET",  {in("xIdMovto"), in("xTipo"), in("xArquivoD"),
                                                    in("bId_Empresa", Byte), out("Size", Int64),
                                                    returns(Stream)}},
        {"Download_QualquerArquivo_Cache", "GET",  {in("xIdMovto"), in("xTipo"), in("xArquivoD"),
                                                    in("bId_Empresa", Byte), out("Size", Int64),
                                                    returns(CachedReference)}},
        {"Download_File_JSON",             "POST", {in("jObject", JsonObject), returns(Text)}},
        {"pUploadFileJSON",                "POST", {in("pArquivoJSON", JsonArray), in("jObject", JsonObject),
                                                    returns(Text)}},
        {"Versao",                         "GET",  {returns(Text)}},
        {"Exec_Autoriza_Solavi",           "GET",  {in("xCodFor"), in("xUsuario"), in("xCartao"),
                                                    in("xValor"), in("xParcela"), in("xMsg"), returns(Text)}},
    }};
    // clang-format on
    return kMethods;
}

// For a non-GET method, the first parameter of one of these types moves that parameter and every
// later one into the body; text, Int64 and Byte values stay in the URL when they come before it.
bool travelsInBody(ParamType type)
{
    switch (type) {
    case ParamType::JsonValue:
    case ParamType::JsonObject:
    case ParamType::JsonArray:
    case ParamType::Object:
    case ParamType::Stream:
        return true;
    default:
        return false;
    }
}

using Input = TDSRestCommand::Input;

// Percent-encoded here, so target() appends the value to the path as it is.
Input text(const QString &value)
{
    return {encodeUrlSegment(value), false};
}

// Kept as raw JSON text; target() percent-encodes it when it lands in the URL and puts it
// unchanged into the body otherwise.
Input json(const JsonText &value)
{
    return {value.text(), true};
}

// Decimal digits and a minus sign never need escaping in a path segment, so no encoding is
// applied.
Input number(qint64 value)
{
    return {QByteArray::number(value), false};
}

// A stream parameter travels as a JSON array of its bytes.
Input stream(const QByteArray &bytes)
{
    // Up to three digits and a comma per byte plus the two brackets; for example the bytes 0x00,
    // 0xFF give "[0,255]".
    QByteArray out;
    out.reserve(bytes.size() * 4 + 2);
    out.append('[');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out.append(',');
        // The quint8 cast matters where char is signed: without it 0xFF would print as -1.
        out.append(QByteArray::number(quint8(bytes.at(i))));
    }
    out.append(']');
    return {out, true};
}

// One value of a small result (text, number, cached reference) as Qt's JSON value.
QJsonValue resultAt(const jsontree::Node &result, int index)
{
    // Throws instead of reading past the result array when the reply has fewer values than the
    // wrapper expects, including an empty one.
    if (index < 0 || size_t(index) >= result.items.size())
        throw ServerError(QStringLiteral("Resposta do servidor sem o resultado esperado."));
    return jsontree::toQJsonValue(result.items[size_t(index)]);
}

// Strings pass unchanged, null and undefined give an empty string, and objects or arrays give
// compact JSON text. Numbers and booleans go through QVariant, so true gives "true" and 3 gives
// "3".
QString asText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return QString();
    if (v.isObject() || v.isArray())
        return QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return v.toVariant().toString();
}

// A string reply is taken as its UTF-8 bytes; otherwise each array element becomes one byte, so
// [72,105] gives "Hi". A value that is neither yields an empty array, since toArray() of a
// non-array is empty.
QByteArray bytesOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toUtf8();
    QByteArray out;
    for (const auto &b : v.toArray())
        out.append(char(quint8(b.toInt())));
    return out;
}

// Methods that only read. A read whose kept connection the server closed unanswered goes out once more; every
// other method, Exec_Autoriza_Solavi (a GET that issues authorizations) among them, goes out once at most.
bool onlyReads(const MethodDesc &desc)
{
    // Only names listed here, sent by GET and not ending in "_Cache", qualify; the answer decides
    // both the Resend mode in send() and whether sendAhead() may send at all.
    static const QList<QByteArray> kReads{"XML",
                                          "EchoString",
                                          "ReverseString",
                                          "Pesquisar",
                                          "Letra_Maiscula",
                                          "DownloadFile",
                                          "Download_QualquerArquivo",
                                          "Versao"};
    return !desc.cached() && QByteArray(desc.verb) == "GET" && kReads.contains(QByteArray(desc.name));
}

} // namespace

const MethodDesc &tsmMethod(TsmMethod method)
{
    // Indexes the table by the enum's value, so TsmMethod must list its members in the table's
    // order; at() throws std::out_of_range for a value past the end.
    return table().at(size_t(method));
}

bool MethodDesc::cached() const
{
    return QLatin1StringView(name).endsWith(kCachedSuffix);
}

QLatin1StringView MethodDesc::serverName() const
{
    const QLatin1StringView own(name);
    // The view points into the table's static name literal, so it stays valid for the program's
    // lifetime.
    return cached() ? own.chopped(kCachedSuffix.size()) : own;
}

// GET gives "TSM.Name"; other verbs quote the name, as in TSM."Salvar". methodPath() later turns
// that into "TSM/%22Salvar%22/".
QString MethodDesc::text() const
{
    if (QByteArray(verb) == "GET")
        return QStringLiteral("TSM.") + serverName();
    return QStringLiteral("TSM.\"") + serverName() + QLatin1Char('"');
}

QByteArray encodeUrlSegment(const QString &text)
{
    // Keeps only unreserved ASCII letters, digits and "-_~"; every other UTF-8 byte becomes "%"
    // plus two uppercase hex digits. A space gives "%20" and "á" (bytes C3 A1) gives "%C3%A1".
    // Three bytes out per byte in is the worst case the reserve covers.
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto c = quint8(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '~') {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray methodPath(const QString &commandText)
{
    QString path = commandText;
    // Only the first dot becomes a slash; any later dot in the command text stays in the path.
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        path[dot] = QLatin1Char('/');
    // Only quotes are escaped here, and the trailing slash lets target() append each input as
    // "segment/".
    return path.toUtf8().replace("\"", "%22") + '/';
}

// Objects and arrays are written compactly, and null or undefined becomes the literal null.
JsonText::JsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        m_text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::Array:
        m_text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_text = "null";
        break;
    default: {
        // A scalar: its text inside a one-element array, without the brackets.
        QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        m_text = wrapped.mid(1, wrapped.size() - 2);
    }
    }
}

JsonText JsonText::fromText(const QByteArray &utf8)
{
    QJsonParseError error{};
    // Wrapping in brackets lets a bare scalar such as 5 or "x" parse as well as an object or
    // array. The bytes kept are the caller's own, not a reformatted copy.
    const QByteArray wrapped = '[' + utf8 + ']';
    QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw ServerError(QStringLiteral("JSON inválido: %1").arg(error.errorString()));
    JsonText t;
    t.m_text = utf8;
    return t;
}

// Takes the bytes without parsing them, so the caller vouches that they are JSON.
JsonText JsonText::fromWritten(QByteArray utf8)
{
    JsonText t;
    t.m_text = std::move(utf8);
    return t;
}

// Text seeds target(), so changing the public Text field after construction changes the path that
// is sent.
TDSRestCommand::TDSRestCommand(TDSRestConnection *connection, const MethodDesc &desc)
    : RequestType(QLatin1String(desc.verb)), Text(desc.text()), m_connection(connection), m_desc(desc)
{}

// Builds the path and body from the description. For UploadFile (POST), the five text values and
// Size go into the URL and the stream, the first body type, becomes the whole body. Salvar_DML has
// two JSON values, so its body becomes {"_parameters":[classe,array]}.
QByteArray TDSRestCommand::target(const QList<Input> &inputs, const QString &requestFilter, QByteArray &body,
                                  bool &post) const
{
    QByteArray target = methodPath(Text);
    QList<QByteArray> bodyValues;
    int i = 0;
    bool inBody = false;
    for (const ParamDesc &p : m_desc.params) {
        if (p.direction != ParamDirection::In)
            continue;
        // i counts only In entries, so inputs holds exactly one value per In parameter, in table
        // order.
        const Input &in = inputs.at(i++);
        // GET carries every input in the URL; POST from the first JSON or stream parameter on, in the body.
        inBody = inBody || (RequestType != QLatin1String("GET") && travelsInBody(p.type));
        if (inBody)
            bodyValues.append(in.value);
        else
            target += (in.isJson ? encodeUrlSegment(QString::fromUtf8(in.value)) : in.value) + '/';
    }
    // The filter is appended unescaped, so it must already be valid query text.
    if (!requestFilter.isEmpty())
        target += '?' + requestFilter.toUtf8();

    body.clear();
    // A single body value is sent bare; several are wrapped in the _parameters envelope.
    if (bodyValues.size() == 1)
        body = bodyValues.first();
    else if (bodyValues.size() > 1)
        body = "{\"_parameters\":[" + bodyValues.join(',') + "]}";
    // Any non-GET verb gets a body pointer, even an empty one, so requestBytes() writes a
    // Content-Length for it.
    post = RequestType != QLatin1String("GET");
    return target;
}

QByteArray TDSRestCommand::accept() const
{
    // The cached variants ask the server to keep the result by the "application/rest" context.
    return m_desc.cached() ? QByteArray("application/rest") : QByteArray("application/JSON");
}

HttpResponse TDSRestCommand::send(const QList<Input> &inputs, const QString &requestFilter)
{
    // Checked before the release below, so a call refused while another runs leaves the pointers
    // returned earlier by listCall() and cacheCall() valid.
    if (m_connection->busy())
        throw ServerError(QStringLiteral("Já há uma chamada ao servidor em andamento."));
    // What the previous execution returned is released now.
    ownedList.reset();
    ownedCache.reset();
    ++executions;

    QByteArray body;
    bool post = false;
    const QByteArray path = target(inputs, requestFilter, body, post);
    // The connection's busy check repeats this one; the Resend mode lets only a read-only method
    // go out a second time.
    return m_connection->execute(RequestType.toLatin1(), path, accept(), post ? &body : nullptr,
                                 onlyReads(m_desc) ? TDSRestConnection::Resend::OnceIfUnanswered
                                                   : TDSRestConnection::Resend::Never);
}

// Builds the target exactly as send() does, so the later send() produces the same request bytes
// and reads the early reply only when its inputs and filter match. It neither releases the owned
// results nor counts an execution.
bool TDSRestCommand::sendAhead(const QList<Input> &inputs, const QString &requestFilter)
{
    QByteArray body;
    bool post = false;
    const QByteArray path = target(inputs, requestFilter, body, post);
    // Sending early is limited to methods that change nothing and have no body, matching the
    // connection's GET-only sendAhead().
    if (post || !onlyReads(m_desc))
        return false;
    return m_connection->sendAhead(path, accept());
}

jsontree::Node TDSRestCommand::execute(const QList<Input> &inputs, const QString &requestFilter,
                                       QByteArray *rawBody)
{
    // rawBody is handed on to restResultTree with the response.
    return restResultTree(send(inputs, requestFilter), rawBody);
}

TSMClient::TSMClient(TDSRestConnection *connection, bool instanceOwner)
    : m_connection(connection), m_instanceOwner(instanceOwner)
{}

TSMClient::~TSMClient() = default;

TDSRestCommand &TSMClient::prepare(TsmMethod method)
{
    // One command per method, made on first use, so the results owned by one method's command
    // survive calls of other methods.
    auto &slot = m_commands[size_t(method)];
    if (!slot)
        slot = std::make_unique<TDSRestCommand>(m_connection, tsmMethod(method));
    return *slot;
}

jsontree::Node TSMClient::call(TsmMethod method, const QList<Input> &inputs, const QString &filter,
                               QByteArray *rawBody)
{
    return prepare(method).execute(inputs, filter, rawBody);
}

QString TSMClient::textCall(TsmMethod method, const QList<Input> &inputs, const QString &filter)
{
    // Text-returning methods carry their single result at index 0.
    return asText(resultAt(call(method, inputs, filter), 0));
}

DataSetList *TSMClient::listCall(TsmMethod method, const QList<Input> &inputs, const QString &filter)
{
    TDSRestCommand &command = prepare(method);
    // The reply's bytes straight into the tables: the envelope parsed once, no copy of the list as text.
    std::optional<DataSetList> list = readDataSetListReply(command.send(inputs, filter));
    if (!list)
        return nullptr;
    // The list is owned by the command and stays valid until the next call of this same method.
    command.ownedList = std::make_unique<DataSetList>(std::move(*list));
    return command.ownedList.get();
}

TDSRestCachedItem *TSMClient::cacheCall(TsmMethod method, const QList<Input> &inputs, const QString &filter)
{
    TDSRestCommand &command = prepare(method);
    const jsontree::Node result = command.execute(inputs, filter);
    // The reference is the last item because Out values such as Size precede it in
    // DownloadFile_Cache's result.
    const QJsonValue v = resultAt(result, int(result.items.size()) - 1);
    if (v.isNull())
        return nullptr;
    command.ownedCache = std::make_unique<TDSRestCachedItem>(TDSRestCachedItem{asText(v)});
    return command.ownedCache.get();
}

void TSMClient::DSServerModuleCreate(const JsonText &Sender)
{
    // The reply is parsed for errors but its result is discarded.
    call(TsmMethod::DSServerModuleCreate, {json(Sender)}, QString());
}

void TSMClient::DSServerModuleDestroy(const JsonText &Sender)
{
    call(TsmMethod::DSServerModuleDestroy, {json(Sender)}, QString());
}

QString TSMClient::XML(const QString &ARequestFilter)
{
    return textCall(TsmMethod::XML, {}, ARequestFilter);
}

QString TSMClient::EchoString(const QString &Value, const QString &ARequestFilter)
{
    return textCall(TsmMethod::EchoString, {text(Value)}, ARequestFilter);
}

QString TSMClient::ReverseString(const QString &Value, const QString &ARequestFilter)
{
    return textCall(TsmMethod::ReverseString, {text(Value)}, ARequestFilter);
}

QString TSMClient::Salvar(const JsonText &Classe, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Salvar, {json(Classe)}, ARequestFilter);
}

QString TSMClient::Atualizar(const JsonText &Classe, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Atualizar, {json(Classe)}, ARequestFilter);
}

QString TSMClient::Excluir(const JsonText &Classe, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Excluir, {json(Classe)}, ARequestFilter);
}

bool TSMClient::sendPesquisarAhead(const QString &sSQL)
{
    // Sent with an empty filter, so only a Pesquisar call with the same sSQL and an empty
    // ARequestFilter reads this reply.
    return prepare(TsmMethod::Pesquisar).sendAhead({text(sSQL)}, QString());
}

DataSetList *TSMClient::Pesquisar(const QString &sSQL, const QString &ARequestFilter)
{
    return listCall(TsmMethod::Pesquisar, {text(sSQL)}, ARequestFilter);
}

TDSRestCachedItem *TSMClient::Pesquisar_Cache(const QString &sSQL, const QString &ARequestFilter)
{
    return cacheCall(TsmMethod::Pesquisar_Cache, {text(sSQL)}, ARequestFilter);
}

QJsonValue TSMClient::Busca_Objeto(const JsonText &Classe, const QString &ARequestFilter)
{
    return resultAt(call(TsmMethod::Busca_Objeto, {json(Classe)}, ARequestFilter), 0);
}

TDSRestCachedItem *TSMClient::Busca_Objeto_Cache(const JsonText &Classe, const QString &ARequestFilter)
{
    return cacheCall(TsmMethod::Busca_Objeto_Cache, {json(Classe)}, ARequestFilter);
}

QString TSMClient::Letra_Maiscula(const QString &sTexto, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Letra_Maiscula, {text(sTexto)}, ARequestFilter);
}

QString TSMClient::Commandos_SQLs(const JsonText &sSQL, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Commandos_SQLs, {json(sSQL)}, ARequestFilter);
}

QString TSMClient::Comandos_SQL_Lista_Objetos(const JsonText &sSQL, const JsonText &Classe,
                                              const QString &ARequestFilter)
{
    return textCall(TsmMethod::Comandos_SQL_Lista_Objetos, {json(sSQL), json(Classe)}, ARequestFilter);
}

void TSMClient::Salvar_Foto(const QString &sArq, const QString &sCampo_Img)
{
    call(TsmMethod::Salvar_Foto, {text(sArq), text(sCampo_Img)}, QString());
}

DataSetList *TSMClient::Retorna_DataSets(const JsonText &sSQL, const QString &ARequestFilter)
{
    return listCall(TsmMethod::Retorna_DataSets, {json(sSQL)}, ARequestFilter);
}

TDSRestCachedItem *TSMClient::Retorna_DataSets_Cache(const JsonText &sSQL, const QString &ARequestFilter)
{
    return cacheCall(TsmMethod::Retorna_DataSets_Cache, {json(sSQL)}, ARequestFilter);
}

QByteArray TSMClient::DownloadFile(const QString &xArquivo, qint64 &Size, const QString &Id_Empresa,
                                   const QString &ARequestFilter)
{
    QByteArray raw;
    const jsontree::Node result =
        call(TsmMethod::DownloadFile, {text(xArquivo), text(Id_Empresa)}, ARequestFilter, &raw);
    // An empty result array means the body was not a result envelope; the raw bytes are then the
    // file and Size is their length.
    if (result.items.empty()) {
        Size = raw.size();
        return raw;
    }
    Size = qint64(resultAt(result, 0).toDouble());
    return bytesOf(resultAt(result, 1));
}

TDSRestCachedItem *TSMClient::DownloadFile_Cache(const QString &xArquivo, qint64 &Size,
                                                 const QString &Id_Empresa, const QString &ARequestFilter)
{
    TDSRestCachedItem *item =
        cacheCall(TsmMethod::DownloadFile_Cache, {text(xArquivo), text(Id_Empresa)}, ARequestFilter);
    // The size is not known at this point, so -1 marks it as unknown.
    Size = -1; // known once the cached stream is fetched
    return item;
}

bool TSMClient::UploadFile(const QString &xDescArq, const QString &xArquivo_Sel, const QString &xId_Fin_Doc,
                           const QString &xId_Empresa, const QString &xTipo, qint64 Size,
                           const QByteArray &ASetStream, const QString &ARequestFilter)
{
    const QJsonValue v = resultAt(call(TsmMethod::UploadFile,
                                       {text(xDescArq), text(xArquivo_Sel), text(xId_Fin_Doc),
                                        text(xId_Empresa), text(xTipo), number(Size), stream(ASetStream)},
                                       ARequestFilter),
                                  0);
    // A non-boolean result is converted by QVariant, so the string "true" or a non-zero number
    // gives true.
    return v.isBool() ? v.toBool() : v.toVariant().toBool();
}

QString TSMClient::Salvar_Documento(const QString &xID, const QString &xTipo, const QString &xId_Empresa,
                                    const QString &ARequestFilter)
{
    return textCall(TsmMethod::Salvar_Documento, {text(xID), text(xTipo), text(xId_Empresa)}, ARequestFilter);
}

void TSMClient::Repara_Sequencia(const QString &xId_Empresa)
{
    // Runs as a plain GET with no result and is not in the read list, so it is never resent.
    call(TsmMethod::Repara_Sequencia, {text(xId_Empresa)}, QString());
}

QString TSMClient::Salvar_DML(const JsonText &Classe, const JsonText &Array_Objetos,
                              const QString &ARequestFilter)
{
    return textCall(TsmMethod::Salvar_DML, {json(Classe), json(Array_Objetos)}, ARequestFilter);
}

QByteArray TSMClient::Download_QualquerArquivo(const QString &xIdMovto, const QString &xTipo,
                                               const QString &xArquivoD, quint8 bId_Empresa, qint64 &Size,
                                               const QString &ARequestFilter)
{
    QByteArray raw;
    const jsontree::Node result =
        call(TsmMethod::Download_QualquerArquivo,
             {text(xIdMovto), text(xTipo), text(xArquivoD), number(bId_Empresa)}, ARequestFilter, &raw);
    if (result.items.empty()) {
        Size = raw.size();
        return raw;
    }
    Size = qint64(resultAt(result, 0).toDouble());
    return bytesOf(resultAt(result, 1));
}

TDSRestCachedItem *TSMClient::Download_QualquerArquivo_Cache(const QString &xIdMovto, const QString &xTipo,
                                                             const QString &xArquivoD, quint8 bId_Empresa,
                                                             qint64 &Size, const QString &ARequestFilter)
{
    TDSRestCachedItem *item =
        cacheCall(TsmMethod::Download_QualquerArquivo_Cache,
                  {text(xIdMovto), text(xTipo), text(xArquivoD), number(bId_Empresa)}, ARequestFilter);
    // As in DownloadFile_Cache, the size stays unknown here and is set to -1.
    Size = -1;
    return item;
}

QString TSMClient::Download_File_JSON(const JsonText &jObject, const QString &ARequestFilter)
{
    return textCall(TsmMethod::Download_File_JSON, {json(jObject)}, ARequestFilter);
}

QString TSMClient::pUploadFileJSON(const JsonText &pArquivoJSON, const JsonText &jObject,
                                   const QString &ARequestFilter)
{
    return textCall(TsmMethod::pUploadFileJSON, {json(pArquivoJSON), json(jObject)}, ARequestFilter);
}

QString TSMClient::Versao(const QString &ARequestFilter)
{
    return textCall(TsmMethod::Versao, {}, ARequestFilter);
}

QString TSMClient::Exec_Autoriza_Solavi(const QString &xCodFor, const QString &xUsuario,
                                        const QString &xCartao, const QString &xValor,
                                        const QString &xParcela, const QString &xMsg,
                                        const QString &ARequestFilter)
{
    // Absent from the read list, so this GET is sent once at most and never ahead of time.
    return textCall(TsmMethod::Exec_Autoriza_Solavi,
                    {text(xCodFor), text(xUsuario), text(xCartao), text(xValor), text(xParcela), text(xMsg)},
                    ARequestFilter);
}
