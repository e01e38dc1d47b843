#include "host_window.h"

#include "ui/window_placement.h"

void HostWindow::configure(QWindow &window)
{
    WindowPlacement::openAtCentre(window);
    window.setTitle(QString());
}
