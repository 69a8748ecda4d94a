#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// The memory that request bodies may take at once, across all connections. A body is charged kCostPerByte
// times its size: the bytes themselves, then the statement's text decoded from them (UTF-16, twice the
// bytes) while the body is still held. A request whose charge does not fit waits for others to give theirs
// back, for a bounded time.
class BodyBudget
{
public:
    static constexpr std::size_t kCostPerByte = 3;

    explicit BodyBudget(std::size_t bytes) : m_total(bytes) {}
    BodyBudget(const BodyBudget &) = delete;
    BodyBudget &operator=(const BodyBudget &) = delete;

    std::size_t total() const { return m_total; }
    // The largest body that can ever be admitted.
    std::size_t largestBody() const { return m_total / kCostPerByte; }

    // What one request holds; given back when it ends.
    class Share
    {
    public:
        explicit Share(BodyBudget &budget) : m_budget(budget) {}
        ~Share();
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

        // Makes the share cover a body of `bodyBytes`, waiting up to `wait` for room; false when there was
        // none in time (the share is then unchanged).
        bool cover(std::size_t bodyBytes, std::chrono::milliseconds wait);
        std::size_t body() const { return m_body; }

    private:
        BodyBudget &m_budget;
        std::size_t m_body = 0;
    };

private:
    bool take(std::size_t bytes, std::chrono::milliseconds wait);
    void give(std::size_t bytes);

    const std::size_t m_total;
    std::size_t m_used = 0;
    std::mutex m_lock;
    std::condition_variable m_freed;
};
