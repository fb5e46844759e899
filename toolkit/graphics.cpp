#include "graphics.h"

#include "framepainting.h"

#include <QFontDatabase>
#include <QPalette>

const QPalette &DesignPalette()
{
    static const QPalette palette = [] {
        struct Role {
            QPalette::ColorRole role;
            QRgb normal;
            QRgb disabled;
        };
        // Qt's own light defaults, with the classic frame shades in Dark and Shadow.
        static constexpr Role kRoles[] = {
            {QPalette::WindowText, 0xFF000000, 0xFFBEBEBE},
            {QPalette::Button, 0xFFEFEFEF, 0xFFEFEFEF},
            {QPalette::Light, 0xFFFFFFFF, 0xFFFFFFFF},
            {QPalette::Midlight, 0xFFCACACA, 0xFFCACACA},
            {QPalette::Dark, 0xFFA0A0A0, 0xFFBEBEBE},
            {QPalette::Mid, 0xFFB8B8B8, 0xFFB8B8B8},
            {QPalette::Text, 0xFF000000, 0xFFBEBEBE},
            {QPalette::BrightText, 0xFFFFFFFF, 0xFFFFFFFF},
            {QPalette::ButtonText, 0xFF000000, 0xFFBEBEBE},
            {QPalette::Base, 0xFFFFFFFF, 0xFFEFEFEF},
            {QPalette::Window, 0xFFEFEFEF, 0xFFEFEFEF},
            {QPalette::Shadow, 0xFF696969, 0xFFB1B1B1},
            {QPalette::Highlight, 0xFF308CC6, 0xFF919191},
            {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFFFFFFF},
            {QPalette::Link, 0xFF0000FF, 0xFF0000FF},
            {QPalette::LinkVisited, 0xFFFF00FF, 0xFFFF00FF},
            {QPalette::AlternateBase, 0xFFF7F7F7, 0xFFF7F7F7},
            {QPalette::ToolTipBase, 0xFFFFFFDC, 0xFFFFFFDC},
            {QPalette::ToolTipText, 0xFF000000, 0xFF000000},
            {QPalette::PlaceholderText, 0x80000000, 0x80000000},
        };
        QPalette p;
        for (const Role &r : kRoles) {
            p.setColor(QPalette::Active, r.role, QColor::fromRgba(r.normal));
            p.setColor(QPalette::Inactive, r.role, QColor::fromRgba(r.normal));
            p.setColor(QPalette::Disabled, r.role, QColor::fromRgba(r.disabled));
        }
        return p;
    }();
    return palette;
}

QColor ColorToQColor(TColor c)
{
    if (c == clBtnFace)
        return DesignPalette().color(QPalette::Button);
    if (c == clWindow)
        return DesignPalette().color(QPalette::Base);
    if (c == clNone)
        return Qt::transparent;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont DefaultFont()
{
    // The layout was designed with an 11-pixel sans user-interface font; Liberation Sans has
    // Arial's metrics, which keeps the captions at their designed widths.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QString CourierNewFamily(const QStringList &installed)
{
    // Courier New where it is installed; otherwise its metric twin by name. Asking for a family
    // that is not installed sends Qt through fontconfig's substitution and fallback search for
    // every style: 3 M instructions of the 93 M the start-up took.
    for (const char *family : {"Courier New", "Liberation Mono"}) {
        for (const QString &name : installed) {
            // A family that several foundries make is listed as "Family [Foundry]".
            const QString bare = name.section(QStringLiteral(" ["), 0, 0);
            if (bare.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
                return QLatin1String(family);
        }
    }
    return QStringLiteral("Courier New");
}

QFont CourierNewFont(TFontStyle style)
{
    static const QString family = CourierNewFamily(QFontDatabase::families());
    QFont f(family);
    f.setPixelSize(13);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(style == TFontStyle::Bold);
    f.setUnderline(style == TFontStyle::Underline);
    return f;
}

void TCanvas::LineTo(int x, int y)
{
    if (!painter_) {
        penPos_ = QPoint(x, y);
        return;
    }
    const DevicePixels grid(*painter_);
    if (grid.Exact() && (penPos_.x() == x || penPos_.y() == y)) {
        // A straight line fills whole device pixels: the pen's width across, centred on the
        // pixel it runs along, and from the start to just before the end point.
        const bool horizontal = penPos_.y() == y;
        const int from = horizontal ? penPos_.x() : penPos_.y();
        const int to = horizontal ? x : y;
        const int low = std::min(from, to + 1), high = std::max(from, to - 1) + 1;
        const qreal side = (horizontal ? y : x) + 0.5 - Pen.Width() / 2.0;
        const QColor colour = ColorToQColor(Pen.Color());
        if (from != to && horizontal) {
            const int top = grid.Y(side);
            grid.Fill(*painter_,
                      QRect(QPoint(grid.X(low), top),
                            QPoint(grid.X(high) - 1, top + grid.Rows(Pen.Width()) - 1)),
                      colour);
        } else if (from != to) {
            const int left = grid.X(side);
            grid.Fill(*painter_,
                      QRect(QPoint(left, grid.Y(low)),
                            QPoint(left + grid.Columns(Pen.Width()) - 1, grid.Y(high) - 1)),
                      colour);
        }
    } else {
        QPen pen(ColorToQColor(Pen.Color()));
        pen.setWidth(Pen.Width());
        pen.setCapStyle(Qt::SquareCap);
        painter_->setPen(pen);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        // Canvas coordinates name pixels. A straight line runs through their centres, so on
        // a screen with two device pixels per pixel it covers both rather than straddling.
        const QPointF centre(penPos_.x() == x ? 0.5 : 0.0, penPos_.y() == y ? 0.5 : 0.0);
        painter_->drawLine(QPointF(penPos_) + centre, QPointF(x, y) + centre);
    }
    penPos_ = QPoint(x, y);
}
