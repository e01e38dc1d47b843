#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QQmlEngine>
#include <QString>

// What one day cell of the month heat map shows; its place is a grid row and column, so
// that the cell's size stays with the view.
struct HeatmapDay {
    enum Role {
        DayRole = Qt::UserRole + 1,
        KeyRole,
        RowRole,
        ColumnRole,
        FutureRole,
        FillRole,
        NumberColorRole,
        NumberShadowedRole,
        AccessibleNameRole,
    };
    static constexpr int firstRole = DayRole;
    static constexpr int endRole = AccessibleNameRole + 1;

    int day = 0;
    // The cell's element key.
    QString key;
    int row = 0;
    int column = 0;
    bool future = false;
    QColor fill;
    QColor numberColor;
    bool numberShadowed = false;
    QString accessibleName;

    [[nodiscard]] QVariant value(int role) const;
    [[nodiscard]] static QByteArray roleName(int role);
};

// The cells of month (day 1 of it) for the per-day values of that month.
QList<HeatmapDay> heatmapDays(QDate month, const QMap<int, double> &values, const QColor &accent, const QString &title,
                              bool showsTokens, QDate today);

// The day cells of one card's visible month, updated in place: a new month or new data
// changes only the rows and roles that differ, and the month's length adds or drops rows.
class HeatmapDaysModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by UsageStatisticCardModel")

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void update(const QList<HeatmapDay> &days);

private:
    QList<HeatmapDay> m_days;
};
