#include "controls.h"

#include "accessibility.h"
#include "pictures.h"
#include "pointertracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(QWidget *self) : self_(self) {}

TControl *TControl::FromWidget(QWidget *w) { return dynamic_cast<TControl *>(w); }

TControl *TControl::ControlOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *c = FromWidget(w))
            return c;
    }
    return nullptr;
}

QMargins TControl::ParentInset() const
{
    auto *parent = self_->parentWidget();
    auto *pc = parent ? FromWidget(parent) : nullptr;
    return pc ? pc->ClientInset() : QMargins();
}

int TControl::Left() const { return self_->x() - ParentInset().left(); }
int TControl::Top() const { return self_->y() - ParentInset().top(); }

void TControl::SetBounds(int left, int top, int width, int height)
{
    sizeDeferred_ = false;
    const QMargins inset = ParentInset();
    const QRect r(left + inset.left(), top + inset.top(), width, height);
    if (self_->geometry() == r)
        return;
    if (!MoveByScrolling(r))
        self_->setGeometry(r);
    ClipToParent();
    if (auto *tracker = TPointerTracker::Of(self_))
        tracker->ControlsMoved();
}

// A surface larger than the borderless panel it is seen through (the workspace in its
// viewport) moves by scrolling the panel: Qt then copies the pixels that stay in view and paints
// only the strip that comes into view. A plain move repaints all of it as soon as another child
// (the minimap) lies above it. The panel's other children are put back where they were.
bool TControl::MoveByScrolling(const QRect &r)
{
    QWidget *parent = self_->parentWidget();
    auto *panel = qobject_cast<TPanel *>(parent);
    if (!panel || panel->BorderStyle() != bsNone || !panel->isVisible() || !self_->isVisible()
        || r.size() != self_->size() || self_->width() < panel->width()
        || self_->height() < panel->height())
        return false;
    const QPoint delta = r.topLeft() - self_->pos();
    std::vector<std::pair<QWidget *, QPoint>> others;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w != self_ && !w->isWindow())
            others.emplace_back(w, w->pos());
    }
    parent->scroll(delta.x(), delta.y());
    for (const auto &[w, pos] : others)
        w->move(pos);
    return true;
}

// What a control shows is clipped to its parent's client area, and what is not shown must not
// take the pointer either: the part over the parent's frame is masked off.
void TControl::ClipToParent()
{
    QWidget *parent = self_->parentWidget();
    auto *pc = parent ? FromWidget(parent) : nullptr;
    const QRect own = self_->geometry();
    // Qt already keeps a child to its parent's rectangle: only a frame needs a mask.
    const QRect client = pc && !pc->ClientInset().isNull()
                             ? parent->rect().marginsRemoved(pc->ClientInset())
                             : QRect();
    if (client.isNull() || client.contains(own)) {
        if (!self_->mask().isEmpty())
            self_->clearMask();
        return;
    }
    const QRect shown = (client & own).translated(-own.topLeft());
    // An empty mask means "no mask" to Qt; a control wholly over the frame keeps a region
    // that lies outside itself, so none of it shows or takes the pointer.
    self_->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shown));
}

int TControl::ClientWidth() const
{
    const QMargins m = ClientInset();
    return std::max(0, Width() - m.left() - m.right());
}

int TControl::ClientHeight() const
{
    const QMargins m = ClientInset();
    return std::max(0, Height() - m.top() - m.bottom());
}

QPoint TControl::ClientOrigin() const
{
    const QMargins m = ClientInset();
    return self_->mapToGlobal(QPoint(m.left(), m.top()));
}

void TControl::SetVisible(bool v)
{
    if (Visible() == v)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = !v && focus && (focus == self_ || self_->isAncestorOf(focus));
    self_->setVisible(v);
    // A hidden control must not keep the keyboard: the keys would go on into it unseen, Esc
    // included. The form takes the focus, so its key handler hears them again.
    if (hadFocus) {
        QWidget *form = self_->window();
        form->setFocus(Qt::OtherFocusReason);
    }
}

void TControl::SetAlign(TAlign a)
{
    align_ = a;
    if (auto *parent = self_->parentWidget()) {
        if (auto *pc = FromWidget(parent))
            pc->RealignChildren();
    }
}

void TControl::SetAnchors(TAnchors a)
{
    anchors_ = a;
    if (auto *parent = self_->parentWidget()) {
        if (auto *pc = FromWidget(parent)) {
            anchorRight_ = pc->ClientWidth() - (Left() + Width());
            anchorBottom_ = pc->ClientHeight() - (Top() + Height());
        }
    }
}

void TControl::SetColor(TColor c) { color_ = c; }

void TControl::RealignChildren()
{
    int top = 0;
    int bottom = ClientHeight();
    const int width = ClientWidth();
    const int inner = AlignedChildInset();
    const auto children = self_->children();
    // Bottom-aligned controls take their rows first; the client-aligned one fills the rest.
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        auto *c = w ? FromWidget(w) : nullptr;
        if (!c || c->Align() != alBottom)
            continue;
        bottom -= c->Height();
        c->SetBounds(0, bottom, width, c->Height());
    }
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        auto *c = w ? FromWidget(w) : nullptr;
        if (!c)
            continue;
        if (c->Align() == alClient) {
            c->SetBounds(inner, top + inner, width - 2 * inner, bottom - top - 2 * inner);
        } else if (c->Align() == alNone && (c->Anchors() & (akRight | akBottom))) {
            // Only right and bottom anchors follow the client area; a control held by its
            // top-left corner keeps its bounds, and its size is not asked for.
            int l = c->Left(), t = c->Top(), cw = c->Width(), ch = c->Height();
            if (c->Anchors() & akRight) {
                if (c->Anchors() & akLeft)
                    cw = width - c->anchorRight_ - l;
                else
                    l = width - c->anchorRight_ - cw;
            }
            if (c->Anchors() & akBottom) {
                if (c->Anchors() & akTop)
                    ch = ClientHeight() - c->anchorBottom_ - t;
                else
                    t = ClientHeight() - c->anchorBottom_ - ch;
            }
            c->SetBounds(l, t, cw, ch);
        }
        // The client area may have changed under a control that stayed where it was.
        c->ClipToParent();
    }
}

void TControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(self_);
}

void TControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(self_);
}

static TMouseButton ToButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    case Qt::BackButton: return mbExtra1;
    case Qt::ForwardButton: return mbExtra2;
    default: return mbLeft;
    }
}

void TControl::DispatchMousePress(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        clickArmed_ = true;
    if (OnMouseDown) {
        const QPoint p = e->position().toPoint();
        OnMouseDown(self_, ToButton(e->button()), e->modifiers(), p.x(), p.y());
    }
}

void TControl::DispatchMouseRelease(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    const bool click = e->button() == Qt::LeftButton && clickArmed_ && self_->rect().contains(p);
    if (e->button() == Qt::LeftButton)
        clickArmed_ = false;
    if (OnMouseUp)
        OnMouseUp(self_, ToButton(e->button()), e->modifiers(), p.x(), p.y());
    if (click && OnClick)
        OnClick(self_);
}

void TControl::DispatchMouseMove(QMouseEvent *e)
{
    if (OnMouseMove) {
        const QPoint p = e->position().toPoint();
        OnMouseMove(self_, e->modifiers(), p.x(), p.y());
    }
}

bool TControl::DispatchKeyPress(QKeyEvent *e)
{
    if (!OnKeyPress)
        return false;
    char key = 0;
    if (e->key() == Qt::Key_Escape)
        key = 27;
    else if (!e->text().isEmpty())
        key = e->text().at(0).toLatin1();
    if (key != 0)
        OnKeyPress(self_, key);
    return true;
}

// ---- frames ------------------------------------------------------------------------------

// A one-pixel outline made of four filled edges. QPainter::drawRect, and with it qDrawShadeRect
// and qDrawPlainRect, drops the bottom-right corner pixel when the rectangle's top-left corner
// lies outside the paint device: a frame scrolled partly out of view then lost its corner in
// some repaints and kept it in others.
static void DrawOutline(QPainter &p, const QRect &r, const QColor &c, const QRect &exposed)
{
    // Only the edges that reach the exposed part: a pan step exposes a thin strip.
    const QRect edges[] = {{r.left(), r.top(), r.width(), 1},
                           {r.left(), r.bottom(), r.width(), 1},
                           {r.left(), r.top(), 1, r.height()},
                           {r.right(), r.top(), 1, r.height()}};
    for (const QRect &edge : edges) {
        if (edge.intersects(exposed))
            p.fillRect(edge, c);
    }
}

// The sunken double line of frames and group boxes: a dark outline with a light one one pixel
// to the right and below, drawn over it.
static void DrawEtchedFrame(QPainter &p, const QRect &r, const QPalette &pal, const QRect &exposed)
{
    DrawOutline(p, r.adjusted(0, 0, -1, -1), pal.color(QPalette::Dark), exposed);
    DrawOutline(p, r.adjusted(1, 1, 0, 0), pal.color(QPalette::Light), exposed);
}

// Paints once per rectangle of the exposed region, each time clipped to that rectangle alone.
// Under a region of several rectangles (a pan step exposes a strip on each side of the minimap)
// Qt clips every fill scanline by scanline; under a single rectangle the clip costs nothing.
// A region of many small pieces (an expose under overlapping windows) is painted in one go:
// repeating every paint per piece would cost more than the clip. So is any region at a
// fractional device pixel ratio: Qt rounds a clip rectangle's size and the paint region's
// corners to device pixels differently, so a piece's clip could miss a seam column.
template <typename PaintPart>
static void PaintByRectangle(QPainter &p, const QRegion &region, PaintPart paint)
{
    constexpr int kMostPieces = 8;
    // The ratio of the device actually painted on (the backing store, or an image the widget
    // is rendered into), which the painter's device, the widget, does not tell.
    const QTransform toDevice = p.deviceTransform();
    const bool wholeRatio = toDevice.type() <= QTransform::TxScale
                            && toDevice.m11() == std::floor(toDevice.m11())
                            && toDevice.m22() == std::floor(toDevice.m22());
    if (region.rectCount() <= 1 || region.rectCount() > kMostPieces || !wholeRatio) {
        paint(region.boundingRect());
        return;
    }
    for (const QRect &r : region) {
        // Each piece starts from the same painter state, as a single paint would.
        p.save();
        p.setClipRect(r);
        paint(r);
        p.restore();
    }
}

// ---- TGraphicControl ---------------------------------------------------------------------

TGraphicControl::TGraphicControl(QWidget *parent) : QWidget(parent), TControl(this) {}

void TGraphicControl::paintEvent(QPaintEvent *e)
{
    // No clip to the control of its own: the part over the parent's frame is masked off
    // (ClipToParent), and Qt leaves it out of the paint region.
    QPainter p(this);
    Canvas.Begin(&p);
    PaintByRectangle(p, e->region(), [this](const QRect &r) {
        paintRect_ = r;
        Paint();
    });
    Canvas.End();
}

// Mouse events stop at the control that takes the pointer; none reaches the parent.
void TGraphicControl::mousePressEvent(QMouseEvent *e) { DispatchMousePress(e); }
void TGraphicControl::mouseReleaseEvent(QMouseEvent *e) { DispatchMouseRelease(e); }
void TGraphicControl::mouseMoveEvent(QMouseEvent *e) { DispatchMouseMove(e); }

// ---- TLabel ------------------------------------------------------------------------------

TLabel::TLabel(QWidget *parent) : TGraphicControl(parent) { setFont(DefaultFont()); }

void TLabel::SetCaption(const QString &c)
{
    if (caption_ == c)
        return;
    caption_ = c;
    Relayout();
    update();
    NotifyTextChanged(this, Announces);
}

// The relayout follows from the FontChange event that setFont sends.
void TLabel::SetFont(const QFont &f) { setFont(f); }

void TLabel::changeEvent(QEvent *e)
{
    TGraphicControl::changeEvent(e);
    // Also when Qt sets the font itself (a parent's or the application's font changing), which
    // bypasses SetFont.
    if (e->type() == QEvent::FontChange)
        Relayout();
}

void TLabel::SetFontColor(TColor c)
{
    fontColor_ = c;
    update();
}

void TLabel::SetColor(TColor c)
{
    if (Color() == c)
        return;
    TControl::SetColor(c);
    update();
}

void TLabel::showEvent(QShowEvent *e)
{
    TGraphicControl::showEvent(e);
    // Before the first paint: Qt marks the widget visible before it sends this event.
    SettleSize();
}

void TLabel::Relayout()
{
    lines_.clear();
    for (const QString &line : caption_.split(QStringLiteral("\r\n"))) {
        // Laid out at its first paint: most labels start hidden, and some are never shown.
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        lines_.push_back(text);
    }
    // Sized to the text, unless alignment sets the size.
    if (Align() != alNone)
        return;
    if (isVisible())
        SizeToContent();
    else
        DeferSizeToContent();
}

// The size the label would have been given when its text or font changed: alignment set
// since then starts from it, as it would have.
void TLabel::SizeToContent()
{
    const QFontMetrics fm(font());
    int w = 0;
    for (const QStaticText &line : lines_)
        w = std::max(w, fm.horizontalAdvance(line.text()));
    SetBounds(Left(), Top(), w, fm.height() * int(lines_.size()));
}

void TLabel::Paint()
{
    QPainter &p = *Canvas.Painter();
    if (Color() != clNone)
        p.fillRect(rect(), ColorToQColor(Color()));
    p.setPen(ColorToQColor(fontColor_));
    p.setFont(font());
    const int lineHeight = QFontMetrics(font()).height();
    int y = 0;
    for (const QStaticText &line : lines_) {
        p.drawStaticText(0, y, line);
        y += lineHeight;
    }
}

// ---- TImage ------------------------------------------------------------------------------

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

// ---- TBevel ------------------------------------------------------------------------------

void TBevel::Paint()
{
    // Lowered box: shadow on the outer top-left, light on the inner one.
    QPainter &p = *Canvas.Painter();
    DrawEtchedFrame(p, rect(), palette(), PaintRect());
}

// ---- TWinControl -------------------------------------------------------------------------

TWinControl::TWinControl(QWidget *parent) : QWidget(parent), TControl(this)
{
    // Opaque: Qt can then scroll a moved container by copying pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetColor(clBtnFace);
}

void TWinControl::SetColor(TColor c)
{
    TControl::SetColor(c);
    update();
}

void TWinControl::resizeEvent(QResizeEvent *) { RealignChildren(); }
void TWinControl::mousePressEvent(QMouseEvent *e) { DispatchMousePress(e); }
void TWinControl::mouseReleaseEvent(QMouseEvent *e) { DispatchMouseRelease(e); }
void TWinControl::mouseMoveEvent(QMouseEvent *e) { DispatchMouseMove(e); }

void TWinControl::keyPressEvent(QKeyEvent *e)
{
    DispatchKeyPress(e);
    e->accept();
}

// ---- TPanel ------------------------------------------------------------------------------

TPanel::TPanel(QWidget *parent) : TWinControl(parent) {}

void TPanel::SetBorderStyle(TBorderStyle b)
{
    border_ = b;
    RealignChildren();
    update();
}

QMargins TPanel::ClientInset() const
{
    return border_ == bsSingle ? QMargins(2, 2, 2, 2) : QMargins();
}

void TPanel::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    // Only what needs it: the minimap panel repaints under its marker at every pan step.
    PaintByRectangle(p, e->region(), [&](const QRect &exposed) {
        p.fillRect(exposed, ColorToQColor(Color()));
        if (border_ == bsSingle && !rect().marginsRemoved(ClientInset()).contains(exposed)) {
            DrawOutline(p, rect(), palette().color(QPalette::Dark), exposed);
            DrawOutline(p, rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Shadow),
                        exposed);
        }
    });
}

// ---- TGroupBox ---------------------------------------------------------------------------

TGroupBox::TGroupBox(QWidget *parent) : TWinControl(parent) { setFont(DefaultFont()); }

void TGroupBox::SetCaption(const QString &c)
{
    caption_ = c;
    update();
}

QMargins TGroupBox::ClientInset() const { return QMargins(2, 16, 2, 2); }

void TGroupBox::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const int frameTop = fm.height() / 2;
    const QRect frame = rect().adjusted(0, frameTop, 0, 0);
    const QRect text(8, 0, fm.horizontalAdvance(caption_) + 4, fm.height());
    PaintByRectangle(p, e->region(), [&](const QRect &exposed) {
        p.fillRect(exposed, ColorToQColor(Color()));
        // The workspace is a group box: a pan step repaints a strip of it that rarely reaches
        // its frame or caption, and drawing them clipped away still costs.
        if (!frame.adjusted(2, 2, -2, -2).contains(exposed))
            DrawEtchedFrame(p, frame, palette(), exposed);
        if (!caption_.isEmpty() && exposed.intersects(text)) {
            p.fillRect(text, ColorToQColor(Color()));
            p.setPen(Qt::black);
            p.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, caption_);
        }
    });
}

// ---- TButton -----------------------------------------------------------------------------

TButton::TButton(QWidget *parent) : QPushButton(parent), TControl(this)
{
    setFont(DefaultFont());
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TButton::keyPressEvent(QKeyEvent *e)
{
    DispatchKeyPress(e);
    QPushButton::keyPressEvent(e);
    // Keys stay with the focused control, as the form's key handling expects.
    e->accept();
}

// ---- TMemo -------------------------------------------------------------------------------

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent), TControl(this)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QStringList TMemo::Lines() const { return toPlainText().split(QLatin1Char('\n')); }
void TMemo::SetLines(const QStringList &lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void TMemo::SetFont(const QFont &f, TColor color)
{
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ColorToQColor(color));
    setPalette(pal);
}

void TMemo::keyPressEvent(QKeyEvent *e)
{
    QPlainTextEdit::keyPressEvent(e);
    e->accept();
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (source && !source->formats().isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
}
