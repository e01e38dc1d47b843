#include "host_window.h"

#include "ui/window_placement.h"

#include <QImageReader>
#include <QPixmap>

void HostWindow::configure(QWindow &window)
{
    WindowPlacement::openAtCentre(window);
    window.setTitle(QString());
}

QIcon HostWindow::appIcon()
{
    // Read as the PNG it is: asking whether another format fits loads every image format plugin.
    QImageReader reader(QStringLiteral(":/host/AppIcon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
