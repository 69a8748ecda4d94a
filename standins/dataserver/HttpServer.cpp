#include "standins/dataserver/HttpServer.h"

#include "common/platform/MemoryTrim.h"
#include "standins/dataserver/BodyBudget.h"
#include "standins/dataserver/JsonParameter.h"
#include "standins/dataserver/LimitedConnection.h"
#include "standins/dataserver/StatementLimits.h"

#include <QElapsedTimer>

#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <strings.h>
#include <thread>

namespace {
thread_local LimitedStream *t_stream = nullptr;
// Bodies from this size on give their memory back to the system when their request ends.
constexpr size_t kLargeBody = size_t(1) << 20;

// The database's share of the connection threads: at most n requests do their database work at once, each
// on a connection set of its own that the thread serving it holds for the request's length. However many
// clients are connected, at most n statements run; taking a free set wakes no other thread, and a request
// beyond n waits for one.
class ConnectionSets
{
public:
    explicit ConnectionSets(int n)
    {
        for (int i = 0; i < n; ++i)
            m_free.push_back(std::make_unique<Database::ConnectionSet>());
    }

    // A set held by the calling thread until it goes out of scope.
    class Held
    {
    public:
        explicit Held(ConnectionSets &sets) : m_sets(sets), m_set(sets.take()), m_use(*m_set) {}
        ~Held() { m_sets.give(std::move(m_set)); }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        ConnectionSets &m_sets;
        std::unique_ptr<Database::ConnectionSet> m_set;
        Database::ConnectionSet::Use m_use;
    };

private:
    std::unique_ptr<Database::ConnectionSet> take()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_waiting;
        m_freed.wait(lock, [this] { return !m_free.empty(); });
        --m_waiting;
        // The set used last: its connection is open and its prepared reads are the likeliest to be wanted.
        std::unique_ptr<Database::ConnectionSet> set = std::move(m_free.back());
        m_free.pop_back();
        return set;
    }
    void give(std::unique_ptr<Database::ConnectionSet> set)
    {
        bool waited = false;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_free.push_back(std::move(set));
            waited = m_waiting > 0;
        }
        if (waited)
            m_freed.notify_one();
    }

    std::mutex m_lock;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<Database::ConnectionSet>> m_free;
    int m_waiting = 0;
};

// Watches the clients of the requests at work: one that hangs up has its request cancelled, which stops its
// statement. It looks every 100 ms while requests are at work and for a while after; a request that comes
// while it sleeps longer wakes it.
class HangUpWatch
{
public:
    HangUpWatch() : m_thread([this] { run(); }) {}
    ~HangUpWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HangUpWatch(const HangUpWatch &) = delete;
    HangUpWatch &operator=(const HangUpWatch &) = delete;

    // The stream's client is watched for the request while it lives.
    class Watched
    {
    public:
        Watched(HangUpWatch &watch, const LimitedStream *stream, Cancellation &cancellation)
            : m_watch(watch), m_stream(stream)
        {
            if (m_stream)
                m_watch.add(m_stream, &cancellation);
        }
        ~Watched()
        {
            if (m_stream)
                m_watch.remove(m_stream);
        }
        Watched(const Watched &) = delete;
        Watched &operator=(const Watched &) = delete;

    private:
        HangUpWatch &m_watch;
        const LimitedStream *m_stream;
    };

private:
    static constexpr std::chrono::milliseconds kEvery{100};
    static constexpr std::chrono::seconds kAwake{2};

    void add(const LimitedStream *stream, Cancellation *cancellation)
    {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_watched.emplace_back(stream, cancellation);
            wake = m_sleeping;
            m_sleeping = false;
        }
        if (wake)
            m_changed.notify_one();
    }
    // Under the lock: once this returns, the watch no longer touches the stream or its cancellation.
    void remove(const LimitedStream *stream)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                     [stream](const auto &w) { return w.first == stream; });
        if (it != m_watched.end()) {
            *it = m_watched.back();
            m_watched.pop_back();
        }
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        auto lastBusy = std::chrono::steady_clock::now();
        while (!m_stopping) {
            if (m_watched.empty() && std::chrono::steady_clock::now() - lastBusy > kAwake) {
                m_sleeping = true;
                m_changed.wait(lock, [this] { return m_stopping || !m_sleeping; });
                lastBusy = std::chrono::steady_clock::now();
                continue;
            }
            m_changed.wait_for(lock, kEvery);
            if (!m_watched.empty())
                lastBusy = std::chrono::steady_clock::now();
            for (const auto &[stream, cancellation] : m_watched) {
                if (!cancellation->requested() && stream->clientLeft())
                    cancellation->request();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<const LimitedStream *, Cancellation *>> m_watched;
    bool m_sleeping = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// cpp-httplib's server with every connection read and written through LimitedStream. The library's own
// keep-alive loop is redone here because the stream it builds is not reachable from outside.
class LimitedServer : public httplib::Server
{
public:
    explicit LimitedServer(const ConnectionLimits &limits) : m_limits(limits) {}

    // The library listens with a backlog of 5: a burst of connections (many slow clients at once) would
    // have its handshakes dropped and retried a second later. Listening again on Linux only widens it.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Wakes every connection thread blocked on its socket, so that stopping does not wait for time-outs.
    void closeConnections()
    {
        std::lock_guard<std::mutex> t(m_lock);
        for (socket_t s : m_open)
            ::shutdown(s, SHUT_RDWR);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        if (ConnectionQueue::refusing()) {
            refuse(sock);
            return false;
        }
        {
            std::lock_guard<std::mutex> t(m_lock);
            m_open.insert(sock);
        }
        LimitedStream stream(sock, m_limits);
        t_stream = &stream;
        bool ok = false;
        for (size_t remaining = keep_alive_max_count_; remaining > 0 && svr_sock_ != INVALID_SOCKET;
             --remaining) {
            if (!stream.waitForRequest(std::chrono::seconds(keep_alive_timeout_sec_)))
                break;
            stream.beginRequest();
            bool closed = false;
            ok = process_request(stream, remaining == 1, closed, nullptr);
            // The library gives up on a request line it could not read without a word: say why.
            if (!ok && stream.failure() != LimitedStream::Failure::None && !stream.replying())
                answerFailure(stream);
            // A refused request may have left bytes that are not a next request.
            if (!ok || closed || stream.closes() || stream.failure() != LimitedStream::Failure::None)
                break;
        }
        t_stream = nullptr;
        if (stream.failure() != LimitedStream::Failure::None || stream.closes())
            drain(sock);
        {
            std::lock_guard<std::mutex> t(m_lock);
            m_open.erase(sock);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    static void answerFailure(LimitedStream &stream)
    {
        const int status = LimitedStream::status(stream.failure());
        const std::string body =
            RestReply::error(QString::fromUtf8(LimitedStream::text(stream.failure())), status).body;
        const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + LimitedStream::reason(status) +
                                 "\r\nConnection: close\r\nContent-Type: application/json; charset=UTF-8\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n";
        if (stream.write(head.data(), head.size()) > 0)
            stream.write(body.data(), body.size());
    }

    // Over the connection cap, on the accepting thread: the request that came with the connection is taken
    // (a short wait at most), so that closing does not reset the connection before the 503 is read.
    static void refuse(socket_t sock)
    {
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n";
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char request[16 * 1024];
            [[maybe_unused]] const ssize_t received = ::recv(sock, request, sizeof request, MSG_DONTWAIT);
        }
        [[maybe_unused]] const ssize_t n = ::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        ::close(sock);
    }

    // After refusing a request that was still arriving: closing with unread bytes would reset the
    // connection and could take the refusal with it, so what the peer still sends is read and dropped
    // for a moment first.
    static void drain(socket_t sock)
    {
        ::shutdown(sock, SHUT_WR);
        char discarded[16 * 1024];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t total = 0;
        while (total < size_t(4) * 1024 * 1024 && std::chrono::steady_clock::now() < until) {
            pollfd p{sock, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                break;
            const ssize_t n = ::recv(sock, discarded, sizeof discarded, 0);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
    }

    ConnectionLimits m_limits;
    std::mutex m_lock;
    std::set<socket_t> m_open;
};

ConnectionLimits limitsOf(const ServerConfig &c)
{
    ConnectionLimits l;
    l.requestDeadline = std::chrono::seconds(c.requestDeadline);
    l.readPause = std::chrono::seconds(c.readPause);
    l.writePause = std::chrono::seconds(c.writePause);
    l.replyDeadline = std::chrono::seconds(c.replyDeadline);
    l.maxHeaderLines = static_cast<size_t>(c.maxHeaderLines);
    l.headerSize = static_cast<size_t>(c.headerSize) * 1024u;
    l.declaredBodySize = static_cast<size_t>(c.bodySize) << 20;
    // Chunk framing rides on the body's bytes: a little room above the body's own cap.
    l.bodySize = l.declaredBodySize + size_t(64) * 1024;
    return l;
}
} // namespace

struct HttpServer::Impl
{
    TsmMethods &methods;
    ServerConfig config;
    LimitedServer server;
    ConnectionSets connectionSets;
    HangUpWatch hangUps;
    BodyBudget budget;
    Impl(TsmMethods &m, const ServerConfig &c)
        : methods(m), config(c), server(limitsOf(c)), connectionSets(c.threads),
          budget(static_cast<size_t>(c.bodyMemory) << 20)
    {}
    RestReply call(const QString &verb, const QString &method, const QStringList &parameters,
                   QByteArray body);
    // Reads a request's body within the budget; an empty optional when it was refused, with the reply set.
    std::optional<QByteArray> receiveBody(const httplib::Request &req, httplib::Response &res,
                                          const httplib::ContentReader &reader,
                                          BodyBudget::Share &share) const;
    void answer(const httplib::Request &req, httplib::Response &res, QByteArray body);
};

// Runs the call on this thread with a connection set held for it; meanwhile a client that hangs up has its
// statement stopped.
RestReply HttpServer::Impl::call(const QString &verb, const QString &method, const QStringList &parameters,
                                 QByteArray body)
{
    Cancellation cancellation;
    const HangUpWatch::Watched watched(hangUps, t_stream, cancellation);
    const ConnectionSets::Held held(connectionSets);
    struct CurrentCancellation
    {
        explicit CurrentCancellation(Cancellation *c) { currentCancellation() = c; }
        ~CurrentCancellation() { currentCancellation() = nullptr; }
        CurrentCancellation(const CurrentCancellation &) = delete;
        CurrentCancellation &operator=(const CurrentCancellation &) = delete;
    } current(&cancellation);
    // The body moves into the call, so that the method holds its only reference and can let it go.
    return methods.call(verb, method, parameters, std::move(body));
}

std::optional<QByteArray> HttpServer::Impl::receiveBody(const httplib::Request &req, httplib::Response &res,
                                                        const httplib::ContentReader &reader,
                                                        BodyBudget::Share &share) const
{
    LimitedStream *stream = t_stream;
    const size_t maximum = static_cast<size_t>(config.bodySize) << 20;
    // Room in the budget is waited for as long as a client may pause between its bytes.
    const std::chrono::milliseconds waitFor = std::chrono::seconds(config.readPause);
    const bool chunked = strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
    const std::optional<std::uint64_t> declared =
        stream && !chunked ? stream->declaredLength() : std::optional<std::uint64_t>();
    auto refuse = [&](int status, const QString &text) {
        res.status = status;
        res.set_header("Connection", "close");
        res.set_content(RestReply::error(text, status).body, "application/json; charset=UTF-8");
        if (stream)
            stream->closeAfterReply();
        return std::nullopt;
    };
    auto noRoom = [&] {
        return refuse(503, QStringLiteral("Servidor ocupado com outros pedidos grandes; tente novamente em "
                                          "instantes."));
    };
    QByteArray body;
    if (declared && *declared > 0) {
        if (*declared > maximum || *declared > budget.largestBody())
            return refuse(413, QString::fromUtf8(LimitedStream::text(LimitedStream::Failure::Body)));
        if (!share.cover(static_cast<size_t>(*declared), waitFor))
            return noRoom();
        body.reserve(static_cast<qsizetype>(*declared) + JsonParameter::kPadding);
    }
    bool tooLarge = false;
    bool busy = false;
    const bool received = reader([&](const char *data, size_t n) {
        const size_t total = static_cast<size_t>(body.size()) + n;
        if (total > maximum || total > budget.largestBody()) {
            tooLarge = true;
            return false;
        }
        if (total + JsonParameter::kPadding > static_cast<size_t>(body.capacity())) {
            // A body of unknown length grows in steps, each covered by the budget before it is taken.
            const auto capacity = static_cast<size_t>(body.capacity());
            const size_t grown = std::min(std::max({total, 2 * capacity, size_t(64) * 1024}),
                                          std::min(maximum, budget.largestBody()));
            if (!share.cover(grown, waitFor)) {
                busy = true;
                return false;
            }
            body.reserve(static_cast<qsizetype>(grown) + JsonParameter::kPadding);
        }
        body.append(data, static_cast<qsizetype>(n));
        return true;
    });
    if (tooLarge)
        return refuse(413, QString::fromUtf8(LimitedStream::text(LimitedStream::Failure::Body)));
    if (busy)
        return noRoom();
    if (!received) {
        // The stream failed (time, size) or the library refused the body: its status stands.
        if (stream)
            stream->closeAfterReply();
        return std::nullopt;
    }
    return body;
}

void HttpServer::Impl::answer(const httplib::Request &req, httplib::Response &res, QByteArray body)
{
    if (config.httpFloor)
        return;
    QElapsedTimer timer;
    timer.start();
    QString method;
    QStringList parameters;
    RestReply reply;
    if (!HttpServer::parsePath(req.target, method, parameters)) {
        reply = RestReply::error(QStringLiteral("Caminho não atendido: use /datasnap/rest/TSM/MÉTODO/"), 404);
    } else {
        reply = call(QString::fromStdString(req.method), method, parameters, std::move(body));
    }
    res.status = reply.status;
    // The reply's bytes move into the response: a large data set is not copied on its way out.
    res.body = std::move(reply.body);
    res.set_header("Content-Type", "application/json; charset=UTF-8");
    // Method names and timing only: request texts may carry encoded passwords.
    if (config.verbose)
        std::fprintf(stderr, "%s %s %d %.1f ms\n", req.method.c_str(), method.toUtf8().constData(),
                     reply.status, double(timer.nsecsElapsed()) / 1e6);
}

namespace {
QString decodeSegment(const std::string &segment)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(segment)));
}
} // namespace

bool HttpServer::parsePath(const std::string &target, QString &method, QStringList &parameters)
{
    static const std::string root = "/datasnap/rest/";
    std::string path = target.substr(0, target.find('?')); // a request filter follows "?"
    if (path.compare(0, root.size(), root) != 0)
        return false;
    path.erase(0, root.size());
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // Every parameter is followed by "/", so the last piece is empty; a missing final "/" is tolerated.
    if (parts.size() > 2 && parts.back().empty())
        parts.pop_back();
    if (parts.size() < 2 || decodeSegment(parts[0]).compare(QLatin1String("TSM"), Qt::CaseInsensitive) != 0 ||
        parts[1].empty())
        return false;
    method = decodeSegment(parts[1]);
    parameters.clear();
    for (size_t i = 2; i < parts.size(); ++i)
        parameters.append(decodeSegment(parts[i]));
    return true;
}

HttpServer::HttpServer(TsmMethods &methods, const ServerConfig &config)
    : m_impl(std::make_unique<Impl>(methods, config))
{
    const int connections = config.connections;
    m_impl->server.new_task_queue = [connections] { return new ConnectionQueue(connections); };
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second server share
    // a port already in use instead of failing to start.
    m_impl->server.set_socket_options([](socket_t sock) {
        int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    });
    // Small replies would otherwise wait for the peer's delayed acknowledgement.
    m_impl->server.set_tcp_nodelay(true);
    m_impl->server.set_payload_max_length(static_cast<size_t>(config.bodySize) << 20);
    m_impl->server.set_keep_alive_timeout(config.idle);
    m_impl->server.set_keep_alive_max_count(static_cast<size_t>(config.requestsPerConnection));
    m_impl->server.set_read_timeout(config.readPause);
    m_impl->server.set_write_timeout(config.writePause);
    // A request cut short by a limit says which one; the library answers 400 for all of them.
    m_impl->server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &,
                                                                             httplib::Response &res) {
        const LimitedStream::Failure failure = t_stream ? t_stream->failure() : LimitedStream::Failure::None;
        QString text;
        // The library's own 413 (a declared length over the cap) stays, whatever stopped the skipping.
        if (res.status == 413 || failure == LimitedStream::Failure::Body) {
            res.status = 413;
            text = QString::fromUtf8(LimitedStream::text(LimitedStream::Failure::Body));
        } else if (failure != LimitedStream::Failure::None) {
            res.status = LimitedStream::status(failure);
            text = QString::fromUtf8(LimitedStream::text(failure));
        }
        if (text.isEmpty())
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Connection", "close");
        res.set_content(RestReply::error(text, res.status).body, "application/json; charset=UTF-8");
        return httplib::Server::HandlerResponse::Handled;
    }));

    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        m_impl->answer(req, res, {});
    };
    // Bodies are read here rather than by the library, which appends them to a string of its own.
    auto bodyHandler = [this](const httplib::Request &req, httplib::Response &res,
                              const httplib::ContentReader &reader) {
        BodyBudget::Share share(m_impl->budget);
        std::optional<QByteArray> body = m_impl->receiveBody(req, res, reader, share);
        if (!body)
            return;
        m_impl->answer(req, res, std::move(*body));
        // A large body's pages go back to the system once it is done with, not at some later request.
        if (share.body() >= kLargeBody)
            platform::trimMemory();
    };
    // Decoded paths may hold line breaks (SQL text), which "." would not match.
    const std::string anyPath = R"([\s\S]*)";
    m_impl->server.Get(anyPath, handler);
    m_impl->server.Post(anyPath, bodyHandler);
    m_impl->server.Put(anyPath, bodyHandler);
    m_impl->server.Delete(anyPath, bodyHandler);
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const QString &host, quint16 portNumber)
{
    const int bound = portNumber == 0
                          ? m_impl->server.bind_to_any_port(host.toStdString())
                          : (m_impl->server.bind_to_port(host.toStdString(), portNumber) ? portNumber : -1);
    if (bound > 0)
        m_impl->server.widenBacklog();
    return bound;
}

bool HttpServer::serve()
{
    return m_impl->server.listen_after_bind();
}

void HttpServer::stop()
{
    m_impl->server.stop();
    m_impl->server.closeConnections();
}
