#pragma once

#include "data/models/usage_statistics.h"
#include "ui/heatmap_days_model.h"
#include "ui/usage_statistics_display.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

Q_DECLARE_METATYPE(UsageStatistics)

// One card of the statistics screen (credits or tokens): its texts, the month its heat map
// shows, the cells' looks and the popover of the hovered day. The month stays as the user
// left it when new statistics arrive; today is read from the clock on every update.
class UsageStatisticCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant statistics READ statisticsValue WRITE setStatistics NOTIFY contentChanged)
    Q_PROPERTY(bool showsTokens READ showsTokens WRITE setShowsTokens NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY contentChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY contentChanged)
    // The day cells of the visible month, updated in place.
    Q_PROPERTY(HeatmapDaysModel *days READ days CONSTANT)
    Q_PROPERTY(QVariantList summaryPeriods READ summaryPeriods CONSTANT)
    // Period name ("today", "yesterday", "month", "year") to the tile's total.
    Q_PROPERTY(QVariantMap periodTexts READ periodTexts NOTIFY contentChanged)
    Q_PROPERTY(QString busiestDayText READ busiestDayText NOTIFY contentChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY contentChanged)
    Q_PROPERTY(QString visibleMonth READ visibleMonthText NOTIFY contentChanged)
    Q_PROPERTY(bool nextMonthEnabled READ nextMonthEnabled NOTIFY contentChanged)
    Q_PROPERTY(int hoveredDay READ hoveredDay NOTIFY hoverChanged)
    Q_PROPERTY(bool popoverShown READ popoverShown NOTIFY hoverChanged)
    // Where the pointer entered the hovered day's cell, in board coordinates.
    Q_PROPERTY(QPointF popoverAnchor READ popoverAnchor NOTIFY hoverChanged)
    Q_PROPERTY(QString popoverDateText READ popoverDateText NOTIFY hoverChanged)
    Q_PROPERTY(QString popoverValueText READ popoverValueText NOTIFY hoverChanged)

public:
    explicit UsageStatisticCardModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant statisticsValue() const { return QVariant::fromValue(m_statistics); }
    void setStatistics(const QVariant &statistics);
    [[nodiscard]] bool showsTokens() const { return m_showsTokens; }
    void setShowsTokens(bool showsTokens);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    [[nodiscard]] HeatmapDaysModel *days() { return &m_days; }
    [[nodiscard]] static QVariantList summaryPeriods();
    [[nodiscard]] QVariantMap periodTexts() const;
    [[nodiscard]] QString busiestDayText() const;
    [[nodiscard]] QString monthTitle() const;
    [[nodiscard]] QDate visibleMonth() const { return m_visibleMonth; }
    [[nodiscard]] QString visibleMonthText() const;
    [[nodiscard]] bool nextMonthEnabled() const;
    [[nodiscard]] int dayCount() const { return m_visibleMonth.daysInMonth(); }
    [[nodiscard]] int hoveredDay() const { return m_hoveredDay.value_or(0); }
    [[nodiscard]] bool popoverShown() const { return m_hoveredDay.has_value(); }
    [[nodiscard]] QPointF popoverAnchor() const { return m_popoverAnchor; }
    [[nodiscard]] QString popoverDateText() const;
    [[nodiscard]] QString popoverValueText() const;

    Q_INVOKABLE double emphasisTarget(int day, int hoveredDay) const;
    Q_INVOKABLE QPointF moveDirection(int day, int hoveredDay) const;
    // Border, shadow and weight of a cell for its emphasis target.
    Q_INVOKABLE static QVariantMap emphasisLook(double target, const QColor &accent);

    // The pointer entered day's cell at anchor (board coordinates); future days are ignored.
    Q_INVOKABLE void showDay(int day, QPointF anchor);
    // The pointer left day's cell.
    Q_INVOKABLE void hideDay(int day);
    // Moves the visible month by step months and hides the popover.
    Q_INVOKABLE void changeMonth(int step);
    void setVisibleMonth(QDate date);

Q_SIGNALS:
    void contentChanged();
    void hoverChanged();

private:
    [[nodiscard]] static QDate today();
    [[nodiscard]] bool isFuture(int day) const;
    [[nodiscard]] std::optional<UsageStatisticsDisplay::Cell> hoveredCell(int hoveredDay) const;
    [[nodiscard]] double valueOf(int day) const;
    void update();

    UsageStatistics m_statistics;
    bool m_showsTokens = false;
    QString m_title;
    QColor m_accent;
    QDate m_visibleMonth;
    QMap<int, double> m_values;
    std::optional<UsageStatisticsDisplay::Peak> m_peak;
    HeatmapDaysModel m_days{this};
    std::optional<int> m_hoveredDay;
    QPointF m_popoverAnchor;
};

// Pointer state of one summary tile and the look it gives.
class UsageSummaryTileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered NOTIFY changed)
    Q_PROPERTY(bool pressed READ pressed NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor label READ label NOTIFY changed)
    Q_PROPERTY(double barWidth READ barWidth NOTIFY changed)
    Q_PROPERTY(double barOpacity READ barOpacity NOTIFY changed)
    Q_PROPERTY(int duration READ duration NOTIFY changed)
    Q_PROPERTY(int scaleCurve READ scaleCurve NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    [[nodiscard]] bool hovered() const { return m_hovered; }
    [[nodiscard]] bool pressed() const { return m_pressed; }
    [[nodiscard]] double scale() const { return look().scale; }
    [[nodiscard]] QColor background() const { return look().background; }
    [[nodiscard]] QColor border() const { return look().border; }
    [[nodiscard]] QColor shadow() const { return look().shadow; }
    [[nodiscard]] QColor label() const { return look().label; }
    [[nodiscard]] double barWidth() const { return look().barWidth; }
    [[nodiscard]] double barOpacity() const { return look().barOpacity; }
    [[nodiscard]] int duration() const { return look().durationMs; }
    [[nodiscard]] int scaleCurve() const { return look().scaleCurve; }

    Q_INVOKABLE void enter();
    // Leaving also ends a press, even with the button still down.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void press();
    Q_INVOKABLE void release();
    // A held pointer at position: moving off the tile counts as leaving it.
    Q_INVOKABLE void track(QPointF position, QSizeF size);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] UsageStatisticsDisplay::TileLook look() const;
    void set(bool hovered, bool pressed);

    QColor m_accent;
    bool m_reduceMotion = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

// Layout rules of the statistics section, for QML.
class StatisticsLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Cards side by side, else stacked.
    Q_INVOKABLE static bool cardsSideBySide(double width)
    {
        return width >= UsageStatisticsDisplay::sideBySideMinWidth;
    }
    // Summary grid beside the heat map, else above it.
    Q_INVOKABLE static bool bodySideBySide(double innerWidth)
    {
        return innerWidth >= UsageStatisticsDisplay::cardBodySideBySideMinWidth;
    }
    Q_INVOKABLE static double summaryGridWidth(double innerWidth)
    {
        return UsageStatisticsDisplay::summaryGridWidth(innerWidth);
    }
    // Heat-map geometry for the width available to the board.
    Q_INVOKABLE static double boardWidth(double availableWidth)
    {
        return UsageStatisticsDisplay::boardWidth(availableWidth);
    }
    Q_INVOKABLE static double cellSize(double boardWidth) { return UsageStatisticsDisplay::cellSize(boardWidth); }
    Q_INVOKABLE static double gridHeight(double boardWidth) { return UsageStatisticsDisplay::gridHeight(boardWidth); }
    Q_INVOKABLE static QPointF cellOrigin(int row, int column, double cellSize)
    {
        return UsageStatisticsDisplay::cellOrigin({row, column}, cellSize);
    }
    // left, top and width of the day popover.
    Q_INVOKABLE static QVariantMap popoverPlacement(QPointF anchor, double availableWidth);
};
