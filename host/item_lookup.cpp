#include "item_lookup.h"

#include <QQuickItem>

QQuickItem *findVisibleItem(QQuickItem *root, const std::function<bool(const QQuickItem &)> &matches)
{
    if (!root->isVisible()) {
        return nullptr;
    }
    if (matches(*root)) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findVisibleItem(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem *findVisibleItem(QQuickItem *root, const QString &name)
{
    return findVisibleItem(root, [&name](const QQuickItem &item) { return item.objectName() == name; });
}
