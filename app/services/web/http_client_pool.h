#pragma once

#include <memory>
#include <vector>

class QNetworkAccessManager;

// Default-configured HTTP clients shared by one service. A client runs at most six requests
// to a host at a time and queues the rest; the pool adds a client whenever all are that busy,
// so requests started together (one credits query per saved account) run together.
class HttpClientPool {
public:
    static constexpr int requestsPerClient = 6;

    // A client reserved for one request; returned to the pool when the lease ends.
    class Lease {
    public:
        Lease(HttpClientPool *pool, std::size_t slot) : m_pool(pool), m_slot(slot) {}
        Lease(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

        [[nodiscard]] QNetworkAccessManager *client() const;

    private:
        HttpClientPool *m_pool;
        std::size_t m_slot;
    };

    HttpClientPool();
    HttpClientPool(const HttpClientPool &) = delete;
    HttpClientPool &operator=(const HttpClientPool &) = delete;
    ~HttpClientPool();

    [[nodiscard]] Lease acquire();
    [[nodiscard]] std::size_t size() const { return m_slots.size(); }

private:
    struct Slot {
        std::unique_ptr<QNetworkAccessManager> client;
        int inFlight = 0;
    };

    std::vector<Slot> m_slots;
};
