#include "pictures.h"

#include "pixelfont.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <initializer_list>

namespace {

// Outer corner radius of the class boxes. A little over 4 so that the three
// pixels right in each corner come out fully transparent.
constexpr qreal kBoxRadius = 4.5;
constexpr qreal kBoxOutline = 2;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

QColor rgba(QRgb rgb, int alpha = 255)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlpha(alpha);
    return colour;
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    auto lerp = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()),
                  lerp(from.blue(), to.blue()), lerp(from.alpha(), to.alpha()));
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

// Rounded at the top only; the bottom edge is hidden under whatever it stands on.
QPainterPath topRoundedRect(const QRectF &rect, qreal radius)
{
    const qreal d = 2 * radius;
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    path.lineTo(rect.right() - radius, rect.top());
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

// Outlines are made by filling the outer shape and then the inset one rather
// than stroking: the outline is then exactly `width` pixels at any scale, with
// no half-pixel pen placement to get wrong.
void fillOutlinedRect(QPainter &p, const QRectF &rect, qreal radius, qreal width,
                      const QColor &outline, const QColor &fill)
{
    p.fillPath(roundedRect(rect, radius), outline);
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    p.fillPath(roundedRect(inner, std::max<qreal>(radius - width, 0)), fill);
}

void fillOutlinedEllipse(QPainter &p, const QRectF &rect, qreal width, const QColor &outline,
                         const QColor &fill)
{
    QPainterPath outer;
    outer.addEllipse(rect);
    p.fillPath(outer, outline);
    QPainterPath inner;
    inner.addEllipse(rect.adjusted(width, width, -width, -width));
    p.fillPath(inner, fill);
}

// A filled circle with a 2-pixel black outline, centred on pixel (x, y).
void drawDot(QPainter &p, int x, int y, qreal diameter, QRgb fill)
{
    const qreal r = diameter / 2;
    fillOutlinedEllipse(p, QRectF(x + 0.5 - r, y + 0.5 - r, diameter, diameter), 2, kBlack,
                        QColor::fromRgb(fill));
}

// Pixel spans below are inclusive, as in "x 10 to 62", which is 53 pixels wide.
QRectF span(int x0, int y0, int x1, int y1) { return QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

// A one-pixel outline drawn along pixel centres, so it covers exactly the
// border pixels of span(x0, y0, x1, y1).
void drawStrokedEllipse(QPainter &p, const QRectF &spanRect, const QColor &fill)
{
    p.save();
    p.setPen(QPen(kBlack, 1));
    p.setBrush(fill);
    p.drawEllipse(spanRect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void drawStrokedRect(QPainter &p, const QRectF &spanRect, const QColor &fill)
{
    p.save();
    p.setPen(QPen(kBlack, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill);
    p.drawRect(spanRect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void drawClassBox(QPainter &p, const QRectF &rect)
{
    fillOutlinedRect(p, rect, kBoxRadius, kBoxOutline, kBlack, kWhite);
}

// --- class boxes ---------------------------------------------------------

void drawClassPlain(QPainter &p) { drawClassBox(p, QRectF(0, 0, 65, 51)); }

struct Glow {
    QRgb outline;
    QRgb nearOutline; // glow colour right inside the outline
    QRgb halo;        // what shows outside the curved corners
    int haloAlpha;
};

void drawGlowBox(QPainter &p, const QRectF &rect, const Glow &glow)
{
    // The light spills a little past the outline; the box covers all of it but
    // the curved corners, which is where the halo is seen.
    p.fillRect(rect, rgba(glow.halo, glow.haloAlpha));
    p.fillPath(roundedRect(rect, kBoxRadius), QColor::fromRgb(glow.outline));

    // Half-pixel rings fading to white; the smoothing between neighbouring
    // rings gives a continuous gradient at 1x and 2x alike.
    constexpr qreal kFadeWidth = 7;
    constexpr int kRings = 14;
    const QColor nearOutline = QColor::fromRgb(glow.nearOutline);
    for (int i = 0; i <= kRings; ++i) {
        const qreal inset = kBoxOutline + kFadeWidth * i / kRings;
        const QRectF ring = rect.adjusted(inset, inset, -inset, -inset);
        const QColor colour = mix(nearOutline, kWhite, qreal(i) / kRings);
        p.fillPath(roundedRect(ring, std::max<qreal>(kBoxRadius - inset, 0)), colour);
    }
}

void drawClassGlowYellow(QPainter &p)
{
    drawGlowBox(p, QRectF(0, 0, 65, 51), {0x4E3E00, 0xFFEFAE, 0xF2CF3A, 96});
    drawDot(p, 27, 14, 17, 0xBCEDCF);
    drawDot(p, 48, 14, 17, 0xA8A8E7);
}

void drawClassGlowBlue(QPainter &p)
{
    drawGlowBox(p, QRectF(0, 0, 65, 51), {0x11113E, 0xCDCDF2, 0x7C7CD6, 96});
}

void drawClassGlowGreen(QPainter &p)
{
    drawGlowBox(p, QRectF(0, 0, 65, 51), {0x256719, 0xDCFFD2, 0x72CC5C, 96});
}

// A rounded panel with a hairline a shade darker than its fill.
void drawPanel(QPainter &p, const QRectF &rect, QRgb fill, QRgb outline)
{
    fillOutlinedRect(p, rect, 4, 1, QColor::fromRgb(outline), QColor::fromRgb(fill));
}

void drawClassMedium(QPainter &p)
{
    drawClassBox(p, QRectF(0, 0, 179, 186));
    drawPanel(p, span(3, 5, 175, 55), 0xFDDBD0, 0xEDBCAC);
    drawDot(p, 17, 17, 21, 0x3107DB);
    drawDot(p, 17, 43, 21, 0x1BDB07);
    drawPanel(p, span(3, 57, 175, 112), 0xFDDBD0, 0xEDBCAC);
    p.fillRect(span(3, 116, 175, 142), QColor::fromRgb(0xFEF2DC));
    p.fillRect(span(3, 145, 175, 181), QColor::fromRgb(0xD0D2FD));
}

// --- the large class picture --------------------------------------------

void drawLargeTab(QPainter &p, int x0, int x1, QRgb fill, bool notched)
{
    constexpr qreal kTop = 54;
    constexpr qreal kBottom = 80; // runs under the frame, which is drawn later
    constexpr qreal kOutline = 4;
    const QRectF outer(x0, kTop, x1 - x0 + 1, kBottom - kTop);
    QPainterPath outline = topRoundedRect(outer, 6);
    QPainterPath inside = topRoundedRect(outer.adjusted(kOutline, kOutline, -kOutline, 0), 2);
    if (notched) {
        // The hole's rim is thinner than the outline so the narrow tab keeps
        // some of its colour either side of the notch.
        const QPointF centre(outer.center().x(), kTop);
        QPainterPath hole;
        hole.addEllipse(centre, 18, 14);
        QPainterPath rim;
        rim.addEllipse(centre, 20, 16);
        outline = outline.subtracted(hole);
        inside = inside.subtracted(rim);
    }
    p.fillPath(outline, kBlack);
    p.fillPath(inside, QColor::fromRgb(fill));
}

void drawLargeBar(QPainter &p, int y0, int y1, QRgb colour, int alpha)
{
    const QRectF bar = span(16, y0, 352, y1);
    p.fillRect(bar, rgba(colour, alpha));

    // The field behind the bar's label: opaque enough for text to read well,
    // tinted at its ends so it still belongs to its bar.
    const QRectF field(49, bar.top() + 3, 237, bar.height() - 6);
    const QColor white = rgba(0xFDFDFD, 242);
    const QColor tint = mix(white, rgba(colour, 242), 0.3);
    QLinearGradient gradient(field.topLeft(), field.topRight());
    gradient.setColorAt(0, tint);
    gradient.setColorAt(0.1, white);
    gradient.setColorAt(0.9, white);
    gradient.setColorAt(1, tint);
    p.fillPath(roundedRect(field, 6), gradient);
}

void drawClassLarge(QPainter &p)
{
    drawLargeTab(p, 11, 68, 0xDAFFCE, false);
    drawLargeTab(p, 65, 122, 0xFFDCB4, true);
    drawLargeTab(p, 118, 175, 0xFFBFBF, true);

    QPainterPath frame; // odd-even fill leaves the inside empty
    frame.addRoundedRect(QRectF(0, 76, 370, 346), 20, 20);
    frame.addRoundedRect(QRectF(7.5, 83.5, 355, 331), 12.5, 12.5);
    p.fillPath(frame, rgba(0x000000, 186));

    {
        p.save();
        QPen dashes(rgba(0x000000, 61), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashes.setDashPattern({3, 2});
        p.setPen(dashes);
        p.drawLine(QPointF(40.5, 6), QPointF(40.5, 31));
        p.restore();
    }
    drawDot(p, 40, 51, 42, 0xCCC8FF);

    {
        p.save();
        p.setPen(QPen(rgba(0x000000, 56), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(span(16, 99, 347, 179).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.restore();
    }
    drawDot(p, 36, 122, 20, 0x3107DB);
    drawDot(p, 37, 155, 20, 0x1BDB07);

    drawLargeBar(p, 182, 216, 0xF34509, 87);
    drawLargeBar(p, 218, 252, 0xF34509, 87);
    drawLargeBar(p, 254, 288, 0xF34509, 87);
    drawLargeBar(p, 291, 324, 0xF9BA49, 158);
    drawLargeBar(p, 326, 359, 0x0917F3, 46);
    drawLargeBar(p, 362, 395, 0x0917F3, 46);
}

// --- OS badges -------------------------------------------------------------

void drawBadge(QPainter &p, QRgb fill, QRgb edge, QRgb ink, const char *text)
{
    const QRectF rect(0, 0, 27, 14);
    fillOutlinedRect(p, rect, 3, 1, QColor::fromRgb(edge), QColor::fromRgb(fill));
    // Round the odd pixel of slack to the right: the last letters are the lighter ones.
    const int x = (int(rect.width()) - pixelfont::textWidth(text) + 1) / 2;
    const int y = (int(rect.height()) - pixelfont::kHeight) / 2;
    pixelfont::drawText(p, x, y, text, QColor::fromRgb(ink));
}

void drawOsMac(QPainter &p) { drawBadge(p, 0x00FF00, 0x00C800, 0x005A00, "Mac"); }

void drawOsWin32(QPainter &p) { drawBadge(p, 0xFFFF00, 0xCDCD00, 0x5A5A00, "Win32"); }

// --- containers --------------------------------------------------------------

void drawContainerEmpty(QPainter &p)
{
    drawClassBox(p, QRectF(0, 0, 213, 179));

    p.save();
    QPen dots(QColor::fromRgb(0x8C8C8C), 1, Qt::CustomDashLine, Qt::FlatCap);
    dots.setDashPattern({2, 2});
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(span(40, 32, 185, 142).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    for (int top : {43, 89}) {
        // Left half of an ellipse centred on the slot's edge: where a pin plugs in.
        const QRectF bulge = span(31, top, 49, top + 29).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath arc;
        arc.arcMoveTo(bulge, 90);
        arc.arcTo(bulge, 90, 180);
        p.drawPath(arc);
    }
    p.restore();

    drawStrokedRect(p, span(0, 49, 30, 65), QColor::fromRgb(0xCCCCCC));
    drawStrokedRect(p, span(0, 95, 30, 111), QColor::fromRgb(0xCCCCCC));
}

void drawContainerFull(QPainter &p)
{
    drawClassBox(p, QRectF(0, 0, 211, 177));
    drawClassBox(p, span(38, 30, 183, 140));
    const QColor green = QColor::fromRgb(0x008000);
    drawStrokedRect(p, span(0, 49, 30, 65), green);
    drawStrokedRect(p, span(0, 94, 30, 110), green);
    drawStrokedEllipse(p, span(30, 42, 40, 70), green);
    drawStrokedEllipse(p, span(30, 87, 40, 116), green);
}

void drawClassDisconnected(QPainter &p)
{
    drawClassBox(p, span(9, 0, 155, 109));
    drawStrokedEllipse(p, span(0, 12, 10, 41), QColor::fromRgb(0xE6E6E6));
    drawStrokedEllipse(p, span(0, 57, 10, 85), QColor::fromRgb(0xCCCCCC));
}

// --- overview ----------------------------------------------------------------

void drawMinimap(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 0, 272, 161), QColor::fromRgb(0xD8D8D8));
    const QColor green = QColor::fromRgb(0x00FF00);
    p.fillRect(span(10, 14, 62, 52), green);
    p.fillRect(span(126, 27, 150, 44), green);
    p.fillRect(span(228, 20, 237, 30), green);
    p.fillRect(span(25, 86, 95, 136), green);
    p.fillRect(span(172, 72, 262, 151), green);
}

void drawViewportMarker(QPainter &p)
{
    // Every pixel is set outright, not blended: the translucent outline must
    // not darken where it would otherwise overlap the fill.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    constexpr int w = 32, h = 25;
    p.fillRect(QRectF(0, 0, w, h), rgba(0xFFFD88, 50));
    const QColor edge = rgba(0x212112, 147);
    p.fillRect(QRectF(1, 0, w - 2, 1), edge);
    p.fillRect(QRectF(1, h - 1, w - 2, 1), edge);
    p.fillRect(QRectF(0, 1, 1, h - 2), edge);
    p.fillRect(QRectF(w - 1, 1, 1, h - 2), edge);
    // Fainter corners read as a slightly rounded outline once stretched.
    const QColor corner = rgba(0x212112, 72);
    for (const QPointF &at :
         {QPointF(0, 0), QPointF(w - 1, 0), QPointF(0, h - 1), QPointF(w - 1, h - 1)})
        p.fillRect(QRectF(at, QSizeF(1, 1)), corner);
}

} // namespace

const std::vector<Picture> &allPictures()
{
    static const std::vector<Picture> pictures = {
        {"class-plain", {65, 51}, false, drawClassPlain},
        {"class-glow-yellow", {65, 51}, false, drawClassGlowYellow},
        {"class-glow-blue", {65, 51}, false, drawClassGlowBlue},
        {"class-glow-green", {65, 51}, false, drawClassGlowGreen},
        {"class-medium", {179, 186}, false, drawClassMedium},
        {"class-large", {370, 422}, false, drawClassLarge},
        {"os-mac", {27, 14}, false, drawOsMac},
        {"os-win32", {27, 14}, false, drawOsWin32},
        {"container-empty", {213, 179}, false, drawContainerEmpty},
        {"container-full", {211, 177}, false, drawContainerFull},
        {"class-disconnected", {156, 110}, false, drawClassDisconnected},
        {"minimap", {272, 161}, true, drawMinimap},
        {"viewport-marker", {32, 25}, false, drawViewportMarker},
    };
    return pictures;
}

QImage renderPicture(const Picture &picture, int scale)
{
    // Painting happens premultiplied, the raster engine's native format; the
    // result is converted for saving as straight RGBA.
    QImage image(picture.size * scale,
                 picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(picture.opaque ? Qt::white : Qt::transparent);
    // Fixed resolution rather than the screen's, so the files never depend on
    // where they were made.
    const int dotsPerMeter = 3780 * scale; // 96 dpi at 1x
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.scale(scale, scale);
        picture.draw(painter);
    }
    return picture.opaque ? image : image.convertToFormat(QImage::Format_ARGB32);
}
