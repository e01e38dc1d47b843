#pragma once

#include "data/models/account_profile.h"
#include "facade/account_texts.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Display rules of the accounts screen: names, chips, figures, card colours and grid layout.
namespace AccountDisplay {

inline constexpr int paletteCount = 50;

struct AccountPalette {
    // Background gradient stops at 0, 0.52 and 1, top left to bottom right.
    std::array<QColor, 3> colors;
    // Colour of the avatar letter.
    QColor ink;
};

// The account texts every view shares.
using AccountTexts::bannerErrorText;
using AccountTexts::capitalized;
using AccountTexts::creditsText;
using AccountTexts::displayName;
using AccountTexts::shortUid;

// The first code point of a display name.
QString avatarText(const QString &displayName);

// 32-bit FNV-1a over UTF-16 code units.
quint32 fnv1a32(const QString &text);
AccountPalette buildAccountPalette(int index);
// The 50 palettes, built once.
const QList<AccountPalette> &accountPalettes();
// Palette numbers for accounts in list order: each takes the first free number from its
// uid's home number on; when all 50 are taken it shares its home palette.
QList<int> assignPalettes(const QStringList &uids);

// Grid columns for the width available to the account grid.
int gridColumns(double availableWidth);
double cardWidth(double availableWidth, int columns, double spacing);
// Sidebar width for the window width.
double sidebarWidth(double windowWidth);

} // namespace AccountDisplay
