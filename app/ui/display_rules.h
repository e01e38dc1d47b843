#pragma once

#include "ui/account_display.h"

#include <QObject>
#include <QQmlEngine>

// The layout rules of the accounts screen, for QML.
class DisplayRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static int gridColumns(double availableWidth) { return AccountDisplay::gridColumns(availableWidth); }
    Q_INVOKABLE static double cardWidth(double availableWidth, int columns, double spacing)
    {
        return AccountDisplay::cardWidth(availableWidth, columns, spacing);
    }
    Q_INVOKABLE static double sidebarWidth(double windowWidth) { return AccountDisplay::sidebarWidth(windowWidth); }
};
