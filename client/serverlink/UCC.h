#pragma once

#include "client/serverlink/RestConnection.h"
#include "wireformat/DataSetList.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <memory>

// ---- the server class TSM as data: one entry per method, parameters in order

enum class ParamDirection
{
    In,
    Out,
    Result,
};

enum class ParamType
{
    Text,     // wide text
    AnsiText, // 8-bit text (the query of Pesquisar)
    Int64,
    Byte,
    Boolean,
    JsonValue,
    JsonObject,
    JsonArray,
    Object, // an object marshalled to JSON, JSON null when absent
    Stream,
    DataSets,
    CachedReference,
};

struct ParamDesc
{
    const char *name;
    ParamDirection direction;
    ParamType type;
};

struct MethodDesc
{
    const char *name;
    const char *verb; // "GET" or "POST"
    QList<ParamDesc> params;

    // A cached variant: the server keeps the result of serverName() and answers with a reference to it.
    bool cached() const;
    // The server method called: the name, without "_Cache" for a cached variant.
    QLatin1StringView serverName() const;

    // "TSM.Name", with the name in double quotes for POST ("TSM.\"Salvar\"").
    QString text() const;
};

enum class TsmMethod
{
    DSServerModuleCreate,
    DSServerModuleDestroy,
    XML,
    EchoString,
    ReverseString,
    Salvar,
    Atualizar,
    Excluir,
    Pesquisar,
    Pesquisar_Cache,
    Busca_Objeto,
    Busca_Objeto_Cache,
    Letra_Maiscula,
    Commandos_SQLs,
    Comandos_SQL_Lista_Objetos,
    Salvar_Foto,
    Retorna_DataSets,
    Retorna_DataSets_Cache,
    DownloadFile,
    DownloadFile_Cache,
    UploadFile,
    Salvar_Documento,
    Repara_Sequencia,
    Salvar_DML,
    Download_QualquerArquivo,
    Download_QualquerArquivo_Cache,
    Download_File_JSON,
    pUploadFileJSON,
    Versao,
    Exec_Autoriza_Solavi,
};
inline constexpr int kTsmMethodCount = 30;

const MethodDesc &tsmMethod(TsmMethod method);

// ---- request framing helpers

// Percent-encodes one URL segment: UTF-8 bytes, uppercase hex, everything but letters, digits, "-", "_" and
// "~" encoded (so the blank, "/", "?", "%", "#", ".", quotes and accented letters always are).
QByteArray encodeUrlSegment(const QString &text);
// The path of a method from its command text: first "." to "/", double quotes as %22, then "/".
QByteArray methodPath(const QString &commandText);

// A JSON parameter: a JSON value, or JSON text passed as it stands (kept byte for byte in the body).
class JsonText
{
public:
    JsonText() : m_text("null") {}
    JsonText(const QJsonValue &value);
    JsonText(const QJsonObject &object) : JsonText(QJsonValue(object)) {}
    JsonText(const QJsonArray &array) : JsonText(QJsonValue(array)) {}
    // Text that must be valid JSON; throws ServerError otherwise.
    static JsonText fromText(const QByteArray &utf8);
    // Text our own JSON writer produced, valid by construction: kept as it is, not parsed again.
    static JsonText fromWritten(QByteArray utf8);

    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
};

// A reference to a result kept by the server (the cached variants).
struct TDSRestCachedItem
{
    QString reference;
};

// One command object: verb, path text and parameter description of a method; keeps what it returned until
// its next execution.
class TDSRestCommand
{
public:
    TDSRestCommand(TDSRestConnection *connection, const MethodDesc &desc);

    QString RequestType;
    QString Text;
    const MethodDesc &desc() const { return m_desc; }

    // Inputs in parameter order, each already as URL text or JSON text (isJson). send() returns the reply as
    // it came; execute() its "result" array (restResultTree), a stream result coming back in rawBody instead.
    struct Input
    {
        QByteArray value;
        bool isJson = false;
    };
    HttpResponse send(const QList<Input> &inputs, const QString &requestFilter);
    // Sends the call now, ahead of the send() of the same inputs that reads its reply
    // (TDSRestConnection::sendAhead); only for a GET that changes nothing. False when nothing was sent.
    bool sendAhead(const QList<Input> &inputs, const QString &requestFilter);
    jsontree::Node execute(const QList<Input> &inputs, const QString &requestFilter,
                           QByteArray *rawBody = nullptr);

    // Results owned by the command until its next execution.
    std::unique_ptr<DataSetList> ownedList;
    std::unique_ptr<TDSRestCachedItem> ownedCache;
    int executions = 0;

private:
    // The path after the context and the body of a call with these inputs; post says whether it has a body.
    QByteArray target(const QList<Input> &inputs, const QString &requestFilter, QByteArray &body,
                      bool &post) const;
    QByteArray accept() const;

    TDSRestConnection *m_connection;
    const MethodDesc &m_desc;
};

// The proxy of the server's methods. With InstanceOwner true, what a method returns by pointer stays owned by
// the proxy and lives until the next call of the same method.
class TSMClient
{
public:
    TSMClient(TDSRestConnection *connection, bool instanceOwner);
    ~TSMClient();
    TSMClient(const TSMClient &) = delete;
    TSMClient &operator=(const TSMClient &) = delete;

    void DSServerModuleCreate(const JsonText &Sender = JsonText());
    void DSServerModuleDestroy(const JsonText &Sender = JsonText());
    QString XML(const QString &ARequestFilter = QString());
    QString EchoString(const QString &Value, const QString &ARequestFilter = QString());
    QString ReverseString(const QString &Value, const QString &ARequestFilter = QString());
    QString Salvar(const JsonText &Classe, const QString &ARequestFilter = QString());
    QString Atualizar(const JsonText &Classe, const QString &ARequestFilter = QString());
    QString Excluir(const JsonText &Classe, const QString &ARequestFilter = QString());
    // nullptr when the server answers null.
    DataSetList *Pesquisar(const QString &sSQL, const QString &ARequestFilter = QString());
    // Sends Pesquisar(sSQL) now; the next Pesquisar of the same text reads its reply. False when nothing was
    // sent (no kept connection ready, or a call in progress).
    bool sendPesquisarAhead(const QString &sSQL);
    TDSRestCachedItem *Pesquisar_Cache(const QString &sSQL, const QString &ARequestFilter = QString());
    QJsonValue Busca_Objeto(const JsonText &Classe, const QString &ARequestFilter = QString());
    TDSRestCachedItem *Busca_Objeto_Cache(const JsonText &Classe, const QString &ARequestFilter = QString());
    QString Letra_Maiscula(const QString &sTexto, const QString &ARequestFilter = QString());
    QString Commandos_SQLs(const JsonText &sSQL, const QString &ARequestFilter = QString());
    QString Comandos_SQL_Lista_Objetos(const JsonText &sSQL, const JsonText &Classe,
                                       const QString &ARequestFilter = QString());
    void Salvar_Foto(const QString &sArq, const QString &sCampo_Img);
    DataSetList *Retorna_DataSets(const JsonText &sSQL, const QString &ARequestFilter = QString());
    TDSRestCachedItem *Retorna_DataSets_Cache(const JsonText &sSQL,
                                              const QString &ARequestFilter = QString());
    QByteArray DownloadFile(const QString &xArquivo, qint64 &Size, const QString &Id_Empresa,
                            const QString &ARequestFilter = QString());
    TDSRestCachedItem *DownloadFile_Cache(const QString &xArquivo, qint64 &Size, const QString &Id_Empresa,
                                          const QString &ARequestFilter = QString());
    bool UploadFile(const QString &xDescArq, const QString &xArquivo_Sel, const QString &xId_Fin_Doc,
                    const QString &xId_Empresa, const QString &xTipo, qint64 Size,
                    const QByteArray &ASetStream, const QString &ARequestFilter = QString());
    QString Salvar_Documento(const QString &xID, const QString &xTipo, const QString &xId_Empresa,
                             const QString &ARequestFilter = QString());
    void Repara_Sequencia(const QString &xId_Empresa);
    QString Salvar_DML(const JsonText &Classe, const JsonText &Array_Objetos,
                       const QString &ARequestFilter = QString());
    QByteArray Download_QualquerArquivo(const QString &xIdMovto, const QString &xTipo,
                                        const QString &xArquivoD, quint8 bId_Empresa, qint64 &Size,
                                        const QString &ARequestFilter = QString());
    TDSRestCachedItem *Download_QualquerArquivo_Cache(const QString &xIdMovto, const QString &xTipo,
                                                      const QString &xArquivoD, quint8 bId_Empresa,
                                                      qint64 &Size,
                                                      const QString &ARequestFilter = QString());
    QString Download_File_JSON(const JsonText &jObject, const QString &ARequestFilter = QString());
    QString pUploadFileJSON(const JsonText &pArquivoJSON, const JsonText &jObject,
                            const QString &ARequestFilter = QString());
    QString Versao(const QString &ARequestFilter = QString());
    QString Exec_Autoriza_Solavi(const QString &xCodFor, const QString &xUsuario, const QString &xCartao,
                                 const QString &xValor, const QString &xParcela, const QString &xMsg,
                                 const QString &ARequestFilter = QString());

    bool InstanceOwner() const { return m_instanceOwner; }
    // The command object of a method, nullptr before its first call.
    TDSRestCommand *command(TsmMethod method) const { return m_commands[size_t(method)].get(); }

private:
    TDSRestCommand &prepare(TsmMethod method);
    jsontree::Node call(TsmMethod method, const QList<TDSRestCommand::Input> &inputs, const QString &filter,
                        QByteArray *rawBody = nullptr);
    QString textCall(TsmMethod method, const QList<TDSRestCommand::Input> &inputs, const QString &filter);
    DataSetList *listCall(TsmMethod method, const QList<TDSRestCommand::Input> &inputs,
                          const QString &filter);
    TDSRestCachedItem *cacheCall(TsmMethod method, const QList<TDSRestCommand::Input> &inputs,
                                 const QString &filter);

    TDSRestConnection *m_connection;
    bool m_instanceOwner;
    std::array<std::unique_ptr<TDSRestCommand>, kTsmMethodCount> m_commands;
};
