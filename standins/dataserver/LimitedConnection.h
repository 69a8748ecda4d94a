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
    std::chrono::seconds requestDeadline{30}; // request line, headers and body, all together
    std::chrono::seconds readPause{10};       // longest pause between bytes
    std::chrono::seconds writePause{10};      // longest wait for one send
    std::chrono::seconds replyDeadline{60};   // the whole reply
    std::size_t maxHeaderLines = 100;         // header lines
    std::size_t headerSize = std::size_t(64) * 1024;
    std::size_t bodySize = std::size_t(64) * 1024 * 1024; // bytes of body on the wire, chunk framing included
    std::size_t declaredBodySize = std::size_t(64) * 1024 * 1024; // a Content-Length
};

// The socket of one connection as the library reads and writes it, within the limits above. Reads are
// buffered (the library reads header lines one byte at a time).
class LimitedStream : public httplib::Stream
{
public:
    enum class Failure
    {
        None,
        Deadline,  // the request did not arrive in time
        Line,      // request line longer than the library takes
        Headers,   // too many header lines or bytes, or one header line too long
        Malformed, // a Content-Length that is not a decimal number, or two that differ
        Body,      // body larger than the cap
    };

    LimitedStream(socket_t sock, const ConnectionLimits &limits);

    // Waits up to `waitFor` for the next request's first byte; false when none came or the peer left.
    bool waitForRequest(std::chrono::seconds waitFor) const;
    // A new request begins: its deadline and its counters start now.
    void beginRequest();
    Failure failure() const { return m_failure; }
    // The HTTP status and the text of a failure.
    static int status(Failure failure);
    static const char *text(Failure failure);
    // The reason phrase of those statuses.
    static const char *reason(int status);
    // The request's Content-Length, once its head is read (checked: digits only, within 64 bits).
    std::optional<std::uint64_t> declaredLength() const { return m_declaredLength; }
    // A reply is being or was written for the current request.
    bool replying() const { return m_writing; }
    // The request was answered without reading its whole body: the connection ends after the reply.
    void closeAfterReply() { m_close = true; }
    bool closes() const { return m_close; }
    // The peer closed or reset its side (a request in the buffer does not count as leaving).
    bool clientLeft() const;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_sock; }

private:
    using Clock = std::chrono::steady_clock;
    bool fill();
    // Passes n buffered bytes through the header counters; how many of them still belong to the head.
    size_t countHead(size_t n);
    // A header line is complete in m_line: false when it is a Content-Length the server cannot trust.
    bool checkField();

    socket_t m_sock;
    ConnectionLimits m_limits;
    char m_buffer[16 * 1024];
    size_t m_begin = 0;
    size_t m_end = 0;
    Clock::time_point m_deadline;
    Clock::time_point m_writeDeadline;
    bool m_writing = false;
    bool m_inBody = false;
    size_t m_headBytes = 0;
    size_t m_headLines = 0;
    size_t m_lineLength = 0;
    size_t m_bodyBytes = 0;
    // The start of the current header line, enough to read a Content-Length.
    std::string m_line;
    std::optional<std::uint64_t> m_declaredLength;
    bool m_close = false;
    Failure m_failure = Failure::None;
};

// Runs each connection on a thread of its own, up to a cap: a slow or idle client holds its own thread only,
// never one of the database connection sets, and past the cap a connection is answered 503 at once instead of
// waiting in a queue behind the slow ones.
class ConnectionQueue : public httplib::TaskQueue
{
public:
    explicit ConnectionQueue(int maximum) : m_maximum(maximum) {}
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // True on the accepting thread while it runs a connection that is over the cap.
    static bool refusing();

private:
    int m_maximum;
    int m_active = 0;
    bool m_end = false;
    std::mutex m_lock;
    std::condition_variable m_slotFree;
};
