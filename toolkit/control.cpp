#include "control.h"

#include "accessibilityevents.h"
#include "bufferscroll.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <vector>

TControl::TControl(QWidget *self) : self_(self) {}

// ---- TFocusScope ---------------------------------------------------------------------------

int TFocusScope::depth_ = 0;
bool TFocusScope::byPointer_ = false;
namespace {
QPointer<QWidget> g_acting;
QPointer<QWidget> g_lost;
QPointer<QWidget> g_lostWindow;

bool TakesFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

QWidget *TwinOf(QWidget *w)
{
    auto *c = w ? TControl::FromWidget(w) : nullptr;
    return c && c->FocusTwin ? c->FocusTwin->Widget() : nullptr;
}

// Where the focus of a control that hid goes: the control that acted, its twin, the hidden
// control's twin, or the window.
void PassFocus(QWidget *acting, QWidget *hidden, QWidget *window, bool byPointer)
{
    // What the pointer hid (the description box, as it leaves the class) leaves the focus to
    // the control clicked, or to the window: a twin taking it would light the class again.
    const std::array<QWidget *, 3> heirs = {acting, byPointer ? nullptr : TwinOf(acting),
                                            byPointer ? nullptr : TwinOf(hidden)};
    for (QWidget *heir : heirs) {
        if (TakesFocus(heir)) {
            heir->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (window)
        window->setFocus(Qt::OtherFocusReason);
}
} // namespace

TFocusScope::TFocusScope(QWidget *acting, bool byPointer)
{
    if (depth_++ == 0) {
        byPointer_ = byPointer;
        g_acting = acting;
        g_lost = nullptr;
        g_lostWindow = nullptr;
    }
}

TFocusScope::~TFocusScope()
{
    if (depth_ > 1) {
        --depth_;
        return;
    }
    QPointer<QWidget> acting = g_acting, lost = g_lost, window = g_lostWindow;
    g_acting = g_lost = g_lostWindow = nullptr;
    // A handler that put the focus somewhere itself has the last word. The scope lasts while
    // the focus passes, so the new holder's handlers run inside it.
    if (window && !QApplication::focusWidget())
        PassFocus(acting, lost, window, byPointer_);
    depth_ = 0;
    byPointer_ = false;
}

void TFocusScope::FocusLost(QWidget *hidden)
{
    g_lost = hidden;
    g_lostWindow = hidden->window();
}

// ---- focus reasons ------------------------------------------------------------------------

namespace {
Qt::FocusReason g_focusReason = Qt::OtherFocusReason;
bool g_keyboardCues = false;

class FocusReasons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            g_focusReason = static_cast<QFocusEvent *>(event)->reason();
            switch (g_focusReason) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason: g_keyboardCues = !TFocusScope::ByPointer(); break;
            case Qt::MouseFocusReason: g_keyboardCues = false; break;
            default:
                // Focus handed on while the pointer acts (a click hid the focused control).
                if (TFocusScope::ByPointer() || QGuiApplication::mouseButtons() != Qt::NoButton)
                    g_keyboardCues = false;
                break;
            }
        }
        return false;
    }
};
} // namespace

Qt::FocusReason LastFocusReason() { return g_focusReason; }
bool KeyboardFocusCues() { return g_keyboardCues; }

void WatchFocusReasons()
{
    static QPointer<FocusReasons> watcher;
    if (!watcher && qApp) {
        watcher = new FocusReasons(qApp);
        qApp->installEventFilter(watcher);
    }
}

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
    NotifyMoved(self_);
}

// A surface larger than the borderless panel it is seen through (the workspace in its
// viewport) moves by scrolling the panel: Qt then copies the pixels that stay in view and paints
// only the strip that comes into view. A plain move repaints all of it as soon as another child
// (the minimap) lies above it. The panel's other children are put back where they were.
bool TControl::MoveByScrolling(const QRect &r)
{
    QWidget *parent = self_->parentWidget();
    auto *pc = parent ? FromWidget(parent) : nullptr;
    if (!pc || !pc->ScrollsLargerChildren() || !parent->isVisible() || !self_->isVisible()
        || r.size() != self_->size() || self_->width() < parent->width()
        || self_->height() < parent->height())
        return false;
    const QPoint delta = r.topLeft() - self_->pos();
    // Where Qt's backing store cannot scroll (Wayland), the program copies the pixels itself.
    if (BufferScroll::MoveChild(self_, delta))
        return true;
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
    // A hidden control must not keep the keyboard: the keys would go on into it unseen, Esc
    // included. Inside a handler the focus waits, on nothing, until the handler is done and
    // the control that acted (or this one's twin) is there to take it; a screen reader then
    // hears one move of the focus, not a detour through the window.
    if (hadFocus && TFocusScope::Active()) {
        TFocusScope::FocusLost(self_);
        focus->clearFocus();
    }
    self_->setVisible(v);
    NotifyShowingChanged(self_);
    // Outside a handler the twin takes it, or else the window, so its key handler hears the
    // keys again (Qt would move it on along its chain, to wherever that is).
    if (hadFocus && !TFocusScope::Active()) {
        QWidget *twin = TwinOf(self_);
        (TakesFocus(twin) ? twin : self_->window())->setFocus(Qt::OtherFocusReason);
    }
}

void TControl::SetTabStop(bool on) { self_->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }

void TControl::Click()
{
    TFocusScope scope(self_);
    const bool checked = CheckedBy && *CheckedBy;
    if (OnClick)
        OnClick(self_);
    if (CheckedBy && *CheckedBy != checked)
        NotifyCheckedChanged(self_, FocusTwin ? FocusTwin->Widget() : nullptr);
}

void TControl::Press()
{
    if (!Pressable())
        return;
    if (!OnPress) {
        Click();
        return;
    }
    TFocusScope scope(self_);
    const bool checked = CheckedBy && *CheckedBy;
    OnPress(self_);
    if (CheckedBy && *CheckedBy != checked)
        NotifyCheckedChanged(self_, FocusTwin ? FocusTwin->Widget() : nullptr);
}

void TControl::DetachHandlers()
{
    OnClick = nullptr;
    OnMouseEnter = nullptr;
    OnMouseLeave = nullptr;
    OnMouseDown = nullptr;
    OnMouseUp = nullptr;
    OnMouseMove = nullptr;
    OnMouseWheel = nullptr;
    OnKeyPress = nullptr;
    OnKeyDown = nullptr;
    OnEnter = nullptr;
    OnExit = nullptr;
    OnPress = nullptr;
    CheckedBy = nullptr;
    DerivesFrom = nullptr;
}

void TControl::DispatchFocus(bool in)
{
    TFocusScope scope(self_);
    if (in && OnEnter)
        OnEnter(self_);
    else if (!in && OnExit)
        OnExit(self_);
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
    anchoredBounds_ = QRect(Left(), Top(), Width(), Height());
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
            // A control stretched between opposite anchors follows both sides while the
            // parent is at least its designed size; on a smaller parent it keeps its designed
            // size against the right or bottom side instead of shrinking away (the minimap on
            // a narrow screen stays whole, and so does the geometry its clicks are read by).
            const QRect &designed = c->anchoredBounds_;
            int l = c->Left(), t = c->Top(), cw = c->Width(), ch = c->Height();
            if (c->Anchors() & akRight) {
                if (c->Anchors() & akLeft) {
                    l = designed.left();
                    cw = std::max(width - c->anchorRight_ - l, designed.width());
                    l = std::min(l, width - c->anchorRight_ - cw);
                } else {
                    l = width - c->anchorRight_ - cw;
                }
            }
            if (c->Anchors() & akBottom) {
                if (c->Anchors() & akTop) {
                    t = designed.top();
                    ch = std::max(ClientHeight() - c->anchorBottom_ - t, designed.height());
                    t = std::min(t, ClientHeight() - c->anchorBottom_ - ch);
                } else {
                    t = ClientHeight() - c->anchorBottom_ - ch;
                }
            }
            c->SetBounds(l, t, cw, ch);
        }
        // The client area may have changed under a control that stayed where it was.
        c->ClipToParent();
    }
}

void TControl::MouseEnter()
{
    TFocusScope scope(self_, true);
    if (OnMouseEnter)
        OnMouseEnter(self_);
}

void TControl::MouseLeave()
{
    TFocusScope scope(self_, true);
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
    TFocusScope scope(self_, true);
    if (e->button() == Qt::LeftButton)
        clickArmed_ = true;
    if (OnMouseDown) {
        const QPoint p = e->position().toPoint();
        OnMouseDown(self_, ToButton(e->button()), e->modifiers(), p.x(), p.y());
    }
}

void TControl::DispatchMouseRelease(QMouseEvent *e)
{
    TFocusScope scope(self_, true);
    const QPoint p = e->position().toPoint();
    const bool click = e->button() == Qt::LeftButton && clickArmed_ && self_->rect().contains(p);
    if (e->button() == Qt::LeftButton)
        clickArmed_ = false;
    if (OnMouseUp)
        OnMouseUp(self_, ToButton(e->button()), e->modifiers(), p.x(), p.y());
    if (click && OnClick)
        Click();
}

void TControl::DispatchMouseMove(QMouseEvent *e)
{
    TFocusScope scope(self_, true);
    if (OnMouseMove) {
        const QPoint p = e->position().toPoint();
        OnMouseMove(self_, e->modifiers(), p.x(), p.y());
    }
}

void TControl::DispatchMouseWheel(QWheelEvent *e)
{
    bool handled = false;
    if (OnMouseWheel) {
        TFocusScope scope(self_, true);
        OnMouseWheel(self_, e->modifiers(), e->angleDelta(), e->pixelDelta(), handled);
    }
    e->setAccepted(handled);
}

void TControl::SetSurfaceCursor(Qt::CursorShape shape)
{
    self_->setCursor(shape);
    for (QWidget *child : self_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Qt gives a child without a shape of its own its parent's.
        if (!child || child->testAttribute(Qt::WA_SetCursor))
            continue;
        const TControl *c = FromWidget(child);
        if (!c || !c->Decorative())
            child->setCursor(Qt::ArrowCursor);
    }
}

static int FocusStepOf(const QKeyEvent *e)
{
    if (!(e->modifiers() & Qt::ControlModifier) || (e->modifiers() & Qt::AltModifier))
        return 0;
    if (e->key() == Qt::Key_Backtab
        || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        return -1;
    return e->key() == Qt::Key_Tab ? 1 : 0;
}

// The focus steps on as a plain Tab steps it from the box's parent: Qt's focus chain decides
// where. The box's own focus step refuses while Tab is text.
bool LeaveOnCtrlTab(QWidget *box, QKeyEvent *e)
{
    const int step = FocusStepOf(e);
    if (step == 0 || !box->parentWidget())
        return false;
    QKeyEvent tab(QEvent::KeyPress, step > 0 ? Qt::Key_Tab : Qt::Key_Backtab,
                  step > 0 ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(box->parentWidget(), &tab);
    e->accept();
    return true;
}

static Word VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    default: return 0;
    }
}

// Each press and each auto-repeat of a held key goes down once, as on the classic desktop.
bool TControl::DispatchKeyDown(QKeyEvent *e)
{
    Word key = VirtualKey(e->key());
    if (!OnKeyDown || key == 0)
        return false;
    TFocusScope scope(self_);
    OnKeyDown(self_, key, e->modifiers());
    return key == 0;
}

bool TControl::DispatchPressKey(QKeyEvent *e)
{
    const bool pressKey =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!pressKey || !Pressable() || e->isAutoRepeat()
        || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    Press();
    return true;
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
    if (key != 0) {
        TFocusScope scope(self_);
        OnKeyPress(self_, key);
    }
    return true;
}
