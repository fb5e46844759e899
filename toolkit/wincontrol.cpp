#include "wincontrol.h"

#include "framepainting.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QWheelEvent>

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
// A press that a child control declined (a button's or a text box's middle press) goes on
// to the parent, but it is not a press on the parent's own surface.
void TWinControl::mousePressEvent(QMouseEvent *e)
{
    for (QWidget *w = childAt(e->position().toPoint()); w && w != this; w = w->parentWidget()) {
        const TControl *c = FromWidget(w);
        if (!c || !c->PassesPointerThrough()) {
            e->ignore();
            return;
        }
    }
    DispatchMousePress(e);
}

void TWinControl::mouseReleaseEvent(QMouseEvent *e) { DispatchMouseRelease(e); }
void TWinControl::mouseMoveEvent(QMouseEvent *e) { DispatchMouseMove(e); }
void TWinControl::wheelEvent(QWheelEvent *e) { DispatchMouseWheel(e); }

void TWinControl::keyPressEvent(QKeyEvent *e)
{
    if (!DispatchKeyDown(e))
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
            DrawOutline(p, rect(), palette().color(QPalette::Shadow), exposed,
                        QMargins(1, 1, 1, 1));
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
