#pragma once

#include "core/utils/jsonx.h"
#include "data/workbuddy/workbuddy_domain.h"

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// One finished browser authorization: the signed-in account and what WorkBuddy keeps for it.
struct WorkBuddyAuthorization {
    QString uid;
    // Exactly as the service sent it; never shown, logged or put into an error.
    QString accessToken;
    std::optional<QString> nickname;
    std::optional<QString> type;
    // The token poll's data object.
    Json auth = Json::object();
    // The account record merged with its entry of the account list.
    Json account = Json::object();
    // Entries whose "pluginEnabled" is true, and every object entry, in list order.
    Json accounts = Json::array();
    Json allAccounts = Json::array();

    // WorkBuddy's auth document for this account.
    [[nodiscard]] Json sessionDocument() const;
    // WorkBuddy's account snapshot, stamped with the current time.
    [[nodiscard]] Json accountSnapshotDocument() const;
};

// Browser authorization against the WorkBuddy web service: start, open the page in the
// browser, poll for the token, then fetch the account and its account list.
class WorkBuddyOAuthService {
public:
    using BrowserOpener = std::function<QCoro::Task<void>(QUrl)>;

    static constexpr std::chrono::milliseconds defaultPollInterval{2000};
    static constexpr std::chrono::milliseconds defaultAuthTimeout{300000};

    // tls, when given, replaces the platform's TLS settings (tests trust their own authority).
    explicit WorkBuddyOAuthService(QUrl baseUrl = WorkBuddyDomain::defaultBaseUrl(),
                                   BrowserOpener openBrowser = openWithDesktop,
                                   std::chrono::milliseconds pollInterval = defaultPollInterval,
                                   std::chrono::milliseconds authTimeout = defaultAuthTimeout,
                                   std::optional<QSslConfiguration> tls = std::nullopt);
    WorkBuddyOAuthService(const WorkBuddyOAuthService &) = delete;
    WorkBuddyOAuthService &operator=(const WorkBuddyOAuthService &) = delete;
    ~WorkBuddyOAuthService();

    QCoro::Task<WorkBuddyAuthorization> authorize();

    // Opens the address in the desktop's browser through the platform's opener, without a shell.
    static QCoro::Task<void> openWithDesktop(QUrl url);

    // A poll answer's data object carries the token under one of three names; only a
    // non-empty string counts, untrimmed.
    static std::optional<QString> tokenOf(const Json &data);
    // The account record of the account answer: "account", "user" or "profile", else its data.
    static Json accountRecordOf(const Json &response);
    // The object entries of the list answer's "accounts", in order.
    static Json accountListOf(const Json &response);
    static Json mergeAccount(const Json &account, const Json &accountList);

private:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using Query = QList<std::pair<QString, QString>>;

    QCoro::Task<Json> requestJson(QByteArray method, QString path, Query query, std::optional<QString> bearer,
                                  Headers extraHeaders, bool allowFailure);
    QCoro::Task<std::pair<QString, Json>> pollToken(QString state);

    QUrl m_baseUrl;
    BrowserOpener m_openBrowser;
    std::chrono::milliseconds m_pollInterval;
    std::chrono::milliseconds m_authTimeout;
    std::optional<QSslConfiguration> m_tls;
    std::unique_ptr<QNetworkAccessManager> m_client;
};
