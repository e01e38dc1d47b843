#pragma once

#include <QIcon>

// How the menu bar icon behaves on this platform (host/platform/<platform>/menu_bar.cpp).

// The icon's picture: a monochrome template on macOS, which follows the menu bar's
// appearance, and the app's icon elsewhere.
QIcon menuBarIconImage();
// The system opens the icon's menu on a click by itself.
bool menuBarClickOpensMenu();
// Tavrolin becoming the active app without a window means the user asked for it (the Dock
// icon on macOS); elsewhere the tray's own menu makes it active.
bool activationReopensWindow();
