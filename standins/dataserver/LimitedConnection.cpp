#include "standins/dataserver/LimitedConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace {
thread_local bool t_recusando = false;

// The library refuses longer request lines (414) and header lines (400) only once it holds them whole; they
// are stopped here at these lengths instead, line terminator included.
constexpr size_t kMaxLinhaPedido = CPPHTTPLIB_REQUEST_URI_MAX_LENGTH;
constexpr size_t kMaxLinhaCampo = CPPHTTPLIB_HEADER_MAX_LENGTH;
// "Content-Length:", blanks and 20 digits fit; a longer line of that name is not a length.
constexpr size_t kLinhaGuardada = 64;

int milissegundos(std::chrono::steady_clock::duration d)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

// poll() that resumes after a signal; the events seen, 0 on time-out.
short espera(socket_t sock, short eventos, int ms)
{
    pollfd p{sock, eventos, 0};
    int r = 0;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? p.revents : 0;
}

void endereco(const sockaddr_storage &a, std::string &ip, int &porta)
{
    char texto[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
        porta = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
        porta = ntohs(v6->sin6_port);
    }
    ip = texto;
}
} // namespace

LimitedStream::LimitedStream(socket_t sock, const ConnectionLimits &limites)
    : m_sock(sock), m_limites(limites)
{
    novoPedido();
}

void LimitedStream::novoPedido()
{
    m_prazo = Relogio::now() + m_limites.prazoPedido;
    m_escrevendo = false;
    m_noCorpo = false;
    m_bytesCabecalho = 0;
    m_linhasCabecalho = 0;
    m_tamanhoLinha = 0;
    m_bytesCorpo = 0;
    m_linha.clear();
    m_tamanhoDeclarado.reset();
    m_encerra = false;
    m_falha = Falha::Nenhuma;
}

int LimitedStream::status(Falha falha)
{
    switch (falha) {
    case Falha::Prazo:
        return 408;
    case Falha::Linha:
        return 414;
    case Falha::Cabecalhos:
        return 431;
    case Falha::Malformado:
        return 400;
    case Falha::Corpo:
        return 413;
    case Falha::Nenhuma:
        break;
    }
    return 400;
}

const char *LimitedStream::motivo(int status)
{
    switch (status) {
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Bad Request";
    }
}

const char *LimitedStream::texto(Falha falha)
{
    switch (falha) {
    case Falha::Prazo:
        return "O pedido não chegou no prazo";
    case Falha::Linha:
        return "Linha do pedido grande demais";
    case Falha::Cabecalhos:
        return "Cabeçalhos do pedido grandes demais";
    case Falha::Malformado:
        return "Content-Length inválido";
    case Falha::Corpo:
        return "Corpo do pedido grande demais";
    case Falha::Nenhuma:
        break;
    }
    return "Pedido inválido";
}

bool LimitedStream::esperaPedido(std::chrono::seconds espera_) const
{
    if (m_inicio < m_fim)
        return true;
    return (espera(m_sock, POLLIN, milissegundos(espera_)) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool LimitedStream::clienteSaiu() const
{
    const short ev = espera(m_sock, POLLIN | POLLRDHUP, 0);
    return (ev & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool LimitedStream::is_readable() const
{
    if (m_inicio < m_fim)
        return true;
    const auto resta = m_prazo - Relogio::now();
    const int ms = std::min(milissegundos(m_limites.esperaLeitura), milissegundos(resta));
    return ms > 0 && espera(m_sock, POLLIN, ms) != 0;
}

bool LimitedStream::is_writable() const
{
    const int ms = milissegundos(m_limites.esperaEscrita);
    return (espera(m_sock, POLLOUT, ms) & POLLOUT) != 0;
}

bool LimitedStream::enche()
{
    const auto resta = m_prazo - Relogio::now();
    if (resta <= Relogio::duration::zero()) {
        m_falha = Falha::Prazo;
        return false;
    }
    const int ms = std::min(milissegundos(m_limites.esperaLeitura), milissegundos(resta));
    if (espera(m_sock, POLLIN, ms) == 0) {
        // A pause within the deadline is a read time-out; either way the request did not arrive in time.
        m_falha = Falha::Prazo;
        return false;
    }
    ssize_t n = 0;
    do {
        n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    m_inicio = 0;
    m_fim = static_cast<size_t>(n);
    return true;
}

size_t LimitedStream::contaCabecalho(size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = m_buffer[m_inicio + i];
        const bool linhaDoPedido = m_linhasCabecalho == 0;
        if (++m_bytesCabecalho > m_limites.tamanhoCabecalhos) {
            m_falha = linhaDoPedido ? Falha::Linha : Falha::Cabecalhos;
            return i;
        }
        if (c == '\n') {
            if (m_tamanhoLinha == 0 && !linhaDoPedido) {
                // The blank line: the head ends here, what follows is body.
                m_noCorpo = true;
                return i + 1;
            }
            if (!linhaDoPedido && !confereCampo()) {
                m_falha = Falha::Malformado;
                return i;
            }
            // The request line plus the header lines.
            if (++m_linhasCabecalho > m_limites.maxCabecalhos + 1) {
                m_falha = Falha::Cabecalhos;
                return i;
            }
            m_tamanhoLinha = 0;
            m_linha.clear();
        } else if (c != '\r') {
            if (++m_tamanhoLinha + 2 > (linhaDoPedido ? kMaxLinhaPedido : kMaxLinhaCampo)) {
                m_falha = linhaDoPedido ? Falha::Linha : Falha::Cabecalhos;
                return i;
            }
            if (!linhaDoPedido && m_linha.size() <= kLinhaGuardada)
                m_linha.push_back(c);
        }
    }
    return n;
}

bool LimitedStream::confereCampo()
{
    static const std::string nome = "content-length:";
    if (m_linha.size() < nome.size() ||
        !std::equal(nome.begin(), nome.end(), m_linha.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return true;
    if (m_linha.size() > kLinhaGuardada)
        return false;
    size_t i = nome.size();
    size_t fim = m_linha.size();
    while (i < fim && (m_linha[i] == ' ' || m_linha[i] == '\t'))
        ++i;
    while (fim > i && (m_linha[fim - 1] == ' ' || m_linha[fim - 1] == '\t'))
        --fim;
    if (i == fim)
        return false;
    std::uint64_t valor = 0;
    for (; i < fim; ++i) {
        const char c = m_linha[i];
        if (c < '0' || c > '9')
            return false;
        const auto digito = static_cast<std::uint64_t>(c - '0');
        if (valor > (UINT64_MAX - digito) / 10)
            return false;
        valor = valor * 10 + digito;
    }
    // Two lengths that differ leave the body's end open to either reading.
    if (m_tamanhoDeclarado && *m_tamanhoDeclarado != valor)
        return false;
    m_tamanhoDeclarado = valor;
    return true;
}

ssize_t LimitedStream::read(char *ptr, size_t size)
{
    if (m_falha != Falha::Nenhuma)
        return -1;
    if (m_inicio == m_fim && !enche())
        return -1;
    size_t n = std::min(size, m_fim - m_inicio);
    if (!m_noCorpo) {
        n = contaCabecalho(n);
        if (m_falha != Falha::Nenhuma)
            return -1;
    } else {
        // A declared length over the cap is refused before its first byte is read.
        if (m_tamanhoDeclarado && *m_tamanhoDeclarado > m_limites.tamanhoCorpoDeclarado) {
            m_falha = Falha::Corpo;
            return -1;
        }
        if (Relogio::now() > m_prazo) {
            m_falha = Falha::Prazo;
            return -1;
        }
        m_bytesCorpo += n;
        if (m_bytesCorpo > m_limites.tamanhoCorpo) {
            m_falha = Falha::Corpo;
            return -1;
        }
    }
    std::copy_n(m_buffer + m_inicio, n, ptr);
    m_inicio += n;
    return static_cast<ssize_t>(n);
}

ssize_t LimitedStream::write(const char *ptr, size_t size)
{
    const auto agora = Relogio::now();
    if (!m_escrevendo) {
        m_escrevendo = true;
        m_prazoEscrita = agora + m_limites.prazoResposta;
    }
    const auto resta = m_prazoEscrita - agora;
    const int ms = std::min(milissegundos(m_limites.esperaEscrita), milissegundos(resta));
    if (ms <= 0 || (espera(m_sock, POLLOUT, ms) & POLLOUT) == 0)
        return -1;
    ssize_t n = 0;
    do {
        n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

void LimitedStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    port = 0;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        endereco(a, ip, port);
}

void LimitedStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    port = 0;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        endereco(a, ip, port);
}

bool ConnectionQueue::recusando()
{
    return t_recusando;
}

void ConnectionQueue::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> trava(m_trava);
        if (!m_fim && m_ativas < m_maximo) {
            ++m_ativas;
            std::thread([this, fn = std::move(fn)] {
                fn();
                std::lock_guard<std::mutex> t(m_trava);
                --m_ativas;
                m_livre.notify_all();
            }).detach();
            return;
        }
    }
    // Over the cap: the connection is answered and closed right here, on the accepting thread.
    t_recusando = true;
    fn();
    t_recusando = false;
}

void ConnectionQueue::shutdown()
{
    std::unique_lock<std::mutex> trava(m_trava);
    m_fim = true;
    m_livre.wait(trava, [this] { return m_ativas == 0; });
}
