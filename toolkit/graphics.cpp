#include "graphics.h"

#include <QGuiApplication>
#include <QPalette>

QColor ColorToQColor(TColor c)
{
    if (c == clBtnFace)
        return QGuiApplication::palette().color(QPalette::Button);
    if (c == clWindow)
        return QGuiApplication::palette().color(QPalette::Base);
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

QFont CourierNewFont(TFontStyle style)
{
    // fontconfig maps "Courier New" to Liberation Mono, which has the same metrics.
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(style == TFontStyle::Bold);
    f.setUnderline(style == TFontStyle::Underline);
    return f;
}

void TCanvas::LineTo(int x, int y)
{
    if (painter_) {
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
