#pragma once

#include <QString>

class QQuickItem;

// The first visible item below root (root included) whose objectName is name, depth first.
QQuickItem *findVisibleItem(QQuickItem *root, const QString &name);
