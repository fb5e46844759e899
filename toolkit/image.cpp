#include "image.h"

#include "pictures.h"

#include <algorithm>

TImage::TImage(QWidget *parent) : TGraphicControl(parent) {}

void TImage::SetPicture(const QPixmap &p)
{
    pictureName_.clear();
    picture_ = p;
    stretched_ = QPixmap();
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
    const QPixmap &drawn = stretch_ ? Stretched(p.device()->devicePixelRatio()) : picture_;
    if (drawn.cacheKey() != opacityOf_)
        UpdateOpacity(drawn);
    p.drawPixmap(0, 0, drawn);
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

const QPixmap &TImage::Stretched(qreal ratio)
{
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (stretched_.size() != device || stretched_.devicePixelRatio() != ratio) {
        // Drawn as the painter would draw it stretched, so the look does not change.
        stretched_ = QPixmap(device);
        stretched_.setDevicePixelRatio(ratio);
        stretched_.fill(Qt::transparent);
        QPainter p(&stretched_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), picture_);
    }
    return stretched_;
}
