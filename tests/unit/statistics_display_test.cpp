#include "ui/usage_statistics_display.h"
#include "ui/usage_statistics_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace UsageStatisticsDisplay;

namespace {

DailyUsage usage(QDate date, double credits, qint64 tokens)
{
    return {QDateTime(date, QTime(0, 0), Qt::LocalTime), credits, tokens};
}

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

TEST(StatisticsDisplayTest, NumberFormats)
{
    struct Case {
        qint64 tokens;
        QString shown;
    };
    const QList<Case> tokens = {
        {0, "0"},
        {999, "999"},
        {1'000, "1.0K"},
        {1'249, "1.2K"},
        {1'250, "1.3K"},
        {9'999, "10.0K"},
        {10'000, "1.0W"},
        {123'456, "12.3W"},
        {99'999'999, "10000.0W"},
        {100'000'000, "1.0E"},
        {150'000'000, "1.5E"},
        {-5'000, "-5000"},
        {std::numeric_limits<qint64>::max(), "92233720368.5E"},
    };
    for (const Case &c : tokens) {
        EXPECT_EQ(text(formatTokens(c.tokens)), text(c.shown)) << c.tokens;
    }
    EXPECT_EQ(formatCredits(2.5), "3");
    EXPECT_EQ(formatCredits(-0.5), "-1");
    EXPECT_EQ(formatCredits(1234.4), "1234");
    EXPECT_EQ(formatCredits(0), "0");
    EXPECT_EQ(formatCredits(std::numeric_limits<double>::quiet_NaN()), "----");

    EXPECT_EQ(compactValue(1250, true), "1.3K");
    EXPECT_EQ(exactValue(1250, true), "1250");
    EXPECT_EQ(exactValue(1249.5, true), "1250");
    EXPECT_EQ(compactValue(2.5, false), "3");
    EXPECT_EQ(exactValue(2.5, false), "3");
}

TEST(StatisticsDisplayTest, DatesAndMonths)
{
    EXPECT_EQ(isoDate(QDate(2025, 3, 4)), "2025-03-04");
    EXPECT_EQ(isoDate(QDate(987, 11, 30)), "0987-11-30");
    EXPECT_EQ(monthOf(QDateTime(QDate(2025, 3, 14), QTime(15, 30), Qt::LocalTime)), QDate(2025, 3, 1));
    EXPECT_EQ(monthTitle(QDate(2025, 3, 1)), "2025年3月");

    struct Case {
        QDate month;
        int step;
        QDate expected;
    };
    const QList<Case> steps = {
        {QDate(2025, 1, 1), -1, QDate(2024, 12, 1)},
        {QDate(2024, 12, 1), 1, QDate(2025, 1, 1)},
        {QDate(2025, 3, 1), 1, QDate(2025, 4, 1)},
        {QDate(2025, 3, 1), -1, QDate(2025, 2, 1)},
    };
    for (const Case &c : steps) {
        EXPECT_EQ(changeMonth(c.month, c.step), c.expected) << text(isoDate(c.month)) << " " << c.step;
    }
}

TEST(StatisticsDisplayTest, BusiestDayAndMonthValues)
{
    const QDate march(2025, 3, 1);
    const QDate today(2025, 3, 20);
    const QList<DailyUsage> days = {
        usage(QDate(2025, 2, 28), 500, 900'000),                                      // other month
        usage(QDate(2025, 3, 2), -4, -10),                                            // negative: counts as 0
        usage(QDate(2025, 3, 5), 7, 1'250),      usage(QDate(2025, 3, 14), 7, 1'250), // tie: the earlier day wins
        usage(QDate(2025, 3, 25), 90, 80'000), // after today: not the peak, still the maximum
    };

    const std::optional<Peak> credits = peakForVisibleMonth(days, false, march, today);
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->day, 5);
    EXPECT_EQ(credits->value, 7);
    EXPECT_EQ(busiestDayText(credits, march, false), "最高单日 3月5日 · 7");
    EXPECT_EQ(busiestDayText(peakForVisibleMonth(days, true, march, today), march, true), "最高单日 3月5日 · 1.3K");

    const QMap<int, double> values = valuesForVisibleMonth(days, true, march);
    EXPECT_EQ(values, (QMap<int, double>{{2, -10}, {5, 1'250}, {14, 1'250}, {25, 80'000}}));
    EXPECT_EQ(monthMaximum(values), 80'000);
    EXPECT_EQ(monthMaximum({{3, -2}}), 0);
    EXPECT_EQ(monthMaximum({}), 0);

    // Only a negative day so far: the peak is that day at 0, which the header does not show.
    const std::optional<Peak> negative = peakForVisibleMonth(days, false, march, QDate(2025, 3, 3));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->day, 2);
    EXPECT_EQ(negative->value, 0);
    EXPECT_EQ(busiestDayText(negative, march, false), "最高单日 暂无记录");
    EXPECT_EQ(busiestDayText(peakForVisibleMonth({}, false, march, today), march, false), "最高单日 暂无记录");
}

TEST(StatisticsDisplayTest, GridGeometry)
{
    EXPECT_EQ(boardWidth(500), 274);
    EXPECT_EQ(boardWidth(200), 200);
    EXPECT_DOUBLE_EQ(cellSize(274), 250.0 / 7);
    EXPECT_DOUBLE_EQ(gridHeight(274), 6 * 250.0 / 7 + 20);

    struct Case {
        QDate month;
        int day;
        int row;
        int column;
    };
    const QList<Case> cells = {
        {QDate(2024, 12, 1), 1, 0, 6},                                 // the 1st is a Sunday: position 6
        {QDate(2024, 12, 1), 2, 1, 0}, {QDate(2024, 12, 1), 31, 5, 1}, // position 36: the sixth row
        {QDate(2021, 2, 1), 1, 0, 0},                                  // the 1st is a Monday
        {QDate(2021, 2, 1), 28, 3, 6},                                 // four rows are enough
    };
    for (const Case &c : cells) {
        const Cell cell = cellOf(c.month, c.day);
        EXPECT_EQ(cell.row, c.row) << text(isoDate(c.month)) << " day " << c.day;
        EXPECT_EQ(cell.column, c.column) << text(isoDate(c.month)) << " day " << c.day;
    }
    EXPECT_EQ(cellOrigin({1, 2}, 10), QPointF(28, 14));
}

TEST(StatisticsDisplayTest, CellLooks)
{
    EXPECT_EQ(intensity(0, 5), 0);
    EXPECT_EQ(intensity(-1, 5), 0);
    EXPECT_EQ(intensity(5, 0), 0);
    EXPECT_DOUBLE_EQ(intensity(7, 7), 1);
    EXPECT_DOUBLE_EQ(intensity(1, 3), 0.5);

    const QColor accent(0x087D70);
    EXPECT_EQ(cellFill(accent, 5, 1, true), QColor::fromRgbF(1, 1, 1, 0.22f));
    EXPECT_EQ(cellFill(accent, 0, 0, false), QColor::fromRgbF(1, 1, 1, 0.5f));
    EXPECT_EQ(cellFill(accent, 9, 1, false).rgba(), accent.rgba());
    const QColor least = cellFill(accent, 1, 0, false);
    EXPECT_EQ(least.rgb(), accent.rgb());
    EXPECT_NEAR(least.alphaF(), 0.24 + 0.76 * 0.28, 0.003);
    // All four channels blend, towards the accent as given, opacity included.
    QColor translucent(0x6441D8);
    translucent.setAlphaF(0.5f);
    const QColor half = cellFill(translucent, 1, 0.5, false);
    EXPECT_EQ(half.rgb(), translucent.rgb());
    EXPECT_NEAR(half.alphaF(), 0.24 + 0.26 * (0.28 + 0.72 * 0.5), 0.003);

    QColor faded(0x667085);
    faded.setAlphaF(0.38f);
    EXPECT_EQ(dayNumberColor(0.9, true), faded);
    EXPECT_EQ(dayNumberColor(0.6, false), QColor(Qt::white));
    EXPECT_EQ(dayNumberColor(0.52, false), QColor(0x4B5565));
    EXPECT_TRUE(dayNumberShadowed(0.6, false));
    EXPECT_FALSE(dayNumberShadowed(0.6, true));
    EXPECT_FALSE(dayNumberShadowed(0.52, false));
}

TEST(StatisticsDisplayTest, EmphasisOfAHoveredMondayAndItsGridNeighbours)
{
    const Cell monday{2, 0};
    struct Case {
        Cell cell;
        double target;
        QPoint direction;
    };
    const QList<Case> cases = {
        {{2, 0}, 1, {0, 0}},     {{2, 1}, 0.34, {1, 0}}, {{1, 0}, 0.34, {0, -1}},
        {{1, 1}, 0.34, {1, -1}}, {{3, 0}, 0.34, {0, 1}}, {{3, 1}, 0.34, {1, 1}},
        {{1, 6}, 0, {1, -1}},    {{2, 2}, 0, {1, 0}},    {{4, 0}, 0, {0, 1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(emphasisTarget(c.cell, monday, false), c.target) << c.cell.row << "," << c.cell.column;
        EXPECT_EQ(moveDirection(c.cell, monday), c.direction) << c.cell.row << "," << c.cell.column;
    }
    EXPECT_EQ(emphasisTarget({2, 1}, monday, true), 0);
    EXPECT_EQ(emphasisTarget({2, 1}, std::nullopt, false), 0);
    EXPECT_EQ(moveDirection({2, 1}, std::nullopt), QPoint(0, 0));
    EXPECT_TRUE(emphasised(1));
    EXPECT_FALSE(emphasised(0.34));
}

TEST(StatisticsDisplayTest, PopoverPlacement)
{
    struct Case {
        QPointF anchor;
        double available;
        double left;
        double top;
        double width;
    };
    const QList<Case> cases = {
        {{150, 150}, 600, 42, 54, 216},  // above the pointer
        {{150, 102}, 600, 42, 120, 216}, // within the top 102: below it
        {{590, 150}, 600, 376, 54, 216}, // near the right edge: 8 inside
        {{10, 103}, 600, 8, 8, 216},     // never above 8, never left of 8
        {{100, 50}, 200, 8, 68, 184},    // narrow board: its width less 16
    };
    for (const Case &c : cases) {
        const PopoverPlacement placement = popoverPlacement(c.anchor, c.available);
        EXPECT_EQ(placement.left, c.left) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(placement.top, c.top) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(placement.width, c.width) << c.anchor.x() << "," << c.anchor.y();
    }
}

TEST(StatisticsDisplayTest, LabelsAndLines)
{
    EXPECT_EQ(cellLabel(QDate(2025, 3, 14), "12", "积分"), "2025年3月14日，12积分");
    EXPECT_EQ(popoverDateLine(QDate(2025, 3, 14)), "2025年3月14日 · 星期五");
    EXPECT_EQ(popoverDateLine(QDate(2025, 3, 16)), "2025年3月16日 · 星期日");
    EXPECT_EQ(popoverDateLine(QDate(2025, 3, 17)), "2025年3月17日 · 星期一");
    EXPECT_EQ(popoverValueLine("1250", "Token"), "1250 Token");
    EXPECT_EQ(summaryGridWidth(540), 176);
    EXPECT_DOUBLE_EQ(summaryGridWidth(700), 203);
    EXPECT_EQ(summaryGridWidth(900), 206);
}

TEST(StatisticsDisplayTest, TileLooks)
{
    const QColor accent(0x6441D8);
    const TileLook rest = tileLook(false, false, accent, false);
    EXPECT_EQ(rest.scale, 1);
    EXPECT_EQ(rest.background, QColor::fromRgbF(1, 1, 1, 0.42f));
    EXPECT_EQ(rest.border, QColor::fromRgbF(1, 1, 1, 0.48f));
    EXPECT_EQ(rest.shadow.alpha(), 0);
    EXPECT_EQ(rest.label, QColor(0x5A6577));
    EXPECT_EQ(rest.barWidth, 18);
    EXPECT_EQ(rest.durationMs, 170);
    EXPECT_EQ(rest.scaleCurve, QEasingCurve::OutBack);

    const TileLook hovered = tileLook(true, false, accent, false);
    EXPECT_EQ(hovered.scale, 1.025);
    EXPECT_EQ(hovered.background, QColor::fromRgbF(1, 1, 1, 0.62f));
    EXPECT_EQ(hovered.border.rgb(), accent.rgb());
    EXPECT_NEAR(hovered.border.alphaF(), 0.24, 0.003);
    EXPECT_NEAR(hovered.shadow.alphaF(), 0.14, 0.003);
    EXPECT_EQ(hovered.label, accent);
    EXPECT_EQ(hovered.barWidth, 27);
    EXPECT_EQ(hovered.barOpacity, 0.62);

    const TileLook pressed = tileLook(true, true, accent, false);
    EXPECT_EQ(pressed.scale, 0.975);
    EXPECT_NEAR(pressed.background.alphaF(), 0.10, 0.003);
    EXPECT_NEAR(pressed.border.alphaF(), 0.42, 0.003);
    EXPECT_EQ(pressed.shadow.alpha(), 0);
    EXPECT_EQ(pressed.barOpacity, 0.92);
    EXPECT_EQ(pressed.durationMs, 80);
    EXPECT_EQ(pressed.scaleCurve, QEasingCurve::OutCubic);

    EXPECT_EQ(tileLook(true, true, accent, true).durationMs, 0);
    EXPECT_EQ(tileLook(true, false, accent, true).durationMs, 0);
}

TEST(StatisticsDisplayTest, TileStateEndsAPressWhenThePointerLeaves)
{
    UsageSummaryTileState state;
    state.setAccent(QColor(0x087D70));
    state.enter();
    state.press();
    EXPECT_TRUE(state.pressed());
    EXPECT_EQ(state.scale(), 0.975);
    state.track({20, 10}, {100, 60});
    EXPECT_TRUE(state.pressed());
    state.track({20, 70}, {100, 60});
    EXPECT_FALSE(state.hovered());
    EXPECT_FALSE(state.pressed());
    EXPECT_EQ(state.scale(), 1);
    state.enter();
    state.press();
    state.release();
    EXPECT_EQ(state.scale(), 1.025);
}
