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

#include <cstdio>
#include <deque>
#include <future>
#include <optional>
#include <set>
#include <strings.h>
#include <thread>

namespace {
thread_local LimitedStream *t_fluxo = nullptr;
// Bodies from this size on give their memory back to the system when their request ends.
constexpr size_t kCorpoGrande = size_t(1) << 20;

// The database workers: a fixed set of threads, each with its own connection, that run the requests'
// statements. Connection threads wait here, so that however many clients are connected, at most this many
// statements run.
class FilaBanco
{
public:
    explicit FilaBanco(int n)
    {
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { trabalha(); });
    }
    ~FilaBanco()
    {
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_fim = true;
        }
        m_tem.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    std::future<RestReply> envia(std::function<RestReply()> tarefa)
    {
        std::packaged_task<RestReply()> p(std::move(tarefa));
        std::future<RestReply> f = p.get_future();
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_fila.push_back(std::move(p));
        }
        m_tem.notify_one();
        return f;
    }

private:
    void trabalha()
    {
        for (;;) {
            std::packaged_task<RestReply()> p;
            {
                std::unique_lock<std::mutex> t(m_trava);
                m_tem.wait(t, [this] { return m_fim || !m_fila.empty(); });
                if (m_fila.empty())
                    return;
                p = std::move(m_fila.front());
                m_fila.pop_front();
            }
            p();
        }
    }

    std::vector<std::thread> m_threads;
    std::deque<std::packaged_task<RestReply()>> m_fila;
    std::mutex m_trava;
    std::condition_variable m_tem;
    bool m_fim = false;
};

// cpp-httplib's server with every connection read and written through FluxoLimitado. The library's own
// keep-alive loop is redone here because the stream it builds is not reachable from outside.
class ServidorLimitado : public httplib::Server
{
public:
    explicit ServidorLimitado(const ConnectionLimits &limites) : m_limites(limites) {}

    // The library listens with a backlog of 5: a burst of connections (many slow clients at once) would
    // have its handshakes dropped and retried a second later. Listening again on Linux only widens it.
    void ampliaFilaDeEspera() { ::listen(svr_sock_, SOMAXCONN); }

    // Wakes every connection thread blocked on its socket, so that stopping does not wait for time-outs.
    void fechaConexoes()
    {
        std::lock_guard<std::mutex> t(m_trava);
        for (socket_t s : m_abertas)
            ::shutdown(s, SHUT_RDWR);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        if (ConnectionQueue::recusando()) {
            recusa(sock);
            return false;
        }
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_abertas.insert(sock);
        }
        LimitedStream fluxo(sock, m_limites);
        t_fluxo = &fluxo;
        bool ok = false;
        for (size_t resta = keep_alive_max_count_; resta > 0 && svr_sock_ != INVALID_SOCKET; --resta) {
            if (!fluxo.esperaPedido(std::chrono::seconds(keep_alive_timeout_sec_)))
                break;
            fluxo.novoPedido();
            bool fechada = false;
            ok = process_request(fluxo, resta == 1, fechada, nullptr);
            // The library gives up on a request line it could not read without a word: say why.
            if (!ok && fluxo.falha() != LimitedStream::Falha::Nenhuma && !fluxo.respondendo())
                respondeFalha(fluxo);
            // A refused request may have left bytes that are not a next request.
            if (!ok || fechada || fluxo.encerra() || fluxo.falha() != LimitedStream::Falha::Nenhuma)
                break;
        }
        t_fluxo = nullptr;
        if (fluxo.falha() != LimitedStream::Falha::Nenhuma || fluxo.encerra())
            descarta(sock);
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_abertas.erase(sock);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    static void respondeFalha(LimitedStream &fluxo)
    {
        const int status = LimitedStream::status(fluxo.falha());
        const QByteArray corpo =
            RestReply::erro(QString::fromUtf8(LimitedStream::texto(fluxo.falha())), status).corpo;
        const std::string cabeca =
            "HTTP/1.1 " + std::to_string(status) + " " + LimitedStream::motivo(status) +
            "\r\nConnection: close\r\nContent-Type: application/json; charset=UTF-8\r\n"
            "Content-Length: " +
            std::to_string(corpo.size()) + "\r\n\r\n";
        if (fluxo.write(cabeca.data(), cabeca.size()) > 0)
            fluxo.write(corpo.constData(), static_cast<size_t>(corpo.size()));
    }

    // Over the connection cap, on the accepting thread: the request that came with the connection is taken
    // (a short wait at most), so that closing does not reset the connection before the 503 is read.
    static void recusa(socket_t sock)
    {
        static const char ocupado[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n";
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char pedido[16 * 1024];
            [[maybe_unused]] const ssize_t lido = ::recv(sock, pedido, sizeof pedido, MSG_DONTWAIT);
        }
        [[maybe_unused]] const ssize_t n =
            ::send(sock, ocupado, sizeof ocupado - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        ::close(sock);
    }

    // After refusing a request that was still arriving: closing with unread bytes would reset the
    // connection and could take the refusal with it, so what the peer still sends is read and dropped
    // for a moment first.
    static void descarta(socket_t sock)
    {
        ::shutdown(sock, SHUT_WR);
        char lixo[16 * 1024];
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t total = 0;
        while (total < size_t(4) * 1024 * 1024 && std::chrono::steady_clock::now() < fim) {
            pollfd p{sock, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                break;
            const ssize_t n = ::recv(sock, lixo, sizeof lixo, 0);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
    }

    ConnectionLimits m_limites;
    std::mutex m_trava;
    std::set<socket_t> m_abertas;
};

ConnectionLimits limitesDe(const ServerConfig &c)
{
    ConnectionLimits l;
    l.prazoPedido = std::chrono::seconds(c.prazoPedido);
    l.esperaLeitura = std::chrono::seconds(c.esperaLeitura);
    l.esperaEscrita = std::chrono::seconds(c.esperaEscrita);
    l.prazoResposta = std::chrono::seconds(c.prazoResposta);
    l.maxCabecalhos = static_cast<size_t>(c.maxCabecalhos);
    l.tamanhoCabecalhos = static_cast<size_t>(c.tamanhoCabecalhos) * 1024u;
    l.tamanhoCorpoDeclarado = static_cast<size_t>(c.tamanhoCorpo) << 20;
    // Chunk framing rides on the body's bytes: a little room above the body's own cap.
    l.tamanhoCorpo = l.tamanhoCorpoDeclarado + size_t(64) * 1024;
    return l;
}
} // namespace

struct HttpServer::Impl
{
    TsmMethods &metodos;
    ServerConfig config;
    ServidorLimitado servidor;
    FilaBanco banco;
    BodyBudget orcamento;
    Impl(TsmMethods &m, const ServerConfig &c)
        : metodos(m), config(c), servidor(limitesDe(c)), banco(c.threads),
          orcamento(static_cast<size_t>(c.memoriaCorpos) << 20)
    {}
    RestReply chama(const QString &verbo, const QString &metodo, const QStringList &parametros,
                    QByteArray corpo);
    // Reads a request's body within the budget; an empty optional when it was refused, with the reply set.
    std::optional<QByteArray> recebeCorpo(const httplib::Request &req, httplib::Response &res,
                                          const httplib::ContentReader &leitor,
                                          BodyBudget::Share &parte) const;
    void responde(const httplib::Request &req, httplib::Response &res, QByteArray corpo);
};

// Runs the call on a database worker; while it runs, a client that hangs up has its statement stopped.
RestReply HttpServer::Impl::chama(const QString &verbo, const QString &metodo, const QStringList &parametros,
                                  QByteArray corpo)
{
    auto cancelamento = std::make_shared<Cancellation>();
    // The body moves into the call, so that the method holds its only reference and can let it go.
    std::future<RestReply> resposta = banco.envia([=, this, corpo = std::move(corpo)]() mutable {
        struct Vigente
        {
            explicit Vigente(Cancellation *c) { cancelamentoAtual() = c; }
            ~Vigente() { cancelamentoAtual() = nullptr; }
        } vigente(cancelamento.get());
        return metodos.chama(verbo, metodo, parametros, std::move(corpo));
    });
    LimitedStream *fluxo = t_fluxo;
    while (resposta.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (fluxo && !cancelamento->pedido() && fluxo->clienteSaiu())
            cancelamento->pede();
    }
    return resposta.get();
}

std::optional<QByteArray> HttpServer::Impl::recebeCorpo(const httplib::Request &req, httplib::Response &res,
                                                        const httplib::ContentReader &leitor,
                                                        BodyBudget::Share &parte) const
{
    LimitedStream *fluxo = t_fluxo;
    const size_t maximo = static_cast<size_t>(config.tamanhoCorpo) << 20;
    // Room in the budget is waited for as long as a client may pause between its bytes.
    const std::chrono::milliseconds espera = std::chrono::seconds(config.esperaLeitura);
    const bool emPedacos = strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
    const std::optional<std::uint64_t> declarado =
        fluxo && !emPedacos ? fluxo->tamanhoDeclarado() : std::optional<std::uint64_t>();
    auto recusa = [&](int status, const QString &texto) {
        res.status = status;
        res.set_header("Connection", "close");
        res.set_content(RestReply::erro(texto, status).corpo.toStdString(),
                        "application/json; charset=UTF-8");
        if (fluxo)
            fluxo->encerraAposResposta();
        return std::nullopt;
    };
    auto semMemoria = [&] {
        return recusa(503, QStringLiteral("Servidor ocupado com outros pedidos grandes; tente novamente em "
                                          "instantes."));
    };
    QByteArray corpo;
    if (declarado && *declarado > 0) {
        if (*declarado > maximo || *declarado > orcamento.largestBody())
            return recusa(413, QString::fromUtf8(LimitedStream::texto(LimitedStream::Falha::Corpo)));
        if (!parte.cover(static_cast<size_t>(*declarado), espera))
            return semMemoria();
        corpo.reserve(static_cast<qsizetype>(*declarado) + JsonParameter::kPadding);
    }
    bool grande = false;
    bool ocupado = false;
    const bool lido = leitor([&](const char *dados, size_t n) {
        const size_t total = static_cast<size_t>(corpo.size()) + n;
        if (total > maximo || total > orcamento.largestBody()) {
            grande = true;
            return false;
        }
        if (total + JsonParameter::kPadding > static_cast<size_t>(corpo.capacity())) {
            // A body of unknown length grows in steps, each covered by the budget before it is taken.
            const auto capacidade = static_cast<size_t>(corpo.capacity());
            const size_t novo = std::min(std::max({total, 2 * capacidade, size_t(64) * 1024}),
                                         std::min(maximo, orcamento.largestBody()));
            if (!parte.cover(novo, espera)) {
                ocupado = true;
                return false;
            }
            corpo.reserve(static_cast<qsizetype>(novo) + JsonParameter::kPadding);
        }
        corpo.append(dados, static_cast<qsizetype>(n));
        return true;
    });
    if (grande)
        return recusa(413, QString::fromUtf8(LimitedStream::texto(LimitedStream::Falha::Corpo)));
    if (ocupado)
        return semMemoria();
    if (!lido) {
        // The stream failed (time, size) or the library refused the body: its status stands.
        if (fluxo)
            fluxo->encerraAposResposta();
        return std::nullopt;
    }
    return corpo;
}

void HttpServer::Impl::responde(const httplib::Request &req, httplib::Response &res, QByteArray corpo)
{
    QElapsedTimer relogio;
    relogio.start();
    QString metodo;
    QStringList parametros;
    RestReply resposta;
    if (!HttpServer::analisaCaminho(req.target, metodo, parametros)) {
        resposta =
            RestReply::erro(QStringLiteral("Caminho não atendido: use /datasnap/rest/TSM/MÉTODO/"), 404);
    } else {
        resposta = chama(QString::fromStdString(req.method), metodo, parametros, std::move(corpo));
    }
    res.status = resposta.status;
    res.set_content(resposta.corpo.toStdString(), "application/json; charset=UTF-8");
    // Method names and timing only: request texts may carry encoded passwords.
    if (config.verbose)
        std::fprintf(stderr, "%s %s %d %.1f ms\n", req.method.c_str(), metodo.toUtf8().constData(),
                     resposta.status, double(relogio.nsecsElapsed()) / 1e6);
}

namespace {
QString decodifica(const std::string &segmento)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(segmento)));
}
} // namespace

bool HttpServer::analisaCaminho(const std::string &alvo, QString &metodo, QStringList &parametros)
{
    static const std::string raiz = "/datasnap/rest/";
    std::string caminho = alvo.substr(0, alvo.find('?')); // a request filter follows "?"
    if (caminho.compare(0, raiz.size(), raiz) != 0)
        return false;
    caminho.erase(0, raiz.size());
    std::vector<std::string> partes;
    size_t inicio = 0;
    while (true) {
        const size_t barra = caminho.find('/', inicio);
        if (barra == std::string::npos) {
            partes.push_back(caminho.substr(inicio));
            break;
        }
        partes.push_back(caminho.substr(inicio, barra - inicio));
        inicio = barra + 1;
    }
    // Every parameter is followed by "/", so the last piece is empty; a missing final "/" is tolerated.
    if (partes.size() > 2 && partes.back().empty())
        partes.pop_back();
    if (partes.size() < 2 || decodifica(partes[0]).compare(QLatin1String("TSM"), Qt::CaseInsensitive) != 0 ||
        partes[1].empty())
        return false;
    metodo = decodifica(partes[1]);
    parametros.clear();
    for (size_t i = 2; i < partes.size(); ++i)
        parametros.append(decodifica(partes[i]));
    return true;
}

HttpServer::HttpServer(TsmMethods &metodos, const ServerConfig &config)
    : d(std::make_unique<Impl>(metodos, config))
{
    const int conexoes = config.conexoes;
    d->servidor.new_task_queue = [conexoes] { return new ConnectionQueue(conexoes); };
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second server share
    // a port already in use instead of failing to start.
    d->servidor.set_socket_options([](socket_t sock) {
        int sim = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    });
    // Small replies would otherwise wait for the peer's delayed acknowledgement.
    d->servidor.set_tcp_nodelay(true);
    d->servidor.set_payload_max_length(static_cast<size_t>(config.tamanhoCorpo) << 20);
    d->servidor.set_keep_alive_timeout(config.ocioso);
    d->servidor.set_keep_alive_max_count(static_cast<size_t>(config.pedidosPorConexao));
    d->servidor.set_read_timeout(config.esperaLeitura);
    d->servidor.set_write_timeout(config.esperaEscrita);
    // A request cut short by a limit says which one; the library answers 400 for all of them.
    d->servidor.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            const LimitedStream::Falha falha = t_fluxo ? t_fluxo->falha() : LimitedStream::Falha::Nenhuma;
            QString texto;
            // The library's own 413 (a declared length over the cap) stays, whatever stopped the skipping.
            if (res.status == 413 || falha == LimitedStream::Falha::Corpo) {
                res.status = 413;
                texto = QString::fromUtf8(LimitedStream::texto(LimitedStream::Falha::Corpo));
            } else if (falha != LimitedStream::Falha::Nenhuma) {
                res.status = LimitedStream::status(falha);
                texto = QString::fromUtf8(LimitedStream::texto(falha));
            }
            if (texto.isEmpty())
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_header("Connection", "close");
            res.set_content(RestReply::erro(texto, res.status).corpo.toStdString(),
                            "application/json; charset=UTF-8");
            return httplib::Server::HandlerResponse::Handled;
        }));

    auto trata = [this](const httplib::Request &req, httplib::Response &res) { d->responde(req, res, {}); };
    // Bodies are read here rather than by the library, which appends them to a string of its own.
    auto trataComCorpo = [this](const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader &leitor) {
        BodyBudget::Share parte(d->orcamento);
        std::optional<QByteArray> corpo = d->recebeCorpo(req, res, leitor, parte);
        if (!corpo)
            return;
        d->responde(req, res, std::move(*corpo));
        // A large body's pages go back to the system once it is done with, not at some later request.
        if (parte.body() >= kCorpoGrande)
            platform::trimMemory();
    };
    // Decoded paths may hold line breaks (SQL text), which "." would not match.
    const std::string todos = R"([\s\S]*)";
    d->servidor.Get(todos, trata);
    d->servidor.Post(todos, trataComCorpo);
    d->servidor.Put(todos, trataComCorpo);
    d->servidor.Delete(todos, trataComCorpo);
}

HttpServer::~HttpServer() = default;

int HttpServer::liga(const QString &host, quint16 porta)
{
    const int ligada = porta == 0 ? d->servidor.bind_to_any_port(host.toStdString())
                                  : (d->servidor.bind_to_port(host.toStdString(), porta) ? porta : -1);
    if (ligada > 0)
        d->servidor.ampliaFilaDeEspera();
    return ligada;
}

bool HttpServer::atende()
{
    return d->servidor.listen_after_bind();
}

void HttpServer::para()
{
    d->servidor.stop();
    d->servidor.fechaConexoes();
}
