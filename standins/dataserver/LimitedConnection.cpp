#include "LimitedConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {
thread_local bool t_recusando = false;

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
    m_falha = Falha::Nenhuma;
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
        if (++m_bytesCabecalho > m_limites.tamanhoCabecalhos) {
            m_falha = Falha::Cabecalhos;
            return i;
        }
        if (c == '\n') {
            if (m_tamanhoLinha == 0 && m_linhasCabecalho > 0) {
                // The blank line: the head ends here, what follows is body.
                m_noCorpo = true;
                return i + 1;
            }
            // The request line plus the header lines.
            if (++m_linhasCabecalho > m_limites.maxCabecalhos + 1) {
                m_falha = Falha::Cabecalhos;
                return i;
            }
            m_tamanhoLinha = 0;
        } else if (c != '\r') {
            ++m_tamanhoLinha;
        }
    }
    return n;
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
