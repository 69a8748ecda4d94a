#pragma once

#include "wireformat/JsonTree.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP/1.x response as read from the connection.
struct HttpResponse
{
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;

    // First header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Incremental reader of a response: status line, headers, then a body framed by Content-Length, chunked
// transfer coding or the end of the connection. Malformed framing throws ServerError; the header block and
// the body are capped.
class HttpResponseParser
{
public:
    explicit HttpResponseParser(qsizetype maxBody = qsizetype(1) << 30) : m_maxBody(maxBody) {}

    // Feeds received bytes; true once the response is complete.
    bool feed(const QByteArray &bytes);
    // The peer closed the connection: completes a body framed by the end, or throws for a cut response.
    void finish();
    bool done() const { return m_state == State::Done; }
    const HttpResponse &response() const { return m_response; }

    // Tells the parser the request was HEAD-like or the status has no body.
    void setNoBody(bool noBody) { m_noBody = noBody; }

    // After a complete response: the connection may carry another request (HTTP/1.1 without "Connection:
    // close", or HTTP/1.0 with keep-alive; a body framed by its length or chunks; nothing sent beyond it).
    bool connectionReusable() const;

private:
    enum class State
    {
        Headers,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        Done,
    };

    void parseHeaders(const QByteArray &block);
    void step();

    State m_state = State::Headers;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_contentLength = -1;
    qsizetype m_chunkLeft = 0;
    qsizetype m_maxBody;
    bool m_untilClose = false;
    bool m_noBody = false;
    bool m_http10 = false;
    HttpResponse m_response;
};

// The "result" array of a DataSnap REST reply, parsed once from the body's bytes with our JSON reader.
// Statuses 200 to 202 with {"result":[...]} succeed; an {"error":...} or {"SessionExpired":...} reply throws
// ServerError with the server's text, any other status with the status line. When rawBody is given and the
// reply is not a JSON object (a stream result), the body is returned there and the array is empty. The
// body's charset is honoured (converted to UTF-8 first only when it names another); UTF-8 when none is named.
jsontree::Node restResultTree(const HttpResponse &response, QByteArray *rawBody = nullptr);
// The same array as Qt's JSON values, for small replies.
QJsonArray restResult(const HttpResponse &response, QByteArray *rawBody = nullptr);
