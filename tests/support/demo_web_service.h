#pragma once

#include "demo_accounts.h"
#include "web_stand_in.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The WorkBuddy web service as the demo shows it, on the web stand-in: browser authorization
// with a page to approve it, the account and account-list calls, and the credits of the seeded
// accounts and of every account added here. Each account has one token
// (DemoAccounts::tokenOf); a call with another one is refused with 401.
class DemoWebService {
public:
    // The approval page, and where its button sends the approval.
    static inline const QString pagePath = QStringLiteral("/authorize");
    static inline const QString approvePath = QStringLiteral("/authorize/approve");
    // Without a browser nobody opens the page: the poll after this many unanswered ones is
    // approved all the same.
    static constexpr int pollsWithoutBrowser = 3;

    DemoWebService();

    [[nodiscard]] QUrl baseUrl() const { return m_server.baseUrl(); }
    [[nodiscard]] const WebStandIn &server() const { return m_server; }
    // The seeded accounts, then those added here, with their credits as they are now.
    [[nodiscard]] const QList<DemoAccount> &accounts() const { return m_accounts; }

    // Every account uses up a little of its credits, as WorkBuddy in use does.
    void spend();

private:
    using Request = WebStandIn::Request;
    using Reply = WebStandIn::Reply;

    struct Authorization {
        bool pageSeen = false;
        int polls = 0;
        // The account signed in, once approved.
        QString uid;
    };

    Reply start();
    Reply page(const Request &request);
    Reply approve(const Request &request);
    Reply token(const Request &request);
    [[nodiscard]] Reply account(const Request &request) const;
    [[nodiscard]] Reply accountList(const Request &request) const;
    [[nodiscard]] Reply credits(const Request &request) const;

    // Signs in a new account for the authorization.
    void approveNow(Authorization &authorization);
    // The account whose token the request carries.
    [[nodiscard]] const DemoAccount *bearerOf(const Request &request) const;

    WebStandIn m_server;
    QList<DemoAccount> m_accounts = DemoAccounts::seeded();
    QHash<QString, Authorization> m_authorizations;
    int m_added = 0;
    int m_spent = 0;
};
