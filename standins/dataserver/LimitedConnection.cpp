/*
 * Wraps one accepted socket as the HTTP library's stream and refuses a request as soon as it
 * breaks a limit, instead of after the library has read it whole. Each read passes through a head
 * count (total size, line lengths, line count, Content-Length) until the blank line, and then
 * through body caps. Failures are recorded in m_failure, which status(), reason() and text() turn
 * into a reply. beginRequest() must run before each request on a kept-alive connection.
 * ConnectionQueue runs each connection on a detached thread up to a cap, and runs the rest on the
 * accepting thread, marked as refused.
 */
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
// True only on the accepting thread while it runs a refused connection's handler, so refusing()
// tells that handler to answer and close; worker threads always read false.
thread_local bool t_refusing = false;

// The library refuses longer request lines (414) and header lines (400) only once it holds them whole; they
// are stopped here at these lengths instead, line terminator included.
constexpr size_t kMaxRequestLine = CPPHTTPLIB_REQUEST_URI_MAX_LENGTH;
constexpr size_t kMaxFieldLine = CPPHTTPLIB_HEADER_MAX_LENGTH;
// "Content-Length:", blanks and 20 digits fit; a longer line of that name is not a length.
constexpr size_t kKeptLine = 64;

// Clamps to between 0 and one day, so a deadline already passed gives 0 (poll returns at once)
// rather than a negative value, which poll would take as waiting forever.
int toMs(std::chrono::steady_clock::duration d)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

// poll() that resumes after a signal; the events seen, 0 on time-out.
short waitFor(socket_t sock, short events, int ms)
{
    // Returns 0 on time-out and also on a poll error other than EINTR.
    pollfd p{sock, events, 0};
    int r = 0;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? p.revents : 0;
}

// A family other than IPv4 or IPv6 yields an empty ip and leaves portNumber as it was; the callers
// set it to 0 first.
void socketAddress(const sockaddr_storage &a, std::string &ip, int &portNumber)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        portNumber = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        portNumber = ntohs(v6->sin6_port);
    }
    ip = text;
}
} // namespace

LimitedStream::LimitedStream(socket_t sock, const ConnectionLimits &limits) : m_sock(sock), m_limits(limits)
{
    beginRequest();
}

// Resets only the per-request counters: bytes already buffered from a pipelined next request stay
// in m_buffer and count toward that request.
void LimitedStream::beginRequest()
{
    m_deadline = Clock::now() + m_limits.requestDeadline;
    m_writing = false;
    m_inBody = false;
    m_headBytes = 0;
    m_headLines = 0;
    m_lineLength = 0;
    m_bodyBytes = 0;
    m_line.clear();
    m_declaredLength.reset();
    m_close = false;
    m_failure = Failure::None;
}

int LimitedStream::status(Failure failure)
{
    switch (failure) {
    case Failure::Deadline:
        return 408;
    case Failure::Line:
        return 414;
    case Failure::Headers:
        return 431;
    case Failure::Malformed:
        return 400;
    case Failure::Body:
        return 413;
    case Failure::None:
        break;
    }
    return 400;
}

const char *LimitedStream::reason(int status)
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

// Message for the reply body; None and unknown values get the generic text.
const char *LimitedStream::text(Failure failure)
{
    switch (failure) {
    case Failure::Deadline:
        return "O pedido não chegou no prazo";
    case Failure::Line:
        return "Linha do pedido grande demais";
    case Failure::Headers:
        return "Cabeçalhos do pedido grandes demais";
    case Failure::Malformed:
        return "Content-Length inválido";
    case Failure::Body:
        return "Corpo do pedido grande demais";
    case Failure::None:
        break;
    }
    return "Pedido inválido";
}

// Bytes already buffered count as a request; a hang-up or error also returns true, so the next
// read reports the close.
bool LimitedStream::waitForRequest(std::chrono::seconds wait) const
{
    if (m_begin < m_end)
        return true;
    return (waitFor(m_sock, POLLIN, toMs(wait)) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// A zero-time probe; POLLRDHUP reports that the peer shut down its writing side, even while unread
// bytes remain.
bool LimitedStream::clientLeft() const
{
    const short ev = waitFor(m_sock, POLLIN | POLLRDHUP, 0);
    return (ev & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Waits no longer than a read pause nor past the request deadline; once the deadline has passed,
// ms is 0 and the stream is not readable.
bool LimitedStream::is_readable() const
{
    if (m_begin < m_end)
        return true;
    const auto remaining = m_deadline - Clock::now();
    const int ms = std::min(toMs(m_limits.readPause), toMs(remaining));
    return ms > 0 && waitFor(m_sock, POLLIN, ms) != 0;
}

bool LimitedStream::is_writable() const
{
    const int ms = toMs(m_limits.writePause);
    return (waitFor(m_sock, POLLOUT, ms) & POLLOUT) != 0;
}

// Called only with the buffer empty. A peer that closes (recv 0) or a socket error returns false
// without setting m_failure, so no error status is sent for it.
bool LimitedStream::fill()
{
    const auto remaining = m_deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) {
        m_failure = Failure::Deadline;
        return false;
    }
    const int ms = std::min(toMs(m_limits.readPause), toMs(remaining));
    if (waitFor(m_sock, POLLIN, ms) == 0) {
        // A pause within the deadline is a read time-out; either way the request did not arrive in time.
        m_failure = Failure::Deadline;
        return false;
    }
    ssize_t n = 0;
    do {
        n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    m_begin = 0;
    m_end = static_cast<size_t>(n);
    return true;
}

// Returns how many of the n bytes may be handed on, and stops right after the blank line so that
// later bytes go through the body caps. Every byte, CR included, counts toward headerSize.
size_t LimitedStream::countHead(size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = m_buffer[m_begin + i];
        const bool requestLine = m_headLines == 0;
        if (++m_headBytes > m_limits.headerSize) {
            m_failure = requestLine ? Failure::Line : Failure::Headers;
            return i;
        }
        if (c == '\n') {
            // '\r' is not counted in m_lineLength, so "\r\n" alone is also the blank line.
            if (m_lineLength == 0 && !requestLine) {
                // The blank line: the head ends here, what follows is body.
                m_inBody = true;
                return i + 1;
            }
            if (!requestLine && !checkField()) {
                m_failure = Failure::Malformed;
                return i;
            }
            // The request line plus the header lines.
            if (++m_headLines > m_limits.maxHeaderLines + 1) {
                m_failure = Failure::Headers;
                return i;
            }
            m_lineLength = 0;
            m_line.clear();
        } else if (c != '\r') {
            // The +2 leaves room for CRLF: with a limit of 8192, a line of 8190 characters passes
            // and one of 8191 fails.
            if (++m_lineLength + 2 > (requestLine ? kMaxRequestLine : kMaxFieldLine)) {
                m_failure = requestLine ? Failure::Line : Failure::Headers;
                return i;
            }
            // At most kKeptLine + 1 characters are kept, enough for checkField to tell that a line
            // ran past kKeptLine.
            if (!requestLine && m_line.size() <= kKeptLine)
                m_line.push_back(c);
        }
    }
    return n;
}

// Other lines pass untouched. The name matches without regard to case, blanks and tabs around the
// value are trimmed, and the value must be digits only, must fit in 64 bits, and must equal any
// earlier Content-Length.
bool LimitedStream::checkField()
{
    static const std::string name = "content-length:";
    if (m_line.size() < name.size() ||
        !std::equal(name.begin(), name.end(), m_line.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return true;
    if (m_line.size() > kKeptLine)
        return false;
    size_t i = name.size();
    size_t fim = m_line.size();
    while (i < fim && (m_line[i] == ' ' || m_line[i] == '\t'))
        ++i;
    while (fim > i && (m_line[fim - 1] == ' ' || m_line[fim - 1] == '\t'))
        --fim;
    if (i == fim)
        return false;
    std::uint64_t value = 0;
    for (; i < fim; ++i) {
        const char c = m_line[i];
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Overflow test before multiplying: with value 1844674407370955161 and digit 6,
        // (UINT64_MAX - 6) / 10 is 1844674407370955160, so the digit is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Two lengths that differ leave the body's end open to either reading.
    if (m_declaredLength && *m_declaredLength != value)
        return false;
    m_declaredLength = value;
    return true;
}

// After any failure every later read returns -1 until beginRequest(), so the library stops reading
// and the recorded failure decides the reply.
ssize_t LimitedStream::read(char *ptr, size_t size)
{
    if (m_failure != Failure::None)
        return -1;
    if (m_begin == m_end && !fill())
        return -1;
    size_t n = std::min(size, m_end - m_begin);
    if (!m_inBody) {
        n = countHead(n);
        if (m_failure != Failure::None)
            return -1;
    } else {
        // A declared length over the cap is refused before its first byte is read.
        if (m_declaredLength && *m_declaredLength > m_limits.declaredBodySize) {
            m_failure = Failure::Body;
            return -1;
        }
        if (Clock::now() > m_deadline) {
            m_failure = Failure::Deadline;
            return -1;
        }
        // The bytes are counted before the check, so a read that would cross bodySize fails whole
        // and none of it is handed on.
        m_bodyBytes += n;
        if (m_bodyBytes > m_limits.bodySize) {
            m_failure = Failure::Body;
            return -1;
        }
    }
    std::copy_n(m_buffer + m_begin, n, ptr);
    m_begin += n;
    return static_cast<ssize_t>(n);
}

// The reply deadline starts at the first write and covers the whole reply; it starts again only
// after beginRequest(). MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE.
ssize_t LimitedStream::write(const char *ptr, size_t size)
{
    const auto now = Clock::now();
    if (!m_writing) {
        m_writing = true;
        m_writeDeadline = now + m_limits.replyDeadline;
    }
    const auto remaining = m_writeDeadline - now;
    const int ms = std::min(toMs(m_limits.writePause), toMs(remaining));
    if (ms <= 0 || (waitFor(m_sock, POLLOUT, ms) & POLLOUT) == 0)
        return -1;
    ssize_t n = 0;
    do {
        n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

// On failure port is 0 and ip keeps its earlier value.
void LimitedStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    port = 0;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        socketAddress(a, ip, port);
}

void LimitedStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    port = 0;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        socketAddress(a, ip, port);
}

bool ConnectionQueue::refusing()
{
    return t_refusing;
}

// m_active is raised under the lock before the thread starts and lowered by the thread itself, so
// shutdown() counts threads still running; the threads are detached and are never joined.
void ConnectionQueue::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_end && m_active < m_maximum) {
            ++m_active;
            std::thread([this, fn = std::move(fn)] {
                fn();
                std::lock_guard<std::mutex> t(m_lock);
                --m_active;
                m_slotFree.notify_all();
            }).detach();
            return;
        }
    }
    // Over the cap: the connection is answered and closed right here, on the accepting thread.
    t_refusing = true;
    // The handler runs synchronously here, so accepting waits until it returns.
    fn();
    t_refusing = false;
}

// After m_end is set, every later enqueue runs as refused on its caller's thread; this call blocks
// until each worker thread has finished its connection.
void ConnectionQueue::shutdown()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_end = true;
    m_slotFree.wait(lock, [this] { return m_active == 0; });
}
