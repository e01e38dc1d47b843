#include "platform/menu_bar_platform.h"

#include "menu_bar_icon.h"

QIcon menuBarIconImage()
{
    return menuBarTemplateIcon();
}

bool menuBarClickOpensMenu()
{
    return true;
}

bool activationReopensWindow()
{
    return true;
}
