#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// What one connection may take from the server. cpp-httplib 0.11 times out single reads and writes only, and
// counts neither header lines nor the bytes of a chunked body while it reads them; these limits close the
// gap.
struct ConnectionLimits
{
    std::chrono::seconds prazoPedido{30};   // request line, headers and body, all together
    std::chrono::seconds esperaLeitura{10}; // longest pause between bytes
    std::chrono::seconds esperaEscrita{10}; // longest wait for one send
    std::chrono::seconds prazoResposta{60}; // the whole reply
    std::size_t maxCabecalhos = 100;        // header lines
    std::size_t tamanhoCabecalhos = std::size_t(64) * 1024;
    std::size_t tamanhoCorpo =
        std::size_t(64) * 1024 * 1024; // bytes of body on the wire, chunk framing included
    std::size_t tamanhoCorpoDeclarado = std::size_t(64) * 1024 * 1024; // a Content-Length
};

// The socket of one connection as the library reads and writes it, within the limits above. Reads are
// buffered (the library reads header lines one byte at a time).
class LimitedStream : public httplib::Stream
{
public:
    enum class Falha
    {
        Nenhuma,
        Prazo,      // the request did not arrive in time
        Linha,      // request line longer than the library takes
        Cabecalhos, // too many header lines or bytes, or one header line too long
        Malformado, // a Content-Length that is not a decimal number, or two that differ
        Corpo,      // body larger than the cap
    };

    LimitedStream(socket_t sock, const ConnectionLimits &limites);

    // Waits up to `espera` for the next request's first byte; false when none came or the peer left.
    bool esperaPedido(std::chrono::seconds espera) const;
    // A new request begins: its deadline and its counters start now.
    void novoPedido();
    Falha falha() const { return m_falha; }
    // The HTTP status and the text of a failure.
    static int status(Falha falha);
    static const char *texto(Falha falha);
    // The reason phrase of those statuses.
    static const char *motivo(int status);
    // The request's Content-Length, once its head is read (checked: digits only, within 64 bits).
    std::optional<std::uint64_t> tamanhoDeclarado() const { return m_tamanhoDeclarado; }
    // A reply is being or was written for the current request.
    bool respondendo() const { return m_escrevendo; }
    // The request was answered without reading its whole body: the connection ends after the reply.
    void encerraAposResposta() { m_encerra = true; }
    bool encerra() const { return m_encerra; }
    // The peer closed or reset its side (a request in the buffer does not count as leaving).
    bool clienteSaiu() const;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_sock; }

private:
    using Relogio = std::chrono::steady_clock;
    bool enche();
    // Passes n buffered bytes through the header counters; how many of them still belong to the head.
    size_t contaCabecalho(size_t n);
    // A header line is complete in m_linha: false when it is a Content-Length the server cannot trust.
    bool confereCampo();

    socket_t m_sock;
    ConnectionLimits m_limites;
    char m_buffer[16 * 1024];
    size_t m_inicio = 0;
    size_t m_fim = 0;
    Relogio::time_point m_prazo;
    Relogio::time_point m_prazoEscrita;
    bool m_escrevendo = false;
    bool m_noCorpo = false;
    size_t m_bytesCabecalho = 0;
    size_t m_linhasCabecalho = 0;
    size_t m_tamanhoLinha = 0;
    size_t m_bytesCorpo = 0;
    // The start of the current header line, enough to read a Content-Length.
    std::string m_linha;
    std::optional<std::uint64_t> m_tamanhoDeclarado;
    bool m_encerra = false;
    Falha m_falha = Falha::Nenhuma;
};

// Runs each connection on a thread of its own, up to a cap: a slow or idle client holds its own thread only,
// never one of the database workers, and past the cap a connection is answered 503 at once instead of
// waiting in a queue behind the slow ones.
class ConnectionQueue : public httplib::TaskQueue
{
public:
    explicit ConnectionQueue(int maximo) : m_maximo(maximo) {}
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // True on the accepting thread while it runs a connection that is over the cap.
    static bool recusando();

private:
    int m_maximo;
    int m_ativas = 0;
    bool m_fim = false;
    std::mutex m_trava;
    std::condition_variable m_livre;
};
