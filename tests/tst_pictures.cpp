// Checks the built-in pictures as the program embeds them, and that the
// committed files are what tools/drawpictures produces: the same files in the same stored
// format with the same pixels, within the rounding that differs from one processor to another.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// PNG colour types.
constexpr int kRgb = 2;
constexpr int kRgba = 6;

// The stored format of each picture: 8 bits per channel, not interlaced, RGBA except the
// opaque minimap, which is RGB.
struct PictureInfo {
    const char *name;
    // Size in 1x pixels. The @2x file must measure exactly twice this in both directions, so {65,
    // 51} also demands 130 x 102.
    QSize size;
    int colourType;
};

// Drives the header and artwork rows as well as the list of files the drawing tool must produce.
// Each entry stands for two files, so these 13 entries mean 26 names; an entry added here fails
// the tests until both files are embedded, committed and drawn by the tool. The pixel rows in
// keyPixels_data are kept by hand and do not follow this table.
const PictureInfo kPictures[] = {
    {"class-plain", {65, 51}, kRgba},
    {"class-glow-yellow", {65, 51}, kRgba},
    {"class-glow-blue", {65, 51}, kRgba},
    {"class-glow-green", {65, 51}, kRgba},
    {"class-medium", {179, 186}, kRgba},
    {"class-large", {370, 422}, kRgba},
    {"os-mac", {27, 14}, kRgba},
    {"os-win32", {27, 14}, kRgba},
    {"container-empty", {213, 179}, kRgba},
    {"container-full", {211, 177}, kRgba},
    {"class-disconnected", {156, 110}, kRgba},
    {"minimap", {272, 161}, kRgb},
    {"viewport-marker", {32, 25}, kRgba},
};

// The format fields as the file stores them, which a decoded QImage no longer shows. The other
// fields mean something only when valid is true; until then they hold values that no real header
// can have.
struct PngHeader {
    bool valid = false;
    QSize size;
    int bitDepth = -1;
    int colourType = -1;
    int interlace = -1;
};

// The first chunk of a PNG file must be IHDR; its fields sit at fixed offsets.
PngHeader readPngHeader(const QByteArray &bytes)
{
    // The length is given so that exactly the eight signature bytes are compared. The hex escape
    // ends before the P, which is not a hex digit.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    PngHeader header;
    // 33 bytes are the signature (8), the chunk's length (4) and type (4), its data (13) and its
    // checksum (4). Demanding them all up front keeps the reads below, the furthest at offset 28,
    // inside the array. The type starts at 12, after the signature and the length.
    if (bytes.size() < 33 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR")
        return header;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // Width and height are four bytes each with the highest first, whatever the processor's own
    // order: 00 00 00 41 is a width of 65.
    header.size =
        QSize(int(qFromBigEndian<quint32>(data + 16)), int(qFromBigEndian<quint32>(data + 20)));
    // The single-byte fields follow the height, which ends at offset 23. Offsets 26 and 27, the
    // compression and filter methods, are not looked at.
    header.bitDepth = data[24];
    header.colourType = data[25];
    header.interlace = data[28];
    header.valid = true;
    return header;
}

QString resourcePath(const QString &name, bool hiDpi)
{
    return QStringLiteral(":/pictures/%1%2.png")
        .arg(name, hiDpi ? QStringLiteral("@2x") : QString());
}

// A file that cannot be opened and a file with nothing in it both come back empty, so callers need
// only test isEmpty() to report a missing picture.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage loadPicture(const QString &name, bool hiDpi)
{
    QImage image(resourcePath(name, hiDpi));
    // One format for every picture, since the opaque minimap would otherwise decode to another one
    // than the rest and image comparisons would depend on that. Alpha stays straight, as the
    // expected colours are written. A picture that failed to load stays null, which callers check.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QStringList expectedFileNames()
{
    QStringList names;
    for (const PictureInfo &picture : kPictures) {
        names << QStringLiteral("%1.png").arg(QLatin1String(picture.name))
              << QStringLiteral("%1@2x.png").arg(QLatin1String(picture.name));
    }
    // The table is not in alphabetical order, while the directory listing this is compared with is
    // sorted by name. The lists are compared place by place, so both must be in the same order.
    names.sort();
    return names;
}

// Mean difference per channel between the 1x picture and the 2x picture
// averaged back down to 1x, compared premultiplied so that the colour of
// nearly transparent pixels does not count.
double meanDifferenceFromHalved(const QImage &oneX, const QImage &twoX)
{
    // The caller must already have checked that the second picture is exactly twice the first in
    // size and that neither is null: the loop reads up to column 2 * x + 1 and row 2 * y + 1 of it
    // without a bounds check, and the final division needs at least one pixel.
    const QImage small = oneX.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage big = twoX.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 total = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            // In this format pixel() hands back the premultiplied values as stored, so a pixel
            // with alpha 0 is 0 in all channels and its leftover colour adds nothing.
            const QRgb p = small.pixel(x, y);
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The 2x2 block that covers 1x pixel (x, y): for (3, 5) these are columns 6
                    // and 7 of rows 10 and 11.
                    const QRgb q = big.pixel(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(q);
                    sum[1] += qGreen(q);
                    sum[2] += qBlue(q);
                    sum[3] += qAlpha(q);
                }
            }
            // The average is rounded down: a block of 255, 255, 0, 0 sums to 510 and gives 127.
            // That shifts a channel by less than one step, little beside the limit the caller
            // applies. Absolute values keep lighter and darker pixels from cancelling out.
            total += std::abs(qRed(p) - sum[0] / 4) + std::abs(qGreen(p) - sum[1] / 4)
                     + std::abs(qBlue(p) - sum[2] / 4) + std::abs(qAlpha(p) - sum[3] / 4);
        }
    }
    // Four channels per pixel, so the result is in steps of 255: a single pixel whose channels
    // differ by 4, 0, 0 and 0 gives 1.0.
    return double(total) / (4.0 * small.width() * small.height());
}

// How far a redrawn picture may stray from the committed one. Qt's raster engine and its
// image conversions take different code paths on different processors (AVX-512 and FMA among
// them), and those round the colour of half-transparent edge pixels differently: one or two
// steps of 255 were measured. Opaque and fully transparent pixels come out the same
// everywhere, so they must match exactly; anything larger is a real change to the artwork.
constexpr int kEdgeRounding = 2;

// True for alpha 1 to 254. Both ends are left out because PictureDifference demands an exact match
// for them.
bool IsEdge(QRgb p) { return qAlpha(p) > 0 && qAlpha(p) < 255; }

// Empty when the two PNG files hold the same picture within kEdgeRounding; otherwise the
// first place they part, with both values, for the failure message.
QString PictureDifference(const QByteArray &fresh, const QByteArray &stored)
{
    // Headers are compared before any pixel because the conversion to ARGB32 further down hides
    // the stored format: an RGB file and an RGBA file of the same opaque picture would look equal
    // from there on.
    const PngHeader a = readPngHeader(fresh);
    const PngHeader b = readPngHeader(stored);
    if (!a.valid || !b.valid)
        return QStringLiteral("not a PNG file starting with IHDR");
    if (a.size != b.size || a.bitDepth != b.bitDepth || a.colourType != b.colourType
        || a.interlace != b.interlace) {
        // Each arg() fills the lowest number still open, so the order of the calls matters: five
        // values of the fresh file, then five of the committed one.
        return QStringLiteral("stored format %1x%2, depth %3, colour type %4, interlace %5 "
                              "where the committed file has %6x%7, depth %8, colour type %9, "
                              "interlace %10")
            .arg(a.size.width())
            .arg(a.size.height())
            .arg(a.bitDepth)
            .arg(a.colourType)
            .arg(a.interlace)
            .arg(b.size.width())
            .arg(b.size.height())
            .arg(b.bitDepth)
            .arg(b.colourType)
            .arg(b.interlace);
    }
    // Straight (not premultiplied) ARGB: the values as the file stores them.
    const QImage x = QImage::fromData(fresh, "PNG").convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage::fromData(stored, "PNG").convertToFormat(QImage::Format_ARGB32);
    // A good header does not prove that the rest of the file decodes. The size test also guards
    // the loop below, which reads both images with the first one's coordinates.
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return QStringLiteral("does not decode to a picture of the stated size");
    const auto rgba = [](QRgb p) {
        return QStringLiteral("(%1,%2,%3,%4)")
            .arg(qRed(p))
            .arg(qGreen(p))
            .arg(qBlue(p))
            .arg(qAlpha(p));
    };
    // Goes row by row and returns at the first pixel beyond its allowance, so the message names
    // the topmost difference, and the leftmost one in that row.
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            // Both pixels must be partly transparent to earn the allowance. A pixel going from
            // alpha 254 to 255, or from 1 to 0, differs by one step only but has left the edge on
            // one side, so nothing is allowed and it counts as a change.
            const int allowed = IsEdge(p) && IsEdge(q) ? kEdgeRounding : 0;
            // The largest channel difference decides, not the sum: an edge pixel two steps off in
            // all four channels passes, one that is three steps off in a single channel does not.
            // The colour stored under a fully transparent pixel is compared too, and exactly.
            const int worst =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (worst > allowed) {
                return QStringLiteral("pixel (%1, %2) is %3 where the committed file has %4 "
                                      "(%5 of 255 allowed there)")
                    .arg(column)
                    .arg(row)
                    .arg(rgba(p), rgba(q))
                    .arg(allowed);
            }
        }
    }
    return {};
}

QByteArray EncodePng(const QImage &image)
{
    // Declared before the buffer that writes into it, so that it outlives the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The PNG writer picks the colour type from the image's format: with an alpha channel it
    // stores RGBA, without one RGB. The "alpha lost" row relies on this.
    return bytes;
}

} // namespace

// Qt Test runs the slots in the order declared, each one once per row of its _data slot if it has
// one. The first three tests read the pictures embedded in the program, the next two the committed
// files on disk, and the last only the drawing tool's handling of its arguments. There are no data
// members, so no test depends on another having run.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void pngHeader_data();
    void pngHeader();
    void hiDpiIsRedrawnArtwork_data();
    void hiDpiIsRedrawnArtwork();
    void keyPixels_data();
    void keyPixels();
    void regeneratesCommittedFiles();
    void comparisonCatchesRealChanges_data();
    void comparisonCatchesRealChanges();
    void rejectsBadUsage_data();
    void rejectsBadUsage();
};

void TestPictures::pngHeader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("colourType");
    for (const PictureInfo &picture : kPictures) {
        const QString name = QLatin1String(picture.name);
        QTest::addRow("%s", picture.name)
            << resourcePath(name, false) << picture.size << picture.colourType;
        // The expected size is derived, not listed: {27, 14} becomes 54 x 28. The colour type is
        // the same at both resolutions.
        QTest::addRow("%s@2x", picture.name)
            << resourcePath(name, true) << picture.size * 2 << picture.colourType;
    }
}

void TestPictures::pngHeader()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, colourType);

    // Read as raw bytes, since loading the picture as an image would convert away the very fields
    // under test. Emptiness is checked first, so that a picture left out of the resources gets its
    // own message and not one about a bad header.
    const QByteArray bytes = readAll(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path + QStringLiteral(" is not embedded")));
    const PngHeader header = readPngHeader(bytes);
    QVERIFY2(header.valid, "not a PNG file starting with IHDR");
    QCOMPARE(header.size, size);
    QCOMPARE(header.colourType, colourType);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.interlace, 0);
    // The decoder agrees: transparency exactly where the stored format has an alpha channel.
    QCOMPARE(QImage::fromData(bytes, "PNG").hasAlphaChannel(), colourType == kRgba);
}

void TestPictures::hiDpiIsRedrawnArtwork_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasCurves");
    for (const PictureInfo &picture : kPictures) {
        const QString name = QLatin1String(picture.name);
        // Only axis-aligned rectangles: a pixel-doubled copy is the right answer there.
        const bool rectanglesOnly =
            name == QLatin1String("minimap") || name == QLatin1String("viewport-marker");
        // The flag is inverted on the way in: the two pictures made of rectangles get false and
        // skip the pixel-doubling check, but still go through the averaging one.
        QTest::addRow("%s", picture.name) << name << !rectanglesOnly;
    }
}

void TestPictures::hiDpiIsRedrawnArtwork()
{
    QFETCH(QString, name);
    QFETCH(bool, hasCurves);

    const QImage oneX = loadPicture(name, false);
    const QImage twoX = loadPicture(name, true);
    QVERIFY(!oneX.isNull() && !twoX.isNull());
    // Has to hold before the averaging, which takes a full 2x2 block of the larger picture for
    // each pixel of the smaller.
    QCOMPARE(twoX.size(), oneX.size() * 2);

    // The same artwork in the same place, not something shifted or cropped:
    // averaged back down it must be close to the 1x picture.
    const double difference = meanDifferenceFromHalved(oneX, twoX);
    // The limit is a mean over the whole picture: for 65 x 51 pixels with 4 channels, 13260
    // values, the differences must add up to less than 39780. Finer curves change only some edge
    // pixels and stay below it, while a small local change can too, which is what keyPixels is
    // for.
    QVERIFY2(difference < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));

    // Curved edges must be drawn at the finer resolution, not pixel-doubled.
    if (hasCurves) {
        // The averaging above cannot catch this, as a pixel-doubled copy averages back to exactly
        // 0 difference. FastTransformation repeats the nearest pixel without blending; a smooth
        // scaling would differ from a doubled picture and let it through.
        const QImage doubled =
            oneX.scaled(twoX.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY2(doubled != twoX, "the @2x picture is the 1x picture pixel-doubled");
    }
}

void TestPictures::keyPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour"); // invalid: only the alpha range matters
    QTest::addColumn<int>("tolerance"); // per colour channel
    QTest::addColumn<int>("minAlpha");
    QTest::addColumn<int>("maxAlpha");

    // The rows name the place they check, e.g. "class-plain corner".
    const auto opaque = [](const char *tag, const char *name, int x, int y, QRgb rgb,
                           int tolerance = 3) {
        // The colours are written without alpha, as 0xRRGGBB; fromRgb() ignores the alpha bits and
        // yields an opaque colour. With 255 as both bounds, even alpha 254 fails.
        QTest::newRow(tag) << QString::fromLatin1(name) << QPoint(x, y) << QColor::fromRgb(rgb)
                           << tolerance << 255 << 255;
    };
    // The alpha bounds are inclusive: 186 with a tolerance of 6 accepts 180 to 192.
    const auto translucent = [](const char *tag, const char *name, int x, int y, QRgb rgb,
                                int alpha, int alphaTolerance) {
        // Low alpha leaves little colour precision in straight (non-premultiplied) RGBA.
        QTest::newRow(tag) << QString::fromLatin1(name) << QPoint(x, y) << QColor::fromRgb(rgb) << 6
                           << alpha - alphaTolerance << alpha + alphaTolerance;
    };
    const auto alphaOnly = [](const char *tag, const char *name, int x, int y, int minAlpha,
                              int maxAlpha) {
        // The default QColor is invalid, which tells keyPixels to skip the colour comparison; the
        // tolerance of 0 is then unused.
        QTest::newRow(tag) << QString::fromLatin1(name) << QPoint(x, y) << QColor() << 0 << minAlpha
                           << maxAlpha;
    };
    // Only alpha 0 passes. Whatever colour the pixel holds is ignored, since nobody can see it.
    const auto clear = [&](const char *tag, const char *name, int x, int y) {
        alphaOnly(tag, name, x, y, 0, 0);
    };

    // Coordinates in all rows are 1x pixels counted from 0, so (64, 50) is the last pixel of a 65
    // x 51 picture. keyPixels doubles them for the @2x picture and demands the colour over the
    // whole 2x2 block, so a new point should lie well inside the shape it names.
    clear("class-plain top-left corner", "class-plain", 0, 0);
    clear("class-plain bottom-right corner", "class-plain", 64, 50);
    opaque("class-plain outline", "class-plain", 1, 25, 0x000000);
    opaque("class-plain interior", "class-plain", 32, 25, 0xFFFFFF);

    // The glow reaches into the corner, so alpha must lie strictly between clear and opaque,
    // unlike the plain box whose corner is empty. The same holds for the blue and green variants.
    alphaOnly("class-glow-yellow corner", "class-glow-yellow", 0, 0, 16, 230);
    opaque("class-glow-yellow outline", "class-glow-yellow", 1, 25, 0x4E3E00, 2);
    opaque("class-glow-yellow glow", "class-glow-yellow", 2, 25, 0xFFEFAE, 10);
    opaque("class-glow-yellow interior", "class-glow-yellow", 32, 35, 0xFFFFFF);
    opaque("class-glow-yellow green circle", "class-glow-yellow", 27, 14, 0xBCEDCF);
    opaque("class-glow-yellow green circle outline", "class-glow-yellow", 27, 7, 0x000000, 12);
    opaque("class-glow-yellow lavender circle", "class-glow-yellow", 48, 14, 0xA8A8E7);

    alphaOnly("class-glow-blue corner", "class-glow-blue", 0, 0, 16, 230);
    opaque("class-glow-blue outline", "class-glow-blue", 1, 25, 0x11113E);
    opaque("class-glow-blue glow", "class-glow-blue", 2, 25, 0xD1D1F3, 10);
    opaque("class-glow-blue interior", "class-glow-blue", 32, 25, 0xFFFFFF);
    // The very point where the yellow variant has its green circle: white here shows that the two
    // pictures have not been mixed up.
    opaque("class-glow-blue has no circles", "class-glow-blue", 27, 14, 0xFFFFFF);

    alphaOnly("class-glow-green corner", "class-glow-green", 64, 50, 16, 230);
    opaque("class-glow-green outline", "class-glow-green", 63, 25, 0x256719);
    opaque("class-glow-green glow", "class-glow-green", 32, 2, 0xE0FFD8, 10);
    opaque("class-glow-green interior", "class-glow-green", 32, 25, 0xFFFFFF);

    clear("class-medium corner", "class-medium", 0, 0);
    opaque("class-medium outline", "class-medium", 1, 90, 0x000000);
    // The rows from here walk down column 100, apart from the two circles at column 17. Checking
    // the white gaps between the bands as well catches a band that is too tall or in the wrong
    // place.
    opaque("class-medium first panel", "class-medium", 100, 30, 0xFDDBD0);
    opaque("class-medium blue-violet circle", "class-medium", 17, 17, 0x3107DB);
    opaque("class-medium green circle", "class-medium", 17, 43, 0x1BDB07);
    opaque("class-medium gap below first panel", "class-medium", 100, 56, 0xFFFFFF);
    opaque("class-medium second panel", "class-medium", 100, 80, 0xFDDBD0);
    opaque("class-medium cream band", "class-medium", 100, 130, 0xFEF2DC);
    opaque("class-medium gap above lavender band", "class-medium", 100, 144, 0xFFFFFF);
    opaque("class-medium lavender band", "class-medium", 100, 160, 0xD0D2FD);
    opaque("class-medium below lavender band", "class-medium", 100, 183, 0xFFFFFF);

    clear("class-large above the tabs", "class-large", 300, 20);
    clear("class-large inside the panel", "class-large", 200, 150);
    clear("class-large below the bars", "class-large", 200, 405);
    translucent("class-large frame left", "class-large", 3, 250, 0x000000, 186, 6);
    translucent("class-large frame top", "class-large", 250, 79, 0x000000, 186, 6);
    translucent("class-large frame bottom", "class-large", 250, 418, 0x000000, 186, 6);
    opaque("class-large green tab", "class-large", 20, 70, 0xDAFFCE);
    opaque("class-large green tab outline", "class-large", 12, 65, 0x000000);
    opaque("class-large peach tab", "class-large", 94, 73, 0xFFDCB4);
    // Same column as the tab's fill, 17 pixels higher: coloured at row 73, empty at row 56. The
    // pair fails if the notch gets filled in, and likewise for the pink tab.
    clear("class-large peach tab notch", "class-large", 94, 56);
    opaque("class-large pink tab", "class-large", 147, 73, 0xFFBFBF);
    clear("class-large pink tab notch", "class-large", 147, 56);
    opaque("class-large lavender circle", "class-large", 40, 51, 0xCCC8FF);
    translucent("class-large dashed line top", "class-large", 40, 6, 0x000000, 61, 6);
    translucent("class-large panel outline", "class-large", 100, 99, 0x000000, 56, 6);
    opaque("class-large blue-violet circle", "class-large", 36, 122, 0x3107DB);
    opaque("class-large green circle", "class-large", 37, 155, 0x1BDB07);
    // The bars must stay see-through, so alpha is checked along with colour: 87 with a tolerance
    // of 5 accepts 82 to 92, and a red of 243 accepts 237 to 249.
    translucent("class-large orange-red bar", "class-large", 30, 200, 0xF34509, 87, 5);
    translucent("class-large third orange-red bar", "class-large", 340, 270, 0xF34509, 87, 5);
    translucent("class-large amber bar", "class-large", 30, 300, 0xF9BA49, 158, 5);
    translucent("class-large blue bar", "class-large", 340, 340, 0x0917F3, 46, 4);
    translucent("class-large last blue bar", "class-large", 30, 380, 0x0917F3, 46, 4);
    clear("class-large gap between bars", "class-large", 200, 217);
    // 235 to 255 is accepted, so the field may be fully opaque, but the bar's own alpha of 87
    // showing through in its place fails.
    translucent("class-large field in orange-red bar", "class-large", 160, 200, 0xFDFDFD, 245, 10);
    translucent("class-large field in blue bar", "class-large", 160, 380, 0xFDFDFD, 245, 10);

    alphaOnly("os-mac corner", "os-mac", 0, 0, 0, 128);
    opaque("os-mac badge", "os-mac", 3, 7, 0x00FF00);
    // The wide tolerance allows for smoothed pixels yet keeps the parts apart: the edge's green
    // may be 160 to 240, the lettering's 50 to 130, and the badge's must be at least 252.
    opaque("os-mac edge", "os-mac", 13, 0, 0x00C800, 40);
    opaque("os-mac lettering", "os-mac", 7, 4, 0x005A00, 40);

    alphaOnly("os-win32 corner", "os-win32", 26, 13, 0, 128);
    opaque("os-win32 badge", "os-win32", 2, 7, 0xFFFF00);
    opaque("os-win32 edge", "os-win32", 13, 13, 0xCDCD00, 40);
    opaque("os-win32 lettering", "os-win32", 4, 4, 0x5A5A00, 40);

    clear("container-empty corner", "container-empty", 0, 0);
    opaque("container-empty outline", "container-empty", 212, 90, 0x000000);
    opaque("container-empty interior", "container-empty", 100, 100, 0xFFFFFF);
    opaque("container-empty upper pin", "container-empty", 15, 57, 0xCCCCCC);
    opaque("container-empty upper pin outline", "container-empty", 15, 49, 0x000000);
    opaque("container-empty lower pin", "container-empty", 15, 103, 0xCCCCCC);
    opaque("container-empty lower pin end", "container-empty", 30, 103, 0x000000);

    clear("container-full corner", "container-full", 210, 176);
    opaque("container-full class box outline", "container-full", 39, 130, 0x000000);
    opaque("container-full class box interior", "container-full", 110, 85, 0xFFFFFF);
    // The container-empty picture has grey at this same point, so the row tells the two containers
    // apart by their pins.
    opaque("container-full upper pin", "container-full", 15, 57, 0x008000);
    opaque("container-full lower pin", "container-full", 15, 102, 0x008000);
    opaque("container-full lower pin outline", "container-full", 15, 110, 0x000000);
    opaque("container-full upper pin head", "container-full", 35, 56, 0x008000);
    opaque("container-full lower pin head", "container-full", 35, 101, 0x008000);

    clear("class-disconnected corner", "class-disconnected", 0, 0);
    clear("class-disconnected between ellipses", "class-disconnected", 5, 50);
    opaque("class-disconnected upper ellipse", "class-disconnected", 5, 26, 0xE6E6E6);
    opaque("class-disconnected lower ellipse", "class-disconnected", 5, 71, 0xCCCCCC);
    opaque("class-disconnected box outline", "class-disconnected", 9, 50, 0x000000);
    opaque("class-disconnected interior", "class-disconnected", 100, 50, 0xFFFFFF);

    opaque("minimap ground", "minimap", 0, 0, 0xD8D8D8, 0);
    // No tolerance in the minimap: its rectangles are axis-aligned and opaque, so no pixel is
    // blended. The corner rows pin the first rectangle to columns 10 to 62 and rows 14 to 52, and
    // the rows after them find the ground one pixel further right and one further down.
    opaque("minimap first rectangle", "minimap", 36, 33, 0x00FF00, 0);
    opaque("minimap first rectangle top-left", "minimap", 10, 14, 0x00FF00, 0);
    opaque("minimap first rectangle bottom-right", "minimap", 62, 52, 0x00FF00, 0);
    opaque("minimap right of first rectangle", "minimap", 63, 52, 0xD8D8D8, 0);
    opaque("minimap below first rectangle", "minimap", 62, 53, 0xD8D8D8, 0);
    opaque("minimap second rectangle", "minimap", 138, 35, 0x00FF00, 0);
    opaque("minimap small rectangle", "minimap", 232, 25, 0x00FF00, 0);
    opaque("minimap fourth rectangle", "minimap", 60, 111, 0x00FF00, 0);
    opaque("minimap last rectangle bottom-right", "minimap", 262, 151, 0x00FF00, 0);
    opaque("minimap beyond last rectangle", "minimap", 263, 152, 0xD8D8D8, 0);

    translucent("viewport-marker fill", "viewport-marker", 16, 12, 0xFFFD88, 50, 3);
    translucent("viewport-marker top edge", "viewport-marker", 16, 0, 0x212112, 147, 3);
    translucent("viewport-marker bottom edge", "viewport-marker", 16, 24, 0x212112, 147, 3);
    translucent("viewport-marker left edge", "viewport-marker", 0, 12, 0x212112, 147, 3);
    translucent("viewport-marker right edge", "viewport-marker", 31, 12, 0x212112, 147, 3);
    // The upper bound of 140 is below the 144 that the edges must reach, so the corner has to be
    // visible but fainter than the edges beside it.
    alphaOnly("viewport-marker corner", "viewport-marker", 31, 24, 1, 140);
}

void TestPictures::keyPixels()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);
    QFETCH(int, minAlpha);
    QFETCH(int, maxAlpha);

    // The @2x picture must show the same thing over the whole 2x2 block.
    for (const bool hiDpi : {false, true}) {
        const QImage image = loadPicture(name, hiDpi);
        QVERIFY(!image.isNull());
        const int scale = hiDpi ? 2 : 1;
        for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
                // At 1x this is the point itself. At 2x, (32, 25) covers columns 64 and 65 of rows
                // 50 and 51.
                const QPoint p(at.x() * scale + dx, at.y() * scale + dy);
                const QColor actual = image.pixelColor(p);
                // Built before the checks so that both can use it. The colour's name has the form
                // #rrggbb without alpha, so alpha is added separately.
                const QString where = QStringLiteral("%1 at (%2, %3): %4 alpha %5")
                                          .arg(hiDpi ? QStringLiteral("@2x") : QStringLiteral("1x"))
                                          .arg(p.x())
                                          .arg(p.y())
                                          .arg(actual.name())
                                          .arg(actual.alpha());
                QVERIFY2(actual.alpha() >= minAlpha && actual.alpha() <= maxAlpha,
                         qPrintable(where));
                if (colour.isValid()) {
                    const bool close = std::abs(actual.red() - colour.red()) <= tolerance
                                       && std::abs(actual.green() - colour.green()) <= tolerance
                                       && std::abs(actual.blue() - colour.blue()) <= tolerance;
                    QVERIFY2(close,
                             qPrintable(where + QStringLiteral(", expected ") + colour.name()));
                }
            }
        }
    }
}

void TestPictures::regeneratesCommittedFiles()
{
    // The tool draws into a directory that is removed when the test ends, so the committed files
    // are only ever read.
    QTemporaryDir outDir;
    QVERIFY(outDir.isValid());

    QProcess tool;
    tool.start(QStringLiteral(DRAWPICTURES_PATH), {outDir.path()});
    // Also false when the tool could not be started, and errorString() then says why. The limit is
    // two minutes.
    QVERIFY2(tool.waitForFinished(120000), qPrintable(tool.errorString()));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    const QStringList produced = QDir(outDir.path()).entryList(QDir::Files, QDir::Name);
    // Compares the complete listing, so a file too many fails just as a missing one does. It also
    // ensures that the loop below visits every expected picture.
    QCOMPARE(produced, expectedFileNames());

    const QDir committed(QStringLiteral(PICTURES_SOURCE_DIR));
    for (const QString &file : produced) {
        const QByteArray fresh = readAll(QDir(outDir.path()).filePath(file));
        const QByteArray stored = readAll(committed.filePath(file));
        QVERIFY2(!stored.isEmpty(), qPrintable(file + QStringLiteral(" is not committed")));
        // The order matters for the message, which describes the first file as the one that strays
        // from the committed one.
        const QString difference = PictureDifference(fresh, stored);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(file + QStringLiteral(": ") + difference
                            + QStringLiteral("; if the artwork changed on purpose, build the "
                                             "'pictures' target and commit the result")));
    }
}

// The regeneration check must forgive only rounding: each row alters a committed picture
// the way a real change or a processor's rounding would, and says whether it must pass.
using Alteration = std::function<void(QImage &)>;
// Lets a test row hold a function. It has to stand outside any function and ahead of the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Alteration)

void TestPictures::comparisonCatchesRealChanges_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Alteration>("alter");
    QTest::addColumn<bool>("passes");

    const auto everyEdgePixel = [](int dr, int dg, int db, int da) {
        // Captures by value because the alteration runs later, in the test itself, when this
        // function and its arguments are gone.
        return Alteration([=](QImage &image) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (IsEdge(p)) {
                        // Alpha is clamped to 1 to 254, not 0 to 255, so that a shifted edge pixel
                        // remains an edge pixel. Without this, alpha 1 shifted by -2 would become
                        // 0, lose its allowance and fail a row that is meant to pass.
                        image.setPixel(x, y,
                                       qRgba(std::clamp(qRed(p) + dr, 0, 255),
                                             std::clamp(qGreen(p) + dg, 0, 255),
                                             std::clamp(qBlue(p) + db, 0, 255),
                                             std::clamp(qAlpha(p) + da, 1, 254)));
                    }
                }
            }
        });
    };
    const QString glow = QStringLiteral("class-glow-blue.png");
    const QString large = QStringLiteral("class-large@2x.png");

    // Shows that decoding and encoding again changes nothing by itself, so the failures in the
    // other rows come from their alterations.
    QTest::newRow("unchanged") << glow << Alteration([](QImage &) {}) << true;
    // What a processor with other SIMD paths was measured to give, and the most allowed.
    QTest::newRow("edge colour one step off") << glow << everyEdgePixel(-1, -1, 0, 0) << true;
    QTest::newRow("edge colour and alpha two steps off")
        << large << everyEdgePixel(2, -2, 2, -2) << true;
    // One step beyond the allowance. Clamping can shorten the shift, as 254 + 3 gives 255, so the
    // row relies on some edge pixel with a blue of 252 or less.
    QTest::newRow("edge colour three steps off") << glow << everyEdgePixel(0, 0, 3, 0) << false;
    QTest::newRow("one opaque pixel one step off") << glow << Alteration([](QImage &image) {
        const QRgb p = image.pixel(32, 25); // the white interior
        image.setPixel(32, 25, qRgba(qRed(p) - 1, qGreen(p), qBlue(p), 255));
    }) << false;
    QTest::newRow("a transparent pixel shows") << large << Alteration([](QImage &image) {
        // In 1x pixels this is (300, 20), which keyPixels expects to be clear. Alpha goes from 0
        // to 1: the altered pixel now counts as an edge but the stored one does not, so one step
        // is already too much.
        image.setPixel(600, 40, qRgba(0, 0, 0, 1)); // above the tabs, clear
    }) << false;
    QTest::newRow("outline moved one pixel right") << glow << Alteration([](QImage &image) {
        // Reads come from an untouched copy. Shifting in place from left to right would read
        // pixels already overwritten and smear column 0 across the whole row.
        const QImage before = image.copy();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 1; x < image.width(); ++x)
                image.setPixel(x, y, before.pixel(x - 1, y));
    }) << false;
    QTest::newRow("wrong colour") << large << Alteration([](QImage &image) {
        // The green tab's fill as a grey of the same lightness.
        for (int y = 130; y < 150; ++y)
            for (int x = 30; x < 50; ++x)
                image.setPixel(x, y, qRgba(240, 240, 240, 255));
    }) << false;
    QTest::newRow("alpha lost") << glow << Alteration([](QImage &image) {
        // Caught by the header alone: the image is now stored as colour type 2 where the committed
        // file has 6.
        image = image.convertToFormat(QImage::Format_RGB32);
    }) << false;
    QTest::newRow("size changed") << glow << Alteration([](QImage &image) {
        image = image.copy(0, 0, image.width() - 1, image.height());
    }) << false;
}

void TestPictures::comparisonCatchesRealChanges()
{
    QFETCH(QString, file);
    QFETCH(Alteration, alter);
    QFETCH(bool, passes);

    // The committed file serves as both sides of the comparison, so this test never runs the
    // drawing tool and a failure here points at PictureDifference.
    const QByteArray stored = readAll(QDir(QStringLiteral(PICTURES_SOURCE_DIR)).filePath(file));
    QVERIFY(!stored.isEmpty());
    QImage image = QImage::fromData(stored, "PNG");
    QVERIFY(!image.isNull());
    alter(image);
    // The altered picture takes the place of the freshly drawn one. It is encoded first because
    // the comparison works on files and has to see a changed stored format too.
    const QString difference = PictureDifference(EncodePng(image), stored);
    // Fails both ways: when a harmless alteration is reported, with the difference as the message,
    // and when a real one goes unnoticed.
    QVERIFY2(difference.isEmpty() == passes,
             qPrintable(passes ? difference : QStringLiteral("an altered picture passed")));
}

void TestPictures::rejectsBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("contact sheet without a file") << QStringList{QStringLiteral("--contact-sheet")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
    QTest::newRow("too many arguments") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Stands for a path where a regular file is in the way of the output directory.
    QTest::newRow("output directory is a file") << QStringList{QStringLiteral("<file>")};
}

void TestPictures::rejectsBadUsage()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString blocker = scratch.filePath(QStringLiteral("blocker"));
    {
        // The inner block closes the file before the tool starts. Opening it for writing is enough
        // to create it; it stays empty.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Only the last row contains the placeholder, which becomes a full path; the other rows pass
    // through unchanged.
    arguments.replaceInStrings(QStringLiteral("<file>"), blocker);

    QProcess tool;
    // A relative name such as "a", or an option mistaken for a directory, would be created here,
    // where the listing at the end finds it.
    tool.setWorkingDirectory(scratch.path());
    tool.start(QStringLiteral(DRAWPICTURES_PATH), arguments);
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    // A crash is not a refusal: the tool has to end by itself, with a non-zero code and a message
    // on its error output.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY(tool.exitCode() != 0);
    QVERIFY(!tool.readAllStandardError().isEmpty());
    // Nothing may be left behind by a refused run.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});
}

// Supplies main(). The generated moc code is included after it because the Q_OBJECT class is
// defined in this source file, and that code needs the full class definition.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
