#include "ui/heatmap_days_model.h"

#include "ui/list_rows.h"
#include "ui/usage_statistics_display.h"

using namespace UsageStatisticsDisplay;

QVariant HeatmapDay::value(int role) const
{
    switch (role) {
    case DayRole:
        return day;
    case KeyRole:
        return key;
    case RowRole:
        return row;
    case ColumnRole:
        return column;
    case FutureRole:
        return future;
    case FillRole:
        return fill;
    case NumberColorRole:
        return numberColor;
    case NumberShadowedRole:
        return numberShadowed;
    case AccessibleNameRole:
        return accessibleName;
    default:
        return {};
    }
}

QByteArray HeatmapDay::roleName(int role)
{
    switch (role) {
    case DayRole:
        return "day";
    case KeyRole:
        return "key";
    case RowRole:
        return "row";
    case ColumnRole:
        return "column";
    case FutureRole:
        return "future";
    case FillRole:
        return "fill";
    case NumberColorRole:
        return "numberColor";
    case NumberShadowedRole:
        return "numberShadowed";
    case AccessibleNameRole:
        return "accessibleName";
    default:
        return {};
    }
}

QList<HeatmapDay> heatmapDays(QDate month, const QMap<int, double> &values, const QColor &accent, const QString &title,
                              bool showsTokens, QDate today)
{
    const double maximum = monthMaximum(values);
    QList<HeatmapDay> days;
    days.reserve(month.daysInMonth());
    for (int day = 1; day <= month.daysInMonth(); ++day) {
        const QDate date = month.addDays(day - 1);
        const double value = values.value(day, 0.0);
        const double weight = intensity(value, maximum);
        const Cell cell = cellOf(month, day);
        HeatmapDay shown;
        shown.day = day;
        shown.key = QStringLiteral("statistic-day-%1-%2").arg(title, isoDate(date));
        shown.row = cell.row;
        shown.column = cell.column;
        shown.future = date > today;
        shown.fill = cellFill(accent, value, weight, shown.future);
        shown.numberColor = dayNumberColor(weight, shown.future);
        shown.numberShadowed = dayNumberShadowed(weight, shown.future);
        shown.accessibleName = cellLabel(date, exactValue(value, showsTokens), title);
        days.append(std::move(shown));
    }
    return days;
}

int HeatmapDaysModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_days.size());
}

QVariant HeatmapDaysModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    return m_days.at(index.row()).value(role);
}

QHash<int, QByteArray> HeatmapDaysModel::roleNames() const
{
    return roleNamesOf<HeatmapDay>();
}

void HeatmapDaysModel::update(const QList<HeatmapDay> &days)
{
    const int kept = static_cast<int>(std::min(m_days.size(), days.size()));
    for (int row = 0; row < kept; ++row) {
        refreshRow(*this, m_days, row, days.at(row));
    }
    if (days.size() > m_days.size()) {
        beginInsertRows({}, static_cast<int>(m_days.size()), static_cast<int>(days.size()) - 1);
        m_days.append(days.mid(m_days.size()));
        endInsertRows();
    } else if (days.size() < m_days.size()) {
        beginRemoveRows({}, static_cast<int>(days.size()), static_cast<int>(m_days.size()) - 1);
        m_days.resize(days.size());
        endRemoveRows();
    }
}
