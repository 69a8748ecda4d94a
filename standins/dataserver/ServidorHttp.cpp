#include "ServidorHttp.h"

#include <QElapsedTimer>

#include <httplib.h>

#include <cstdio>

struct ServidorHttp::Impl
{
    MetodosTSM &metodos;
    ServerConfig config;
    httplib::Server servidor;
    Impl(MetodosTSM &m, const ServerConfig &c) : metodos(m), config(c) {}
};

namespace {
QString decodifica(const std::string &segmento)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(segmento)));
}
} // namespace

bool ServidorHttp::analisaCaminho(const std::string &alvo, QString &metodo, QStringList &parametros)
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

ServidorHttp::ServidorHttp(MetodosTSM &metodos, const ServerConfig &config)
    : d(std::make_unique<Impl>(metodos, config))
{
    const int threads = config.threads;
    d->servidor.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second server share
    // a port already in use instead of failing to start.
    d->servidor.set_socket_options([](socket_t sock) {
        int sim = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    });
    // Small replies would otherwise wait for the peer's delayed acknowledgement.
    d->servidor.set_tcp_nodelay(true);
    d->servidor.set_payload_max_length(64u * 1024u * 1024u);
    // Clients keep one connection for all their calls (a login is a dozen); an idle one holds its worker for
    // the keep-alive time-out at most.
    d->servidor.set_keep_alive_timeout(5);
    d->servidor.set_keep_alive_max_count(1000);
    d->servidor.set_read_timeout(60);
    d->servidor.set_write_timeout(60);

    auto trata = [this](const httplib::Request &req, httplib::Response &res) {
        QElapsedTimer relogio;
        relogio.start();
        QString metodo;
        QStringList parametros;
        RespostaRest resposta;
        if (!analisaCaminho(req.target, metodo, parametros)) {
            resposta = RespostaRest::erro(
                QStringLiteral("Caminho não atendido: use /datasnap/rest/TSM/MÉTODO/"), 404);
        } else {
            resposta = d->metodos.chama(QString::fromStdString(req.method), metodo, parametros,
                                        QByteArray::fromStdString(req.body));
        }
        res.status = resposta.status;
        res.set_content(resposta.corpo.toStdString(), "application/json; charset=UTF-8");
        // Method names and timing only: request texts may carry encoded passwords.
        if (d->config.verbose)
            std::fprintf(stderr, "%s %s %d %.1f ms\n", req.method.c_str(), metodo.toUtf8().constData(),
                         resposta.status, double(relogio.nsecsElapsed()) / 1e6);
    };
    // Decoded paths may hold line breaks (SQL text), which "." would not match.
    const std::string todos = R"([\s\S]*)";
    d->servidor.Get(todos, trata);
    d->servidor.Post(todos, trata);
    d->servidor.Put(todos, trata);
    d->servidor.Delete(todos, trata);
}

ServidorHttp::~ServidorHttp() = default;

int ServidorHttp::liga(const QString &host, quint16 porta)
{
    if (porta == 0)
        return d->servidor.bind_to_any_port(host.toStdString());
    return d->servidor.bind_to_port(host.toStdString(), porta) ? porta : -1;
}

bool ServidorHttp::atende()
{
    return d->servidor.listen_after_bind();
}

void ServidorHttp::para()
{
    d->servidor.stop();
}
