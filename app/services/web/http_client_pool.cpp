#include "services/web/http_client_pool.h"

#include <QNetworkAccessManager>

#include <utility>

HttpClientPool::Lease::Lease(Lease &&other) noexcept :
    m_pool(std::exchange(other.m_pool, nullptr)),
    m_slot(other.m_slot)
{
}

HttpClientPool::Lease::~Lease()
{
    if (m_pool != nullptr) {
        --m_pool->m_slots[m_slot].inFlight;
    }
}

QNetworkAccessManager *HttpClientPool::Lease::client() const
{
    return m_pool->m_slots[m_slot].client.get();
}

HttpClientPool::HttpClientPool() = default;

HttpClientPool::~HttpClientPool() = default;

HttpClientPool::Lease HttpClientPool::acquire()
{
    // The first client with room keeps its connections warm; later ones only take overflow.
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (m_slots[slot].inFlight < requestsPerClient) {
            ++m_slots[slot].inFlight;
            return Lease(this, slot);
        }
    }
    m_slots.push_back(Slot{std::make_unique<QNetworkAccessManager>(), 1});
    return Lease(this, m_slots.size() - 1);
}
