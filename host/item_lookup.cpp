#include "item_lookup.h"

#include <QQuickItem>

QQuickItem *findVisibleItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name && root->isVisible()) {
        return root;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findVisibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}
