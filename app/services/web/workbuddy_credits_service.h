#pragma once

#include "core/errors.h"
#include "core/utils/jsonx.h"
#include "services/web/http_client_pool.h"
#include "services/web/workbuddy_credits.h"
#include "data/workbuddy/workbuddy_domain.h"

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

enum class WorkBuddyCreditsErrorKind { unauthorized, timeout, protocol, request };

// "WorkBuddyCreditsErrorKind.<name>"
QString toString(WorkBuddyCreditsErrorKind kind);

// "WorkBuddyCreditsException(WorkBuddyCreditsErrorKind.<kind>): message"
class WorkBuddyCreditsException : public AppError {
public:
    WorkBuddyCreditsException(WorkBuddyCreditsErrorKind kind, QString message) :
        m_kind(kind),
        m_message(std::move(message))
    {
    }
    [[nodiscard]] WorkBuddyCreditsErrorKind kind() const { return m_kind; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    WorkBuddyCreditsErrorKind m_kind;
    QString m_message;
};

// Asks the web service how many credits one account has left and which edition it runs.
class WorkBuddyCreditsService {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    // timeout limits each stage of a query on its own: sending, waiting, reading the body.
    // tls, when given, replaces the platform's TLS settings (tests trust their own authority).
    explicit WorkBuddyCreditsService(QUrl baseUrl = WorkBuddyDomain::defaultBaseUrl(),
                                     std::chrono::milliseconds timeout = defaultTimeout,
                                     std::optional<QSslConfiguration> tls = std::nullopt);
    WorkBuddyCreditsService(const WorkBuddyCreditsService &) = delete;
    WorkBuddyCreditsService &operator=(const WorkBuddyCreditsService &) = delete;
    ~WorkBuddyCreditsService();

    // Fails with WorkBuddyCreditsException; a body that is not UTF-8 raises FormatError.
    // timeout, when given, replaces the service's own for this query.
    QCoro::Task<WorkBuddyCredits> fetch(QString accessToken, QString uid, std::optional<QString> domain,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // Reads an answer's packages and edition; fails with the protocol kind without packages.
    static WorkBuddyCredits parse(const Json &response);
    static QString editionType(const Json &summary);

private:
    QCoro::Task<WorkBuddyCredits> query(QString accessToken, QString uid, std::optional<QString> domain,
                                        std::chrono::milliseconds timeout);

    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::optional<QSslConfiguration> m_tls;
    HttpClientPool m_clients;
};
