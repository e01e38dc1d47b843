#include "ui/account_display.h"

#include "ui/app_theme.h"

#include <cmath>

namespace AccountDisplay {

namespace {

double wrapDegrees(double degrees)
{
    return std::fmod(degrees, 360.0);
}

QColor fromHsl(double hueDegrees, double saturation, double lightness)
{
    return QColor::fromHslF(static_cast<float>(hueDegrees / 360.0), static_cast<float>(saturation),
                            static_cast<float>(lightness));
}

} // namespace

QString avatarText(const QString &displayName)
{
    return displayName.left(AccountTexts::firstCodePointLength(displayName));
}

quint32 fnv1a32(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

AccountPalette buildAccountPalette(int index)
{
    const double h = wrapDegrees(index * 137.507764 + 12.0);
    const double v = ((7 * index) % 5) * 0.008;
    AccountPalette palette;
    palette.colors[0] = fromHsl(h, 0.68, 0.73 + v);
    palette.colors[1] = fromHsl(wrapDegrees(h + 42 + 5 * (index % 4)), 0.66, 0.78 - v / 2);
    palette.colors[2] = fromHsl(wrapDegrees(h + 88 + 4 * (index % 5)), 0.70, 0.74 + v / 2);
    palette.ink = fromHsl(h, 0.67, 0.31);
    return palette;
}

const QList<AccountPalette> &accountPalettes()
{
    static const QList<AccountPalette> palettes = [] {
        QList<AccountPalette> result;
        result.reserve(paletteCount);
        for (int i = 0; i < paletteCount; ++i) {
            result.append(buildAccountPalette(i));
        }
        return result;
    }();
    return palettes;
}

QList<int> assignPalettes(const QStringList &uids)
{
    std::array<bool, paletteCount> used{};
    int usedCount = 0;
    QList<int> result;
    result.reserve(uids.size());
    for (const QString &uid : uids) {
        const int home = static_cast<int>(fnv1a32(uid) % paletteCount);
        int number = home;
        if (usedCount < paletteCount) {
            while (used[number]) {
                number = (number + 1) % paletteCount;
            }
            used[number] = true;
            ++usedCount;
        }
        result.append(number);
    }
    return result;
}

int gridColumns(double availableWidth)
{
    const double width = availableWidth - 2 * ThemeController::contentInset();
    return width >= 960 ? 3 : width >= 600 ? 2 : 1;
}

double cardWidth(double availableWidth, int columns, double spacing)
{
    return (availableWidth - 2 * ThemeController::contentInset() - (columns - 1) * spacing) / columns;
}

double sidebarWidth(double windowWidth)
{
    return windowWidth < 960 ? 208 : windowWidth < 1280 ? 224 : 240;
}

} // namespace AccountDisplay
