#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWindow>

// Where the main window opens. Header-only: the host places the window before the
// library's QML module is loaded, and the library places it again when it shows it.
namespace WindowPlacement {

inline constexpr QSize minimumSize{880, 560};
inline constexpr QSize initialSize{980, 660};

// The initial size, centred on the screen under the pointer (else the primary screen).
inline void openAtCentre(QWindow &window)
{
    window.setMinimumSize(minimumSize);
    window.resize(initialSize);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.setScreen(screen);
        window.setPosition(frame.topLeft());
    }
}

} // namespace WindowPlacement
