// The demo's web service driven by the real facade: an account added through its
// authorization, with a browser and without one, and credits that go down as they are spent.
#include "facade/app_services.h"
#include "demo_accounts.h"
#include "demo_browser_address.h"
#include "demo_web_service.h"
#include "run_task.h"
#include "support/temp_home.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

// A browser whose user presses "授权": it shows the page, then sends the page's form.
QCoro::Task<void> approveInBrowser(QUrl service, QByteArray *shown, QUrl page)
{
    const QUrl address = demoBrowserAddress(service, page).value_or(QUrl());
    QNetworkAccessManager browser;
    const std::unique_ptr<QNetworkReply> pageReply(browser.get(QNetworkRequest(address)));
    co_await pageReply.get();
    *shown = pageReply->readAll();

    QNetworkRequest form(address.resolved(QUrl(DemoWebService::approvePath)));
    form.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const std::unique_ptr<QNetworkReply> approval(
        browser.post(form, QUrlQuery(address).toString(QUrl::FullyEncoded).toUtf8()));
    co_await approval.get();
}

AppServices::Options demoOptions(const DemoWebService &service, WorkBuddyOAuthService::BrowserOpener openBrowser)
{
    AppServices::Options options;
    options.baseUrl = service.baseUrl();
    options.openBrowser = std::move(openBrowser);
    options.pollInterval = 10ms;
    return options;
}

std::optional<double> creditsOf(const DemoWebService &service, const QString &uid)
{
    for (const DemoAccount &account : service.accounts()) {
        if (account.uid == uid) {
            return account.credits;
        }
    }
    return std::nullopt;
}

TEST(DemoWebServiceTest, AddsAnAccountThroughThePageOrWithoutABrowser)
{
    struct Row {
        const char *browser;
        bool opensPage;
        qsizetype tokenPolls;
    };
    for (const Row &row :
         {Row{"none", false, DemoWebService::pollsWithoutBrowser + 1}, Row{"user approves", true, 1}}) {
        SCOPED_TRACE(row.browser);
        TempHome home;
        DemoWebService service;
        QByteArray shown;
        const QUrl base = service.baseUrl();
        WorkBuddyOAuthService::BrowserOpener opener = openNothing;
        if (row.opensPage) {
            opener = [base, &shown](QUrl page) { return approveInBrowser(base, &shown, std::move(page)); };
        }
        AppServices services(home.paths(), demoOptions(service, opener));

        const AccountSwitcherData data = runTask(services.addAccount());

        ASSERT_EQ(data.accounts.size(), 1);
        const AccountProfile &profile = data.accounts.first();
        const DemoAccount &added = service.accounts().constLast();
        EXPECT_EQ(profile.uid, added.uid);
        EXPECT_FALSE(profile.nickname.isEmpty());
        EXPECT_EQ(profile.nickname, added.nickname);
        EXPECT_EQ(profile.type, QStringLiteral("personal"));
        EXPECT_EQ(profile.editionType, added.editionType);
        EXPECT_EQ(data.creditsOf(added.uid), added.credits);
        EXPECT_EQ(services.freshCredits().value(added.uid), (WorkBuddyCredits{added.credits, added.editionType}));
        EXPECT_EQ(service.server().requestsTo(tokenPath).size(), row.tokenPolls);
        EXPECT_EQ(shown.contains("授权 Tavrolin 使用演示账号"), row.opensPage);
        EXPECT_EQ(shown.contains("<button type=\"submit\">授权</button>"), row.opensPage);
    }
}

// The seed's accounts (and their tokens) are the service's; spending shows at the next refresh.
TEST(DemoWebServiceTest, CreditsOfSeededAndAddedAccountsGoDownAsTheyAreSpent)
{
    TempHome home;
    QProcess seed;
    seed.start(QStringLiteral(TAVROLIN_DEMO_SEED_PATH), {home.path()});
    ASSERT_TRUE(seed.waitForFinished(120000)) << seed.errorString().toStdString();
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    DemoWebService service;
    AppServices services(home.paths(), demoOptions(service, openNothing));
    runTask(services.addAccount());
    const AccountSwitcherData before = runTask(services.refreshCredits());

    const QList<DemoAccount> seeded = DemoAccounts::seeded();
    EXPECT_EQ(before.currentUid, seeded.first().uid);
    ASSERT_EQ(before.credits.size(), seeded.size() + 1);
    EXPECT_EQ(before.credits.first(), std::pair(seeded.first().uid, std::optional(seeded.first().credits)));
    EXPECT_EQ(before.credits.at(1), std::pair(seeded.at(1).uid, std::optional(seeded.at(1).credits)));

    service.spend();
    const AccountSwitcherData after = runTask(services.refreshCredits());
    ASSERT_EQ(after.credits.size(), before.credits.size());
    for (qsizetype i = 0; i < after.credits.size(); ++i) {
        const auto &[uid, credits] = after.credits.at(i);
        SCOPED_TRACE(uid.toStdString());
        ASSERT_TRUE(credits.has_value());
        EXPECT_LT(*credits, before.credits.at(i).second.value_or(0));
        EXPECT_EQ(credits, creditsOf(service, uid));
    }
}

} // namespace
