#include "facade/app_services.h"
#include "item_lookup.h"
#include "run_task.h"
#include "temp_home.h"
#include "ui/account_switcher_model.h"
#include "ui/app_startup.h"
#include "ui/app_theme.h"
#include "ui/screens.h"
#include "ui/usage_statistics_display.h"
#include "ui/usage_statistics_view.h"
#include "usage_fixture.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace UsageStatisticsDisplay;

namespace {

constexpr int patience = 30000;
const QString uid = QStringLiteral("5f0c2a7e-3b4d-4e6f-9a8b-7c6d5e4f3a2b");
const QString credits = QStringLiteral("积分");
const QString tokens = QStringLiteral("Token");

QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

} // namespace

// The statistics section of the real window, fed by the real usage collection from a
// WorkBuddy database in a temporary HOME. Dates follow the clock: today, and days of the
// month before.
class StatisticsScreenTest : public ::testing::Test {
protected:
    void signIn()
    {
        AppServices services(home.paths());
        AccountProfile profile;
        profile.uid = uid;
        profile.nickname = QStringLiteral("测试");
        profile.createdAt = 1;
        runTask(services.store().saveAuthorized(profile, QStringLiteral("credential")));
        home.write(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json"),
                   "{\"primary\":{\"uid\":\"" + uid.toUtf8() + "\"}}");
    }

    // One session of usage at 01:00 local on date: tokens from the session, credits from its requests.
    void addUsage(UsageDatabase &db, QDate date, double creditsUsed, qint64 tokensUsed)
    {
        const QString session = QStringLiteral("s-%1").arg(isoDate(date));
        db.addSession(session, uid);
        db.addUsage(session, tokensUsed, localMillis(date.year(), date.month(), date.day(), 1),
                    QStringLiteral(R"({"req": %1})").arg(creditsUsed));
    }

    void start()
    {
        startup = std::make_unique<AppStartup>();
        engine = std::make_unique<QQmlApplicationEngine>();
        window = Screens::loadMainWindow(*engine, *startup, QStringLiteral("1.2.3"), QStringLiteral("45"));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patience));
        // Wide and tall enough for both cards side by side, all of them on screen.
        window->resize(1500, 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 1500 && window->height() == 1000; }, patience));
        const int themeType = qmlTypeId("Tavrolin", 1, 0, "Theme");
        engine->singletonInstance<ThemeController *>(themeType)->setReduceMotion(false);
        QQuickItem *page = waitFor(QStringLiteral("account-switcher-page"));
        ASSERT_NE(page, nullptr);
        switcher = qobject_cast<AccountSwitcherModel *>(page->property("model").value<QObject *>());
        ASSERT_NE(switcher, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return switcher->hasData() && !switcher->busy(); }, patience));
        switcher->setSection(QStringLiteral("statistics"));
        ASSERT_NE(waitFor("statistic-card-title-" + credits), nullptr);
    }

    void TearDown() override
    {
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startup.reset();
    }

    QQuickItem *find(const QString &name) const { return findVisibleItem(window->contentItem(), name); }

    QQuickItem *waitFor(const QString &name) const
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = find(name)) != nullptr; }, patience);
        return item;
    }

    UsageStatisticCardModel *cardModel(const QString &title) const
    {
        QQuickItem *board = find("statistic-daily-board-" + title);
        return board ? qobject_cast<UsageStatisticCardModel *>(board->property("model").value<QObject *>()) : nullptr;
    }

    QQuickItem *cell(const QString &title, QDate date) const
    {
        return find(QStringLiteral("statistic-day-%1-%2").arg(title, isoDate(date)));
    }

    QPoint centreOf(const QQuickItem *item) const
    {
        return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    }

    // Moves alternate by a pixel: a move to where the pointer already is delivers no hover.
    bool hoverUntil(const QQuickItem *item, const std::function<bool()> &done) const
    {
        bool nudge = false;
        return QTest::qWaitFor(
            [&] {
                nudge = !nudge;
                QTest::mouseMove(window, centreOf(item) + QPoint(nudge ? 1 : 0, 0));
                return done();
            },
            patience);
    }

    void click(const QQuickItem *item) const { QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item)); }

    TempHome home;
    std::unique_ptr<AppStartup> startup;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    AccountSwitcherModel *switcher = nullptr;
};

TEST_F(StatisticsScreenTest, TilesHeadersMonthsAndThePopoverShowTheCollectedUsage)
{
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    const QDate previous = changeMonth(month, -1);
    signIn();
    {
        UsageDatabase db(home.file(QStringLiteral(".workbuddy/workbuddy.db")));
        addUsage(db, today, 2.5, 1'250);
        addUsage(db, previous.addDays(2), 12, 100); // ties with the 14th on credits
        addUsage(db, previous.addDays(13), 12, 40'000);
        addUsage(db, previous.addDays(19), 5, 50'000); // the tokens peak
    }
    start();

    // Period tiles and the current month's busiest day.
    const auto tile = [&](const QString &title, const QString &period) {
        return textOf(find("statistic-summary-value-" + title + "-" + period));
    };
    EXPECT_EQ(tile(credits, "today"), "3");
    EXPECT_EQ(tile(tokens, "today"), "1.3K");
    EXPECT_EQ(tile(credits, "yesterday"), "0");
    EXPECT_EQ(tile(tokens, "month"), "1.3K");
    const bool previousInYear = previous.year() == today.year();
    EXPECT_EQ(tile(credits, "year"), previousInYear ? "32" : "3");
    EXPECT_EQ(tile(tokens, "year"), previousInYear ? "9.1W" : "1.3K");
    const QString todayText = QStringLiteral("%1月%2日 · ").arg(today.month()).arg(today.day());
    EXPECT_EQ(textOf(find("statistic-day-summary-" + credits)), "最高单日 " + todayText + "3");
    EXPECT_EQ(textOf(find("statistic-day-summary-" + tokens)), "最高单日 " + todayText + "1.3K");

    // Side by side at this width, aligned at the top.
    QQuickItem *creditsBoard = find("statistic-daily-board-" + credits);
    QQuickItem *tokensBoard = find("statistic-daily-board-" + tokens);
    ASSERT_NE(creditsBoard, nullptr);
    ASSERT_NE(tokensBoard, nullptr);
    // The layout settles at its next polish, which a loaded machine may not have reached yet.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return creditsBoard->mapToScene({}).y() == tokensBoard->mapToScene({}).y(); }, patience))
        << creditsBoard->mapToScene({}).y() << " " << tokensBoard->mapToScene({}).y() << " " << window->width();

    // Today's cell: its label, and its popover with the exact value.
    QQuickItem *todayCell = cell(tokens, today);
    ASSERT_NE(todayCell, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(todayCell);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name),
              QStringLiteral("%1年%2月%3日，1250Token").arg(today.year()).arg(today.month()).arg(today.day()));
    UsageStatisticCardModel *tokensCard = cardModel(tokens);
    ASSERT_NE(tokensCard, nullptr);
    ASSERT_TRUE(hoverUntil(todayCell, [&] { return tokensCard->hoveredDay() == today.day(); }));
    // Leave and enter again, so that the anchor is taken where the cell has settled.
    QTest::mouseMove(window, tokensBoard->mapToScene({-20, -20}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokensCard->hoveredDay() == 0; }, patience));
    ASSERT_TRUE(hoverUntil(todayCell, [&] { return tokensCard->hoveredDay() == today.day(); }));
    QQuickItem *popover = find("statistic-day-popover-" + tokens);
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->property("dateText").toString(), popoverDateLine(today));
    EXPECT_EQ(popover->property("valueText").toString(), "1250 Token");
    EXPECT_FALSE(popover->isEnabled());
    // The anchor is where the pointer entered: the cell's centre, give or take the nudge.
    const QPointF entered = tokensBoard->mapFromScene(centreOf(todayCell));
    const PopoverPlacement placement = popoverPlacement(entered, tokensBoard->width());
    EXPECT_NEAR(popover->x(), placement.left, 2);
    EXPECT_NEAR(popover->y(), placement.top, 2);
    EXPECT_EQ(popover->width(), placement.width);
    EXPECT_EQ(popover->parentItem(), tokensBoard);

    // Month navigation: next is disabled on the current month; the previous month's peak
    // is the earlier of two equal days; the card's month survives a data reload.
    QQuickItem *next = find("statistic-month-next-" + credits);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isEnabled());
    click(find("statistic-month-previous-" + credits));
    QQuickItem *title = find("statistic-month-title-" + credits);
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(title) == monthTitle(previous); }, patience));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(textOf(find("statistic-day-summary-" + credits)),
              QStringLiteral("最高单日 %1月3日 · 12").arg(previous.month()));
    EXPECT_EQ(textOf(find("statistic-month-title-" + tokens)), monthTitle(month));

    QSignalSpy reloaded(switcher, &AccountSwitcherModel::dataChanged);
    switcher->refreshCredits();
    ASSERT_TRUE(reloaded.wait(patience));
    EXPECT_EQ(textOf(title), monthTitle(previous));
    EXPECT_EQ(cardModel(credits)->visibleMonth(), previous);

    // The board holds its header, weekday row and all six rows of the grid.
    EXPECT_GE(creditsBoard->height(), creditsBoard->property("gridHeight").toDouble() + 34 + 8 + 5);

    // Cells sit in their weekday columns, one row per week.
    QQuickItem *first = cell(credits, previous);
    QQuickItem *eighth = cell(credits, previous.addDays(7));
    ASSERT_TRUE(first && eighth);
    EXPECT_EQ(eighth->x(), first->x());
    EXPECT_NEAR(eighth->y() - first->y(), creditsBoard->property("cellSize").toDouble() + 4, 0.01);
    EXPECT_NEAR(first->x(), (previous.dayOfWeek() - 1) * (first->width() + 4), 0.01);

    // Hovering the 14th emphasises it and its grid neighbours, draws it on top and opens
    // the popover with that day's value.
    UsageStatisticCardModel *creditsCard = cardModel(credits);
    QQuickItem *fourteenth = cell(credits, previous.addDays(13));
    QQuickItem *above = cell(credits, previous.addDays(6));
    QQuickItem *below = cell(credits, previous.addDays(20));
    QQuickItem *far = cell(credits, previous.addDays(27));
    ASSERT_TRUE(fourteenth && above && below && far);
    ASSERT_TRUE(hoverUntil(fourteenth, [&] { return creditsCard->hoveredDay() == 14; }));
    EXPECT_EQ(fourteenth->property("emphasisTarget").toDouble(), 1);
    EXPECT_EQ(above->property("emphasisTarget").toDouble(), 0.34);
    EXPECT_EQ(below->property("emphasisTarget").toDouble(), 0.34);
    EXPECT_EQ(far->property("emphasisTarget").toDouble(), 0);
    EXPECT_GT(fourteenth->z(), below->z());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fourteenth->property("shownEmphasis").toDouble() == 1; }, patience));
    QQuickItem *creditsPopover = find("statistic-day-popover-" + credits);
    ASSERT_NE(creditsPopover, nullptr);
    EXPECT_EQ(creditsPopover->property("valueText").toString(), "12 积分");
    EXPECT_EQ(creditsPopover->property("dateText").toString(), popoverDateLine(previous.addDays(13)));

    // Going forward again hides the popover; leaving the section resets the month.
    click(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(title) == monthTitle(month); }, patience));
    EXPECT_EQ(find("statistic-day-popover-" + credits), nullptr);
    EXPECT_FALSE(next->isEnabled());
    click(find("statistic-month-previous-" + tokens));
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(find("statistic-month-title-" + tokens)) == monthTitle(previous); },
                                patience));
    EXPECT_EQ(textOf(find("statistic-day-summary-" + tokens)),
              QStringLiteral("最高单日 %1月20日 · 5.0W").arg(previous.month()));
    switcher->setSection(QStringLiteral("accounts"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("statistic-card-title-" + tokens) == nullptr; }, patience));
    switcher->setSection(QStringLiteral("statistics"));
    EXPECT_EQ(textOf(waitFor("statistic-month-title-" + tokens)), monthTitle(month));
}

TEST_F(StatisticsScreenTest, WithoutACurrentAccountEveryTileShowsZeroAndNoDayIsFilled)
{
    start();
    for (const QString &title : {credits, tokens}) {
        for (const QString period : {"today", "yesterday", "month", "year"}) {
            EXPECT_EQ(textOf(find("statistic-summary-value-" + title + "-" + period)), "0");
        }
        EXPECT_EQ(textOf(find("statistic-day-summary-" + title)), "最高单日 暂无记录");
    }
    const QDate today = QDate::currentDate();
    QQuickItem *todayCell = cell(credits, today);
    ASSERT_NE(todayCell, nullptr);
    EXPECT_EQ(todayCell->property("shownFill").value<QColor>(), QColor::fromRgbF(1, 1, 1, 0.5f));
    if (today.day() < today.daysInMonth()) {
        EXPECT_EQ(cell(credits, today.addDays(1))->property("shownFill").value<QColor>(),
                  QColor::fromRgbF(1, 1, 1, 0.22f));
    }

    // Below 960 of width the cards stack, credits first.
    window->resize(980, 700);
    QQuickItem *creditsTitle = find("statistic-card-title-" + credits);
    QQuickItem *tokensTitle = find("statistic-card-title-" + tokens);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tokensTitle->mapToScene({}).y() > creditsTitle->mapToScene({}).y() + 100; }, patience));
    EXPECT_EQ(tokensTitle->mapToScene({}).x(), creditsTitle->mapToScene({}).x());
}

TEST_F(StatisticsScreenTest, ATileAnswersHoverAndPressAndRestsWhenLeftWhilePressed)
{
    start();
    QQuickItem *tile = find("statistic-summary-tile-" + credits + "-month");
    QQuickItem *layer = find("statistic-summary-transform-" + credits + "-month");
    ASSERT_TRUE(tile && layer);
    QObject *state = tile->property("tileState").value<QObject *>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(hoverUntil(tile, [&] { return state->property("hovered").toBool(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(layer->scale(), 1.025); }, patience));
    QTest::mousePress(window, Qt::LeftButton, {}, centreOf(tile));
    EXPECT_TRUE(state->property("pressed").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(layer->scale(), 0.975); }, patience));
    // Leaving with the button still held returns the tile to rest.
    QTest::mouseMove(window, tile->mapToScene({tile->width() / 2, tile->height() + 60}).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state->property("hovered").toBool(); }, patience));
    EXPECT_FALSE(state->property("pressed").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(layer->scale(), 1.0); }, patience));
    QTest::mouseRelease(window, Qt::LeftButton, {},
                        tile->mapToScene({tile->width() / 2, tile->height() + 60}).toPoint());
}
