#pragma once

class QWindow;

namespace HostWindow {

inline constexpr int minimumWidth = 880;
inline constexpr int minimumHeight = 560;
inline constexpr int width = 980;
inline constexpr int height = 660;

// Minimum size, frame size, centred on the screen under the pointer, empty title.
void configure(QWindow &window);

} // namespace HostWindow
