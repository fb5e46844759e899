#include "pictures.h"

#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QScreen>

namespace {

// The built-in pictures are all PNG. Naming the format keeps the reader from loading every
// image-format plugin to ask whether it knows the file, which cost more than the decoding.
QPixmap LoadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

int PictureCopyFor(qreal ratio) { return ratio >= 1.5 ? 2 : 1; }

QPixmap BuiltInPicture(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const bool hiDpi = screen && PictureCopyFor(screen->devicePixelRatio()) == 2;
    QPixmap pm;
    if (hiDpi)
        pm = LoadPng(QStringLiteral(":/pictures/%1@2x.png").arg(name));
    if (!pm.isNull())
        pm.setDevicePixelRatio(2.0);
    else
        pm = LoadPng(QStringLiteral(":/pictures/%1.png").arg(name));
    cache.insert(name, pm);
    return pm;
}
