#include "platform/menu_bar_platform.h"

#include "host_window.h"

QIcon menuBarIconImage()
{
    return HostWindow::appIcon();
}

// A tray shows the menu on a right click; the left one shows it too, as in the macOS menu bar.
bool menuBarClickOpensMenu()
{
    return false;
}

bool activationReopensWindow()
{
    return false;
}
