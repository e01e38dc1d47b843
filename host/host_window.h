#pragma once

class QWindow;

namespace HostWindow {

// Minimum size, frame size, centred on the screen under the pointer, empty title.
void configure(QWindow &window);

} // namespace HostWindow
