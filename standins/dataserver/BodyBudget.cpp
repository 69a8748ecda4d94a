/*
 * A share only grows: covering a larger body takes just the difference times kCostPerByte from the
 * budget, and the destructor gives all of it back, waking every waiting take.
 */
#include "standins/dataserver/BodyBudget.h"

BodyBudget::Share::~Share()
{
    if (m_body > 0)
        m_budget.give(m_body * kCostPerByte);
}

bool BodyBudget::Share::cover(std::size_t bodyBytes, std::chrono::milliseconds wait)
{
    if (bodyBytes <= m_body)
        return true;
    // A body beyond largestBody fails without waiting; growing from 100 to 150 bytes takes 150.
    if (bodyBytes > m_budget.largestBody() || !m_budget.take((bodyBytes - m_body) * kCostPerByte, wait))
        return false;
    m_body = bodyBytes;
    return true;
}

bool BodyBudget::take(std::size_t bytes, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_freed.wait_for(lock, wait, [&] { return m_total - m_used >= bytes; }))
        return false;
    m_used += bytes;
    return true;
}

void BodyBudget::give(std::size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_used -= bytes;
    }
    m_freed.notify_all();
}
