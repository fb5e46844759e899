#include "pictures.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>

QPixmap BuiltInPicture(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const bool hiDpi = screen && screen->devicePixelRatio() > 1.0;
    QPixmap pm;
    if (hiDpi && pm.load(QStringLiteral(":/pictures/%1@2x.png").arg(name)))
        pm.setDevicePixelRatio(2.0);
    else
        pm.load(QStringLiteral(":/pictures/%1.png").arg(name));
    cache.insert(name, pm);
    return pm;
}
