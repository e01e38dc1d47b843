// The warning before credits run out, the settings it reads, and the menu of accounts.
#include "data/secure/settings_file.h"
#include "facade/account_menu.h"
#include "facade/low_credits_watch.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString uidA = QStringLiteral("aaaaaaaa-1111");
const QString uidB = QStringLiteral("bbbbbbbb-2222");

AccountSwitcherData twoAccounts(std::optional<double> creditsA, bool freshA, std::optional<double> creditsB = 500)
{
    AccountSwitcherData data;
    for (const auto &[uid, nickname] : {std::pair{uidA, QStringLiteral("林晓")}, std::pair{uidB, QString()}}) {
        AccountProfile profile;
        profile.uid = uid;
        profile.nickname = nickname;
        data.accounts.append(profile);
    }
    data.credits = {{uidA, creditsA}, {uidB, creditsB}};
    data.currentUid = uidA;
    if (freshA) {
        data.freshUids.insert(uidA);
    }
    data.freshUids.insert(uidB);
    return data;
}

} // namespace

TEST(LowCreditsWatchTest, WarnsOncePerCrossingAndOnlyOnConfirmedFigures)
{
    struct Step {
        std::optional<double> credits;
        bool fresh;
        bool warns;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<Step> steps = {
        {50, true, false},           {19, false, false}, // a cached figure never warns
        {std::nullopt, true, false},                     // nor an unknown one
        {nan, true, false},          {19, true, true},   // the crossing
        {12, true, false},                               // still below: no second warning
        {20, true, false},                               // back at the threshold re-arms it
        {19.4, true, true},                              // and the next crossing warns again
        {25, false, false},                              // a cached rise does not re-arm
        {10, true, false},
    };
    LowCreditsWatch watch;
    const AppSettings settings;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const std::optional<QString> warning = watch.observe(twoAccounts(step.credits, step.fresh), settings);
        EXPECT_EQ(warning.has_value(), step.warns) << "step " << i;
    }
}

TEST(LowCreditsWatchTest, TheWarningNamesTheAccountWithTheMostCreditsWhenThereIsOne)
{
    LowCreditsWatch watch;
    EXPECT_EQ(watch.observe(twoAccounts(12.4, true), AppSettings{}).value_or(QString()),
              QStringLiteral("“林晓”的剩余积分只有 12，已低于 20。积分最多的账号是“WorkBuddy bbbbbbbb...”（500）。"));

    LowCreditsWatch alone;
    EXPECT_EQ(alone.observe(twoAccounts(3, true, 1), AppSettings{true, 5}).value_or(QString()),
              QStringLiteral("“林晓”的剩余积分只有 3，已低于 5。"));

    LowCreditsWatch off;
    EXPECT_FALSE(off.observe(twoAccounts(3, true), AppSettings{false, 20}).has_value());
}

TEST(SettingsFileTest, ReadsDefaultsWritesOwnerOnlyAndSetsADamagedFileAside)
{
    TempHome home;
    const QString path = home.vaultDir() + QStringLiteral("/settings.json");
    const SettingsFile file(path);
    EXPECT_EQ(file.read(), AppSettings{});

    file.write(AppSettings{false, 55.5});
    EXPECT_EQ(file.read(), (AppSettings{false, 55.5}));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
    EXPECT_EQ(QDir(home.vaultDir()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});

    const QList<QByteArray> damaged = {
        "not json",
        "[]",
        R"({"lowCreditsWarning":{"enabled":"yes"}})",
        R"({"lowCreditsWarning":{"threshold":-1}})",
        R"({"lowCreditsWarning":7})",
    };
    for (const QByteArray &bytes : damaged) {
        home.write(QStringLiteral("Library/Application Support/Tavrolin/settings.json"), bytes);
        EXPECT_EQ(file.read(), AppSettings{}) << bytes.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << bytes.toStdString();
        const QStringList kept = QDir(home.vaultDir()).entryList({QStringLiteral("settings.json.*.damaged")});
        ASSERT_EQ(kept.size(), 1) << bytes.toStdString();
        QFile keptFile(home.vaultDir() + u'/' + kept.first());
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptFile.readAll(), bytes);
        keptFile.remove();
    }
    // Members left out keep their defaults.
    home.write(QStringLiteral("Library/Application Support/Tavrolin/settings.json"),
               R"({"lowCreditsWarning":{"threshold":7}})");
    EXPECT_EQ(file.read(), (AppSettings{true, 7}));
}

TEST(AccountMenuTest, EntriesFollowTheDataAndNothingCanBeChosenWhileAnOperationRuns)
{
    const AccountSwitcherData data = twoAccounts(12.4, true);
    const AccountMenu idle = accountMenu(data, false);
    ASSERT_EQ(idle.accounts.size(), 2);
    EXPECT_EQ(idle.accounts.at(0), (AccountMenuEntry{uidA, QStringLiteral("林晓    12"), true, true}));
    EXPECT_EQ(idle.accounts.at(1),
              (AccountMenuEntry{uidB, QStringLiteral("WorkBuddy bbbbbbbb...    500"), false, true}));
    EXPECT_TRUE(idle.mostCreditsEnabled);

    const AccountMenu busy = accountMenu(data, true);
    EXPECT_FALSE(busy.accounts.at(0).enabled || busy.accounts.at(1).enabled || busy.mostCreditsEnabled);

    // The current account already has the most: nothing to switch to.
    EXPECT_FALSE(accountMenu(twoAccounts(900, true), false).mostCreditsEnabled);
    EXPECT_FALSE(accountMenu(twoAccounts(std::nullopt, true, std::nullopt), false).mostCreditsEnabled);
}
