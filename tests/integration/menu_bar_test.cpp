// The menu bar: its menu over the real session in a temporary HOME, with the WorkBuddy
// stand-in and the web service's stand-in on a real socket; switches chosen there, the
// notices its icon shows, and the settings the low-credits warning follows.
#include "menu_bar_icon.h"

#include "core/errors.h"
#include "core/utils/jsonx.h"
#include "facade/account_session.h"
#include "facade/app_services.h"
#include "facade/menu_bar_model.h"
#include "facade/settings_store.h"
#include "run_task.h"
#include "switch_scenario.h"
#include "temp_home.h"
#include "web_stand_in.h"
#include "workbuddy_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace SwitchScenario;
using namespace std::chrono_literals;

namespace {

constexpr int patience = 30000;

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

QByteArray creditsReply(double remaining)
{
    return QByteArray::fromStdString(
        Json({{"data",
               {{"Packages", {{{"CycleRemainCapacity", remaining}}}}, {"SubscriptionPackageCode", "TCACA_code_001"}}}})
            .dump());
}

struct Notice {
    QString title;
    QString text;
    bool warning = false;
};

// What a user reads in the open menu: entry texts ("-" for a separator), "[x]" before a
// checked entry, "[ ]" before the empty box of an unchecked one and "(off)" after a disabled one.
QStringList shownEntries(const QMenu &menu)
{
    QStringList entries;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            entries.append(QStringLiteral("-"));
            continue;
        }
        const QString mark = !action->isCheckable() ? QString()
                             : action->isChecked()  ? QStringLiteral("[x] ")
                                                    : QStringLiteral("[ ] ");
        entries.append(mark + action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return entries;
}

QAction *entryNamed(const QMenu &menu, const QString &prefix)
{
    for (QAction *action : menu.actions()) {
        if (action->text().startsWith(prefix)) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class MenuBarTest : public ::testing::Test {
protected:
    MenuBarTest()
    {
        seedSwitchScenario(home, services->store());
        for (const QString &uid : {uidA, uidB}) {
            runTask(services->store().saveAuthorized(uid == uidA ? profileA() : profileB(),
                                                     QStringLiteral(R"({"accessToken":"token-%1"})").arg(uid)));
        }
        web.handle(summaryPath, [this](const WebStandIn::Request &request) {
            const QString uid = QString::fromUtf8(request.header("x-user-id").value_or(QByteArray()));
            if (!figures.contains(uid)) {
                return WebStandIn::Reply{500, "{}"};
            }
            return WebStandIn::Reply{200, creditsReply(figures.value(uid))};
        });
        QObject::connect(&model, &MenuBarModel::noticeRequested, &model,
                         [this](const QString &title, const QString &text, bool warning) {
                             notices.append({title, text, warning});
                         });
    }

    ~MenuBarTest() override { standIn.kill(); }

    AppServices::Options options() const
    {
        AppServices::Options result = shortTimings();
        result.baseUrl = web.baseUrl();
        result.openBrowser = openNothing;
        result.pollInterval = 10ms;
        result.creditsTimeout = 10s;
        return result;
    }

    void startStandIn()
    {
        standIn.start();
        ASSERT_TRUE(standIn.waitForReport().has_value());
        standIn.clearReport();
    }

    // Credits as the 5-second refresh brings them.
    void refresh() { runTask(session.refreshCredits()); }

    bool waitForNotices(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return notices.size() >= count; }, patience);
    }

    TempHome home;
    StandInApp standIn{home};
    WebStandIn web;
    QHash<QString, double> figures;
    std::shared_ptr<AppServices> services = std::make_shared<AppServices>(home.paths(), options());
    AccountSession session{services};
    SettingsStore settings{SettingsFile::inVault(home.vaultDir())};
    MenuBarModel model{session, settings};
    QList<Notice> notices;
};

TEST_F(MenuBarTest, TheMenuFollowsLoadASwitchFromItAndAnAddAndADeleteFromTheWindow)
{
    MenuBarIcon icon(model);
    EXPECT_EQ(shownEntries(icon.menu()), (QStringList{"正在读取账号… (off)", "-", "切换到积分最多的账号 (off)", "-",
                                                      "打开 Tavrolin", "退出 Tavrolin"}));

    startStandIn();
    runTask(session.load());
    EXPECT_EQ(shownEntries(icon.menu()), (QStringList{"[x] Alice    10", "Bob    50", "-", "切换到积分最多的账号", "-",
                                                      "打开 Tavrolin", "退出 Tavrolin"}));

    // While the switch runs, nothing in the menu can start another one.
    QList<QStringList> duringSwitch;
    QObject::connect(&model, &MenuBarModel::menuChanged, &icon,
                     [&] { duringSwitch.append(shownEntries(icon.menu())); });
    entryNamed(icon.menu(), QStringLiteral("Bob"))->trigger();
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(duringSwitch.value(0),
              (QStringList{"[x] Alice    10 (off)", "Bob    50 (off)", "-", "切换到积分最多的账号 (off)", "-",
                           "打开 Tavrolin", "退出 Tavrolin"}));
    EXPECT_EQ(notices.value(0).title, MenuBarModel::switchedTitle());
    EXPECT_TRUE(notices.value(0).text.contains(QStringLiteral("Bob"))) << notices.value(0).text.toStdString();
    EXPECT_FALSE(notices.value(0).warning);
    EXPECT_EQ(standIn.waitForReport()->value(QStringLiteral("uid")).toString(), uidB);
    // The account that left took its nickname from WorkBuddy's snapshot.
    const QString leftName = QStringLiteral("n-") + uidA + QStringLiteral("    10");
    EXPECT_EQ(shownEntries(icon.menu()), (QStringList{leftName, "[x] Bob    50", "-", "切换到积分最多的账号 (off)", "-",
                                                      "打开 Tavrolin", "退出 Tavrolin"}));

    // Added from the window: the authorization's account joins the menu with its credits.
    web.answer(statePath, 200, R"({"data":{"state":"s-1","authUrl":"https://login.workbuddy.example/a"}})");
    web.answer(tokenPath, 200, R"({"data":{"accessToken":"token-c","domain":"corp.example"}})");
    web.answer(accountPath, 200,
               QStringLiteral(R"({"data":{"account":{"uid":"%1","nickname":"Cara & Co"}}})").arg(uidC).toUtf8());
    web.answer(listPath, 200, QStringLiteral(R"({"data":{"accounts":[{"uid":"%1"}]}})").arg(uidC).toUtf8());
    figures.insert(uidC, 75);
    ASSERT_TRUE(runTask(session.addAccount()).succeeded());
    // A name's "&" is shown, not taken for a keyboard mark.
    EXPECT_EQ(shownEntries(icon.menu()).mid(0, 4), (QStringList{leftName, "[x] Bob    50", "Cara && Co    75", "-"}));
    EXPECT_TRUE(icon.menu().actions().at(2)->iconText().contains(QStringLiteral("Cara & Co")));
    EXPECT_TRUE(icon.menu().actions().at(3)->isSeparator());
    EXPECT_TRUE(entryNamed(icon.menu(), MenuBarIcon::mostCreditsText())->isEnabled());

    ASSERT_TRUE(runTask(session.deleteAccount(uidA)).succeeded());
    EXPECT_EQ(shownEntries(icon.menu()).mid(0, 3), (QStringList{"[x] Bob    50", "Cara && Co    75", "-"}));
    EXPECT_EQ(notices.size(), 1) << "only a switch from the menu brings a notice";
}

TEST_F(MenuBarTest, MostCreditsSwitchesToTheRichestAccountAndAFailedSwitchSaysWhy)
{
    // This WorkBuddy cannot be stopped and keeps A's snapshot; the copy the switch starts
    // exits at once. The switch fails and is undone.
    standIn.setControl(QJsonObject{{QStringLiteral("ignoreQuit"), 1000}, {QStringLiteral("guardSnapshot"), true}});
    startStandIn();
    standIn.setControl(QJsonObject{{QStringLiteral("exitAtOnce"), true}});
    runTask(session.load());
    ASSERT_TRUE(model.menu().mostCreditsEnabled);

    model.chooseMostCredits();
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(notices.value(0).title, MenuBarModel::switchFailedTitle());
    EXPECT_FALSE(notices.value(0).text.isEmpty());
    EXPECT_TRUE(notices.value(0).warning);
    EXPECT_EQ(session.data()->currentUid, uidA);
    EXPECT_TRUE(model.menu().accounts.value(0).current);

    standIn.kill();
    standIn.setControl({});
    startStandIn();
    model.chooseMostCredits();
    ASSERT_TRUE(waitForNotices(2));
    EXPECT_EQ(notices.value(1).title, MenuBarModel::switchedTitle());
    EXPECT_EQ(session.data()->currentUid, uidB);
    EXPECT_TRUE(model.menu().accounts.value(1).current);
    EXPECT_FALSE(model.menu().mostCreditsEnabled) << "the current account has the most";

    // Choosing the current account, or anything while disabled, starts nothing.
    model.chooseAccount(uidB);
    model.chooseMostCredits();
    EXPECT_FALSE(session.busy());
}

// WorkBuddy signed in with an account Tavrolin has not saved: a switch chosen in the menu
// would lose it, so the menu switches nothing and asks the window to ask instead.
TEST_F(MenuBarTest, WithAnUnsavedAccountSignedInAChoiceAsksTheWindowInsteadOfSwitching)
{
    home.write(cookies, cookiesOf(uidC));
    home.write(snapshotFile, snapshotOf(uidC));
    startStandIn();
    MenuBarIcon icon(model);
    runTask(session.load());
    ASSERT_TRUE(session.data()->unsavedCurrent.has_value());
    EXPECT_EQ(shownEntries(icon.menu()).mid(0, 2), (QStringList{"Alice    10", "Bob    50"})) << "none is current";

    QSignalSpy asked(&model, &MenuBarModel::switchQuestionNeeded);
    QSignalSpy started(&session, &AccountSession::operationStarted);
    entryNamed(icon.menu(), QStringLiteral("Alice"))->trigger();
    model.chooseMostCredits();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).at(0).toString(), uidA);
    EXPECT_EQ(asked.at(1).at(0).toString(), uidB);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(contentAt(home, cookies), cookiesOf(uidC));
    EXPECT_EQ(contentAt(home, QStringLiteral("workbuddy-standin-quits")), "(missing)") << "WorkBuddy left alone";
}

TEST_F(MenuBarTest, TheLowCreditsWarningComesOncePerCrossingAndNeverForAnUnconfirmedFigure)
{
    runTask(session.load());
    figures = {{uidA, 100}, {uidB, 60}};
    refresh();
    EXPECT_TRUE(notices.isEmpty());

    figures[uidA] = 15;
    refresh();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].title, MenuBarModel::lowCreditsTitle());
    EXPECT_TRUE(notices[0].warning);
    EXPECT_EQ(notices[0].text, QStringLiteral("“Alice”的剩余积分只有 15，已低于 20。积分最多的账号是“Bob”（60）。"));

    for (const double still : {15.0, 12.0}) {
        figures[uidA] = still;
        refresh();
    }
    EXPECT_EQ(notices.size(), 1) << "still below: no second warning";

    figures[uidA] = 30;
    refresh();
    figures[uidA] = 5;
    refresh();
    EXPECT_EQ(notices.size(), 2) << "a new crossing warns again";

    // A threshold above the cached figure: a failed query leaves the figure unconfirmed.
    figures[uidA] = 30;
    refresh();
    runTask(settings.update(AppSettings{true, 40}));
    figures.remove(uidA);
    refresh();
    EXPECT_EQ(notices.size(), 2) << "a cached figure never warns";
    figures[uidA] = 30;
    refresh();
    EXPECT_EQ(notices.size(), 3) << "confirmed below the new threshold";

    figures[uidA] = 50;
    refresh();
    runTask(settings.update(AppSettings{false, 40}));
    figures[uidA] = 1;
    refresh();
    EXPECT_EQ(notices.size(), 3) << "the warning is off";
}

TEST_F(MenuBarTest, SettingsAreWrittenOwnerOnlyInTheOrderAskedAndReadBack)
{
    QSignalSpy changed(&settings, &SettingsStore::settingsChanged);
    // Two changes in quick succession, as from a spin box: the later one is what stays.
    QCoro::Task<void> first = settings.update(AppSettings{true, 35});
    QCoro::Task<void> second = settings.update(AppSettings{false, 8});
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(settings.settings(), (AppSettings{false, 8}));
    EXPECT_EQ(changed.size(), 2);

    const QString path = home.vaultDir() + QStringLiteral("/settings.json");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0600));
    EXPECT_EQ(SettingsStore(SettingsFile(path)).settings(), (AppSettings{false, 8}));

    // A folder that cannot take the file: the error is raised and the settings stay.
    ReadOnlyDir readOnly(home.vaultDir());
    if (readOnly.effective()) {
        EXPECT_THROW(runTask(settings.update(AppSettings{true, 99})), FileSystemError);
        EXPECT_EQ(settings.settings(), (AppSettings{false, 8}));
    }
}

TEST_F(MenuBarTest, AnEmptyVaultSaysSoAndTheWindowEntriesAskTheHost)
{
    TempHome empty;
    const auto emptyServices = std::make_shared<AppServices>(empty.paths(), options());
    AccountSession emptySession(emptyServices);
    SettingsStore emptySettings(SettingsFile::inVault(empty.vaultDir()));
    MenuBarModel emptyModel(emptySession, emptySettings);
    MenuBarIcon icon(emptyModel);
    runTask(emptySession.load());
    EXPECT_EQ(shownEntries(icon.menu()).value(0), QStringLiteral("还没有保存的账号 (off)"));

    QSignalSpy opened(&icon, &MenuBarIcon::openRequested);
    QSignalSpy quit(&icon, &MenuBarIcon::quitRequested);
    entryNamed(icon.menu(), MenuBarIcon::openText())->trigger();
    entryNamed(icon.menu(), MenuBarIcon::quitText())->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

// The menu bar tints a template by its own appearance: only its shape may carry meaning.
TEST(MenuBarIconTest, TheTemplateIsAMonochromeShape)
{
    const QIcon icon = menuBarTemplateIcon();
    EXPECT_TRUE(icon.isMask());
    const QImage image = icon.pixmap(36, 36).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0) {
                EXPECT_EQ(pixel.rgb() & 0xFFFFFF, 0u) << x << "," << y;
                opaque += pixel.alpha() == 255 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(opaque, 36 * 36 / 4) << "a shape, not a speck";
    EXPECT_LT(opaque, 36 * 36 * 3 / 4) << "a shape, not a block";
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
