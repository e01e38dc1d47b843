// tavrolin-icon-sizes <png> <dir> <size>...: writes <dir>/<size>.png, the picture scaled to
// size × size, for each size: the pieces of the macOS bundle's AppIcon.icns.
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavrolin-icon-sizes <png> <dir> <size>...\n");
        return 2;
    }
    const QImage source = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    if (source.isNull() || !dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tavrolin-icon-sizes: cannot read %s or make %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QByteArray(argv[i]).toInt(&ok);
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(size));
        if (!ok || size <= 0 ||
            !source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path)) {
            std::fprintf(stderr, "tavrolin-icon-sizes: cannot write size %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
