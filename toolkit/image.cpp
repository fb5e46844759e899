#include "image.h"

#include "pictures.h"

#include <algorithm>
#include <cmath>

TImage::TImage(QWidget *parent) : TGraphicControl(parent) {}

void TImage::SetPicture(const QPixmap &p)
{
    pictureName_.clear();
    picture_ = p;
    scaled_ = QPixmap();
    update();
}

void TImage::SetBuiltInPicture(const QString &name)
{
    SetPicture(QPixmap());
    pictureName_ = name;
}

const QPixmap &TImage::Picture() const
{
    if (picture_.isNull() && !pictureName_.isEmpty())
        picture_ = BuiltInPicture(pictureName_);
    return picture_;
}

void TImage::SetStretch(bool s)
{
    if (stretch_ == s)
        return;
    stretch_ = s;
    update();
}

void TImage::Paint()
{
    if (Picture().isNull())
        return;
    QPainter &p = *Canvas.Painter();
    // The ratio of the device actually painted on (the backing store, or an image the control
    // is rendered into), which the painter's device, the widget, does not tell.
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio =
        toDevice.type() <= QTransform::TxScale ? toDevice.m11() : p.device()->devicePixelRatio();
    const QPixmap &drawn = AtRatio(ratio);
    if (drawn.cacheKey() != opacityOf_)
        UpdateOpacity(drawn);
    // Between device pixels (an odd place at 1.5) the paint engine rounds half away from
    // zero, so a picture painted while it sticks out past the window's top or left edge and
    // then scrolled would land a pixel off a fresh paint. Rounding half up here, the same way
    // at either side of the edge, puts it on the same device pixels however it was painted.
    QPointF at;
    if (toDevice.type() <= QTransform::TxScale) {
        const auto snap = [](qreal device, qreal scale) {
            return (std::floor(device + 0.5) - device) / scale;
        };
        at = QPointF(snap(toDevice.dx(), toDevice.m11()), snap(toDevice.dy(), toDevice.m22()));
    }
    p.drawPixmap(at, drawn);
}

void TImage::UpdateOpacity(const QPixmap &drawn)
{
    opacityOf_ = drawn.cacheKey();
    bool opaque = drawn.deviceIndependentSize().toSize().expandedTo(size())
                  == drawn.deviceIndependentSize().toSize();
    if (opaque && drawn.hasAlphaChannel()) {
        const QImage image = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; opaque && y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            opaque =
                std::all_of(line, line + image.width(), [](QRgb c) { return qAlpha(c) == 255; });
        }
    }
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

const QPixmap &TImage::AtRatio(qreal ratio)
{
    if (!stretch_ && qFuzzyCompare(picture_.devicePixelRatio(), ratio))
        return picture_;
    const QSize logical = stretch_ ? size() : picture_.deviceIndependentSize().toSize();
    const QSize device = (QSizeF(logical) * ratio).toSize();
    if (scaled_.size() != device || scaled_.devicePixelRatio() != ratio) {
        // Drawn as the painter would draw it scaled, smoothed, so the look does not change;
        // over the whole of the device pixels, which a fractional ratio rounds.
        QPixmap source = picture_;
        source.setDevicePixelRatio(1.0);
        scaled_ = QPixmap(device);
        scaled_.fill(Qt::transparent);
        QPainter p(&scaled_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(scaled_.rect(), source);
        p.end();
        scaled_.setDevicePixelRatio(ratio);
    }
    return scaled_;
}
