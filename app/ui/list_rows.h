#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>

// Rows of a list model describe themselves role by role (Row::firstRole up to Row::endRole,
// Row::value(role)), so that an update can tell exactly which roles of a row changed.
template <typename Row>
QList<int> changedRoles(const Row &before, const Row &after)
{
    QList<int> roles;
    for (int role = Row::firstRole; role < Row::endRole; ++role) {
        if (before.value(role) != after.value(role)) {
            roles.append(role);
        }
    }
    return roles;
}

// Puts now in place of rows[row] and tells model's views which roles changed, if any did.
template <typename Row>
void refreshRow(QAbstractListModel &model, QList<Row> &rows, int row, const Row &now)
{
    const QList<int> roles = changedRoles(rows.at(row), now);
    if (!roles.isEmpty()) {
        rows[row] = now;
        const QModelIndex changed = model.index(row);
        Q_EMIT model.dataChanged(changed, changed, roles);
    }
}

template <typename Row>
QHash<int, QByteArray> roleNamesOf()
{
    QHash<int, QByteArray> names;
    for (int role = Row::firstRole; role < Row::endRole; ++role) {
        names.insert(role, Row::roleName(role));
    }
    return names;
}
