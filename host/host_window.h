#pragma once

#include <QIcon>

class QWindow;

namespace HostWindow {

// Minimum size, frame size, centred on the screen under the pointer, empty title.
void configure(QWindow &window);

// The app's icon, as the window and the tray show it.
QIcon appIcon();

} // namespace HostWindow
