// Draws Quillmere's built-in pictures as PNG files, at 1x and @2x, so the
// committed artwork can be regenerated exactly from source.

#include "contactsheet.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

void printUsage()
{
    std::fputs("usage: drawpictures OUTDIR\n"
               "       drawpictures --contact-sheet FILE\n",
               stderr);
}

// Every picture is stored as RGBA, 8 bits per channel, not interlaced; an opaque one (the
// minimap) as RGB. Qt's PNG writer gives exactly that for these two image formats.
bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n",
                     qPrintable(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

int writePictures(const QString &outDir)
{
    QDir dir(outDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "drawpictures: cannot create directory %s\n",
                     qPrintable(QDir::toNativeSeparators(outDir)));
        return 1;
    }
    for (const Picture &picture : allPictures()) {
        const QString name = QLatin1String(picture.name);
        if (!save(renderPicture(picture, 1), dir.filePath(name + QStringLiteral(".png")))
            || !save(renderPicture(picture, 2), dir.filePath(name + QStringLiteral("@2x.png"))))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is shown on screen; offscreen lets this run on build machines
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-')))
        return writePictures(args[0]);
    if (args.size() == 2 && args[0] == QLatin1String("--contact-sheet"))
        return save(renderContactSheet(), args[1]) ? 0 : 1;
    printUsage();
    return 2;
}
