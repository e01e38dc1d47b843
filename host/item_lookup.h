#pragma once

#include <QString>

#include <functional>

class QQuickItem;

// The first visible item below root (root included) that matches, depth first.
QQuickItem *findVisibleItem(QQuickItem *root, const std::function<bool(const QQuickItem &)> &matches);

// The first visible item below root (root included) whose objectName is name, depth first.
QQuickItem *findVisibleItem(QQuickItem *root, const QString &name);
