/*
 * Reads HTTP/1.x responses a piece at a time and turns a REST reply into its "result" array.
 * HttpResponseParser keeps the received bytes in m_buffer with a read position m_pos. feed appends
 * and runs step, a state machine that goes from headers, through a body framed by Content-Length,
 * chunks or the connection's end, to Done; finish must be called when the peer closes.
 * restResultTree converts the body to UTF-8, parses it once, and maps error members and bad
 * statuses to ServerError.
 */
#include "wireformat/HttpResponse.h"

#include "wireformat/ServerError.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Limits how many unread bytes may build up while waiting for the end of the header block or of a
// trailer line.
constexpr qsizetype kMaxHeaderBlock = qsizetype(64) * 1024;

[[noreturn]] void malformed(const QString &why)
{
    throw ServerError(QStringLiteral("Resposta HTTP inválida: %1").arg(why));
}

// The body as UTF-8: the bytes themselves unless the reply names another charset.
QByteArray bodyUtf8(const HttpResponse &response)
{
    // Example: 'text/html; charset="ISO-8859-1"' yields iso-8859-1, and the body is decoded and
    // re-encoded as UTF-8. A charset Qt does not know falls back to the raw bytes.
    const QByteArray type = response.header("Content-Type").toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8);
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
            QStringDecoder decoder(charset.constData());
            if (decoder.isValid())
                return QString(decoder.decode(response.body)).toUtf8();
        }
    }
    return response.body;
}

QString errorText(const jsontree::Node &value)
{
    // A value that is not a string goes through Qt's JSON and QVariant conversion to text.
    return value.isString() ? value.string() : jsontree::toQJsonValue(value).toVariant().toString();
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        // A header that is absent and one that is present but empty look the same to callers; an
        // empty Content-Length is treated as absent.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

void HttpResponseParser::parseHeaders(const QByteArray &block)
{
    // The block ends before the blank line. Lines are split on LF, and a trailing CR is dropped
    // from each.
    const QList<QByteArray> lines = block.split('\n');
    QByteArray status = lines.value(0);
    if (status.endsWith('\r'))
        status.chop(1);
    // HTTP/1.1 200 OK
    if (!status.startsWith("HTTP/1."))
        malformed(QStringLiteral("linha de status \"%1\"").arg(QString::fromLatin1(status.left(80))));
    const qsizetype sp = status.indexOf(' ');
    // The code is the three characters after the first space, and the reason starts after that
    // space, three digits and one more space. Example: "HTTP/1.1 200 OK" gives sp 8, code "200"
    // and reason "OK".
    const QByteArray code = status.mid(sp + 1, 3);
    bool ok = false;
    m_response.status = code.toInt(&ok);
    if (sp < 0 || code.size() != 3 || !ok || m_response.status < 100)
        malformed(QStringLiteral("código de status"));
    m_response.reason = status.mid(sp + 5).trimmed();
    m_http10 = status.startsWith("HTTP/1.0");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A missing colon, or one at the very start (an empty name), throws.
        if (colon <= 0)
            malformed(QStringLiteral("cabeçalho sem \":\""));
        m_response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const int s = m_response.status;
    // HEAD-like requests, 204, 304 and 1xx have no body, so the response is done at once. Any
    // bytes after the headers stay in the buffer and make the connection not reusable.
    if (m_noBody || s == 204 || s == 304 || s < 200) {
        m_state = State::Done;
        return;
    }
    // Checked before Content-Length, so chunked coding wins when both are sent.
    if (m_response.header("Transfer-Encoding").toLower().contains("chunked")) {
        m_state = State::ChunkSize;
        return;
    }
    const QByteArray length = m_response.header("Content-Length");
    if (!length.isEmpty()) {
        bool lengthOk = false;
        m_contentLength = length.trimmed().toLongLong(&lengthOk);
        if (!lengthOk || m_contentLength < 0)
            malformed(QStringLiteral("Content-Length"));
        // A declared length over the cap is refused before any body is read.
        if (m_contentLength > m_maxBody)
            malformed(QStringLiteral("corpo grande demais"));
    } else {
        // With neither framing, the body runs until the peer closes, and finish completes it.
        m_untilClose = true;
    }
    m_state = State::Body;
}

void HttpResponseParser::step()
{
    while (m_state != State::Done) {
        switch (m_state) {
        case State::Headers: {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n", m_pos);
            if (end < 0) {
                if (m_buffer.size() - m_pos > kMaxHeaderBlock)
                    malformed(QStringLiteral("cabeçalhos grandes demais"));
                return;
            }
            parseHeaders(m_buffer.mid(m_pos, end - m_pos));
            m_pos = end + 4;
            break;
        }
        case State::Body: {
            const qsizetype available = m_buffer.size() - m_pos;
            // Everything available is taken, and the cap is checked on each feed. The state stays
            // Body until finish.
            if (m_untilClose) {
                if (m_response.body.size() + available > m_maxBody)
                    malformed(QStringLiteral("corpo grande demais"));
                m_response.body.append(m_buffer.constData() + m_pos, available);
                m_pos = m_buffer.size();
                return;
            }
            const qsizetype want = m_contentLength - m_response.body.size();
            // Never reads past the declared length. Extra bytes stay in the buffer and make
            // connectionReusable false.
            const qsizetype take = std::min(want, available);
            m_response.body.append(m_buffer.constData() + m_pos, take);
            m_pos += take;
            if (m_response.body.size() == m_contentLength)
                m_state = State::Done;
            else
                return;
            break;
        }
        case State::ChunkSize: {
            const qsizetype end = m_buffer.indexOf("\r\n", m_pos);
            if (end < 0) {
                if (m_buffer.size() - m_pos > 1024)
                    malformed(QStringLiteral("tamanho de bloco"));
                return;
            }
            // Chunk extensions after ';' are dropped. Example: "1a;x=y" gives 26, and 0 moves on
            // to the trailers. At most 15 hex digits are accepted, so the size fits in a qint64.
            QByteArray size = m_buffer.mid(m_pos, end - m_pos);
            const qsizetype semi = size.indexOf(';');
            if (semi >= 0)
                size.truncate(semi);
            bool ok = false;
            m_chunkLeft = size.trimmed().toLongLong(&ok, 16);
            if (!ok || m_chunkLeft < 0 || size.trimmed().size() > 15)
                malformed(QStringLiteral("tamanho de bloco"));
            // The cap is checked as soon as the chunk is announced, before its data arrives.
            if (m_response.body.size() + m_chunkLeft > m_maxBody)
                malformed(QStringLiteral("corpo grande demais"));
            m_pos = end + 2;
            m_state = m_chunkLeft == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qsizetype take = std::min(m_chunkLeft, m_buffer.size() - m_pos);
            m_response.body.append(m_buffer.constData() + m_pos, take);
            m_pos += take;
            m_chunkLeft -= take;
            if (m_chunkLeft > 0)
                return;
            m_state = State::ChunkDataEnd;
            break;
        }
        case State::ChunkDataEnd:
            // Each chunk's data must be followed by CRLF.
            if (m_buffer.size() - m_pos < 2)
                return;
            if (m_buffer.mid(m_pos, 2) != "\r\n")
                malformed(QStringLiteral("fim de bloco"));
            m_pos += 2;
            m_state = State::ChunkSize;
            break;
        case State::Trailers: {
            const qsizetype end = m_buffer.indexOf("\r\n", m_pos);
            if (end < 0) {
                if (m_buffer.size() - m_pos > kMaxHeaderBlock)
                    malformed(QStringLiteral("trailers grandes demais"));
                return;
            }
            // Trailer lines are skipped without being stored; an empty line ends the response.
            const bool last = end == m_pos;
            m_pos = end + 2;
            if (last)
                m_state = State::Done;
            break;
        }
        case State::Done:
            return;
        }
    }
}

bool HttpResponseParser::feed(const QByteArray &bytes)
{
    // Once done, further bytes are not appended and are ignored.
    if (m_state == State::Done)
        return true;
    m_buffer.append(bytes);
    step();
    // Drop what has been consumed so the buffer does not hold the body twice.
    if (m_pos > 0 && m_state != State::Headers) {
        // Compaction moves m_pos back to 0, so positions are always relative to the buffer's
        // current start.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    return done();
}

bool HttpResponseParser::connectionReusable() const
{
    if (m_state != State::Done || m_untilClose || m_buffer.size() > m_pos)
        return false;
    const QList<QByteArray> tokens = m_response.header("Connection").toLower().split(',');
    auto says = [&](const QByteArray &token) {
        return std::any_of(tokens.begin(), tokens.end(),
                           [&](const QByteArray &t) { return t.trimmed() == token; });
    };
    // Connection tokens are comma-separated and compared in lowercase, such as "keep-alive,
    // upgrade". HTTP/1.0 needs an explicit keep-alive, while HTTP/1.1 is reusable unless it says
    // close.
    return m_http10 ? says("keep-alive") : !says("close");
}

void HttpResponseParser::finish()
{
    if (m_state == State::Done)
        return;
    if (m_state == State::Body && m_untilClose) {
        m_state = State::Done;
        return;
    }
    // A close with nothing received gets its own message; any other unfinished state is a response
    // cut short.
    if (m_state == State::Headers && m_buffer.isEmpty())
        throw ServerError(QStringLiteral("O servidor fechou a conexão sem responder."));
    malformed(QStringLiteral("conexão encerrada antes do fim da resposta"));
}

jsontree::Node restResultTree(const HttpResponse &response, QByteArray *rawBody)
{
    const int status = response.status;
    const QByteArray text = bodyUtf8(response);
    jsontree::Node root;
    try {
        // A parse failure leaves root as a non-object, so a body that is not JSON falls through to
        // the status check or to rawBody.
        root = jsontree::parse(text);
    } catch (const ServerError &) {
        // Not JSON: a stream result, or an error page.
    }
    const bool isObject = root.isObject();
    if (isObject) {
        // Checked before the status, so a server's error text wins over the HTTP status line.
        if (const jsontree::Node *error = root.member("error"))
            throw ServerError(errorText(*error));
        if (const jsontree::Node *expired = root.member("SessionExpired"))
            throw ServerError(errorText(*expired));
    }
    if (status < 200 || status > 202) {
        // The message is the status line plus the first 200 characters of the body.
        QString message = QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(response.reason));
        const QString detail = QString::fromUtf8(text).trimmed().left(200);
        if (!detail.isEmpty())
            message += QStringLiteral(": ") + detail;
        throw ServerError(message.trimmed());
    }
    if (isObject) {
        for (auto &m : root.members) {
            if (m.first == "result" && m.second.kind == jsontree::Node::Array)
                return std::move(m.second);
            // Only the first "result" member is looked at; when it is not an array, the reply
            // counts as unexpected.
            if (m.first == "result")
                break;
        }
    }
    // A raw body is handed back only for a reply that is not a JSON object; an object without a
    // usable "result" still throws.
    if (rawBody && !isObject) {
        *rawBody = response.body;
        jsontree::Node none;
        none.kind = jsontree::Node::Array;
        return none;
    }
    throw ServerError(QStringLiteral("Resposta inesperada do servidor: %1")
                          .arg(QString::fromUtf8(text).trimmed().left(200)));
}

QJsonArray restResult(const HttpResponse &response, QByteArray *rawBody)
{
    // Converts the whole tree into Qt's JSON values, which costs a second copy of the data.
    return jsontree::toQJsonValue(restResultTree(response, rawBody)).toArray();
}
