#pragma once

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

template <typename Row>
QHash<int, QByteArray> roleNamesOf()
{
    QHash<int, QByteArray> names;
    for (int role = Row::firstRole; role < Row::endRole; ++role) {
        names.insert(role, Row::roleName(role));
    }
    return names;
}
