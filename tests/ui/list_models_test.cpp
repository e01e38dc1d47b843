#include "facade/app_services.h"
#include "run_task.h"
#include "switch_scenario.h"
#include "temp_home.h"
#include "ui/account_list_model.h"
#include "ui/usage_statistics_view.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every change a list model announces.
class ModelSignals {
public:
    explicit ModelSignals(QAbstractItemModel &model) :
        changed(&model, &QAbstractItemModel::dataChanged),
        inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        moved(&model, &QAbstractItemModel::rowsMoved),
        reset(&model, &QAbstractItemModel::modelReset),
        layout(&model, &QAbstractItemModel::layoutChanged)
    {
    }

    [[nodiscard]] qsizetype total() const
    {
        return changed.size() + inserted.size() + removed.size() + moved.size() + reset.size() + layout.size();
    }
    [[nodiscard]] qsizetype resets() const { return reset.size() + layout.size(); }
    // First and last row of each announcement of spy: (topLeft, bottomRight, roles) for
    // changed data, (parent, first, last) for inserted or removed rows.
    static QList<std::pair<int, int>> rows(const QSignalSpy &spy)
    {
        QList<std::pair<int, int>> result;
        for (const QList<QVariant> &arguments : spy) {
            if (arguments.at(1).metaType() == QMetaType::fromType<QModelIndex>()) {
                result.append({arguments.at(0).toModelIndex().row(), arguments.at(1).toModelIndex().row()});
            } else {
                result.append({arguments.at(1).toInt(), arguments.at(2).toInt()});
            }
        }
        return result;
    }

    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy reset;
    QSignalSpy layout;
};

QStringList uidsOf(const QAbstractItemModel &model)
{
    QStringList uids;
    for (int row = 0; row < model.rowCount(); ++row) {
        uids.append(model.index(row, 0).data(AccountCard::UidRole).toString());
    }
    return uids;
}

} // namespace

// The accounts screen's cards, fed by the real facade over a vault in a temporary HOME.
class AccountListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &uid : {QStringLiteral("acc-a"), QStringLiteral("acc-b"), QStringLiteral("acc-c")}) {
            save(uid);
        }
        show();
    }

    void save(const QString &uid)
    {
        AccountProfile profile;
        profile.uid = uid;
        profile.nickname = uid.toUpper();
        profile.type = QStringLiteral("personal");
        profile.createdAt = 1;
        runTask(services.store().save(profile, SwitchScenario::bundleFor(uid, "store")));
        runTask(services.store().saveCachedCredits(uid, 10));
    }

    AccountProfile profileOf(const QString &uid)
    {
        const QList<AccountProfile> profiles = runTask(services.store().list());
        const auto found = std::find_if(profiles.cbegin(), profiles.cend(),
                                        [&](const AccountProfile &profile) { return profile.uid == uid; });
        EXPECT_NE(found, profiles.cend());
        return found != profiles.cend() ? *found : AccountProfile();
    }

    void show() { model.update(accountCards(runTask(services.load()))); }

    TempHome home;
    AppServices services{home.paths()};
    AccountListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(AccountListModelTest, ARefreshThatChangesOneFigureChangesOnlyThatRowsFigure)
{
    ASSERT_EQ(uidsOf(model), QStringList({"acc-a", "acc-b", "acc-c"}));
    ModelSignals shown(model);

    show();
    EXPECT_EQ(shown.total(), 0);

    runTask(services.store().saveCachedCredits(QStringLiteral("acc-b"), 77.5));
    show();
    ASSERT_EQ(shown.changed.size(), 1);
    EXPECT_EQ(ModelSignals::rows(shown.changed), (QList<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(shown.changed.at(0).at(2).value<QList<int>>(), QList<int>({AccountCard::CreditsTextRole}));
    EXPECT_EQ(shown.total(), 1);
    EXPECT_EQ(model.index(1, 0).data(AccountCard::CreditsTextRole).toString(), "78");
}

TEST_F(AccountListModelTest, AnAddedAccountInsertsOneRowAndADeletedOneRemovesOne)
{
    ModelSignals shown(model);
    save(QStringLiteral("acc-d"));
    show();
    EXPECT_EQ(ModelSignals::rows(shown.inserted), (QList<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(shown.removed.size() + shown.moved.size() + shown.resets(), 0);
    EXPECT_EQ(uidsOf(model), QStringList({"acc-a", "acc-b", "acc-c", "acc-d"}));
    EXPECT_EQ(model.count(), 4);

    ModelSignals afterDelete(model);
    model.update(accountCards(runTask(services.deleteAccount(profileOf(QStringLiteral("acc-b"))))));
    EXPECT_EQ(ModelSignals::rows(afterDelete.removed), (QList<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(afterDelete.inserted.size() + afterDelete.moved.size() + afterDelete.resets(), 0);
    EXPECT_EQ(uidsOf(model), QStringList({"acc-a", "acc-c", "acc-d"}));
    // Palettes follow the uids listed before an account, so later cards may change colour.
    const QList<AccountCard> expected = accountCards(runTask(services.load()));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, 0).data(AccountCard::ColorsRole), expected.at(row).colors) << row;
    }
}

TEST_F(AccountListModelTest, ANewOrderMovesRowsWithoutAReset)
{
    AccountSwitcherData data = runTask(services.load());
    std::reverse(data.accounts.begin(), data.accounts.end());
    ModelSignals shown(model);
    model.update(accountCards(data));
    EXPECT_EQ(uidsOf(model), QStringList({"acc-c", "acc-b", "acc-a"}));
    EXPECT_GT(shown.moved.size(), 0);
    EXPECT_EQ(shown.inserted.size() + shown.removed.size() + shown.resets(), 0);
}

// One card's heat map over real statistics, on months whose lengths differ.
class HeatmapDaysModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card.setTitle(QStringLiteral("积分"));
        card.setAccent(QColor(0x08, 0x7D, 0x70));
        card.setVisibleMonth(QDate(2025, 1, 1));
        show({{10, 12.0}, {14, 40.0}});
    }

    // Credits on days of January 2025.
    void show(const QList<std::pair<int, double>> &credits)
    {
        UsageStatistics statistics;
        for (const auto &[day, value] : credits) {
            statistics.days.append({QDateTime(QDate(2025, 1, day), QTime(0, 0)), value, 0});
        }
        card.setStatistics(QVariant::fromValue(statistics));
    }

    QString keyOf(int row) { return days().index(row, 0).data(HeatmapDay::KeyRole).toString(); }
    QAbstractItemModel &days() { return *card.days(); }

    UsageStatisticCardModel card;
    QAbstractItemModelTester tester{card.days(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(HeatmapDaysModelTest, NewDataChangesOnlyTheDaysWhoseLookChanged)
{
    ASSERT_EQ(days().rowCount(), 31);
    ModelSignals shown(days());

    show({{10, 12.0}, {14, 40.0}});
    EXPECT_EQ(shown.total(), 0);

    // The month's maximum stays, so only the 10th looks different.
    show({{10, 20.0}, {14, 40.0}});
    EXPECT_EQ(ModelSignals::rows(shown.changed), (QList<std::pair<int, int>>{{9, 9}}));
    EXPECT_EQ(shown.total(), 1);
    EXPECT_EQ(days().index(9, 0).data(HeatmapDay::AccessibleNameRole).toString(), "2025年1月10日，20积分");
}

struct MonthStep {
    QDate from;
    int step;
    int rowsBefore;
    int rowsAfter;
    QString firstKey;
};

class HeatmapMonthTest : public HeatmapDaysModelTest, public ::testing::WithParamInterface<MonthStep> {};

TEST_P(HeatmapMonthTest, AnotherMonthKeepsTheRowsItSharesAndAddsOrDropsTheRest)
{
    const MonthStep &step = GetParam();
    card.setVisibleMonth(step.from);
    ASSERT_EQ(days().rowCount(), step.rowsBefore);
    ModelSignals shown(days());

    card.changeMonth(step.step);
    EXPECT_EQ(days().rowCount(), step.rowsAfter);
    EXPECT_EQ(keyOf(0), step.firstKey);
    EXPECT_EQ(shown.resets() + shown.moved.size(), 0);
    const int kept = std::min(step.rowsBefore, step.rowsAfter);
    EXPECT_EQ(shown.changed.size(), kept);
    const QList<std::pair<int, int>> added =
        step.rowsAfter > kept ? QList<std::pair<int, int>>{{kept, step.rowsAfter - 1}} : QList<std::pair<int, int>>{};
    const QList<std::pair<int, int>> dropped =
        step.rowsBefore > kept ? QList<std::pair<int, int>>{{kept, step.rowsBefore - 1}} : QList<std::pair<int, int>>{};
    EXPECT_EQ(ModelSignals::rows(shown.inserted), added);
    EXPECT_EQ(ModelSignals::rows(shown.removed), dropped);
}

INSTANTIATE_TEST_SUITE_P(Months, HeatmapMonthTest,
                         ::testing::Values(MonthStep{QDate(2025, 1, 1), 1, 31, 28, "statistic-day-积分-2025-02-01"},
                                           MonthStep{QDate(2025, 2, 1), -1, 28, 31, "statistic-day-积分-2025-01-01"},
                                           MonthStep{QDate(2025, 3, 1), 1, 31, 30, "statistic-day-积分-2025-04-01"},
                                           MonthStep{QDate(2024, 12, 1), 1, 31, 31, "statistic-day-积分-2025-01-01"}));
