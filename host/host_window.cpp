#include "host_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void HostWindow::configure(QWindow &window)
{
    window.setMinimumSize(QSize(minimumWidth, minimumHeight));
    window.resize(width, height);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.setPosition(frame.topLeft());
    }
    window.setTitle(QString());
}
