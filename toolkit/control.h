#pragma once
// The base of every control: Left and Top in the parent's client area, own-flag visibility,
// alignment and anchors, the event properties the form binds its handlers to, and clicks that
// need press and release on the same control.

#include "graphics.h"
#include "pointertracker.h"

#include <QMargins>
#include <QWidget>
#include <cstdint>
#include <functional>

class QMouseEvent;
class QKeyEvent;
class QWheelEvent;

// The control whose handler runs (a click, a key, a pointer crossing, a screen reader's
// press), for as long as it runs. A control that had the keyboard focus and hides meanwhile
// passes the focus on when the handler is done: to the control that acted, when it can take
// it, or to its twin in the same place; only when neither can, to the window.
class TFocusScope {
public:
    // byPointer: the handler answers the pointer (a click, a crossing).
    explicit TFocusScope(QWidget *acting, bool byPointer = false);
    ~TFocusScope();
    TFocusScope(const TFocusScope &) = delete;
    TFocusScope &operator=(const TFocusScope &) = delete;
    static bool Active() { return depth_ > 0; }
    // Whether the pointer drives what runs now, where the focus goes included: what the
    // pointer does is not followed by the view.
    static bool ByPointer() { return depth_ > 0 && byPointer_; }
    // The focused control hides: where the focus goes is settled when the outermost scope ends.
    static void FocusLost(QWidget *hidden);

private:
    static int depth_;
    static bool byPointer_;
};

// Why the focus last moved, as Qt tells it to the widget that gets the focus (its signal of the
// change does not say): a key, a click, the window becoming active again.
Qt::FocusReason LastFocusReason();
// Whether the keyboard moved the focus (Tab, Shift+Tab, a shortcut) since the pointer last
// did: desktops show their focus cues only then, and a window switch keeps what it was.
bool KeyboardFocusCues();
// Starts listening for the reasons; once is enough.
void WatchFocusReasons();

using TObject = QObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };
using TShiftState = Qt::KeyboardModifiers;

using TNotifyEvent = std::function<void(TObject *)>;
using TKeyPressEvent = std::function<void(TObject *, char &)>;
// A key going down, by its virtual key code; a handler that sets Key to 0 takes the key.
using Word = std::uint16_t;
using TKeyEvent = std::function<void(TObject *, Word &, TShiftState)>;
using TMouseEvent = std::function<void(TObject *, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = std::function<void(TObject *, TShiftState, int, int)>;
// The wheel or the touchpad turned over a control: AngleDelta in eighths of a degree (120 a
// notch), PixelDelta the distance on screen where the device reports one (a touchpad), both
// positive where the content moves down or right. A handler that sets Handled takes the
// turn; otherwise it goes on to the parent.
using TMouseWheelEvent = std::function<void(TObject *, TShiftState, QPoint, QPoint, bool &)>;

// Virtual key codes, numbered as the classic toolkit numbers them. Only the keys a handler
// here uses are delivered to OnKeyDown.
constexpr Word VK_PRIOR = 33;
constexpr Word VK_NEXT = 34;
constexpr Word VK_END = 35;
constexpr Word VK_HOME = 36;
constexpr Word VK_LEFT = 37;
constexpr Word VK_UP = 38;
constexpr Word VK_RIGHT = 39;
constexpr Word VK_DOWN = 40;

// Ctrl+Tab and Ctrl+Shift+Tab, Qt's keys for leaving a text box that takes Tab as text: moves
// the focus on from the box, forwards or backwards, and returns true; false for other keys.
bool LeaveOnCtrlTab(QWidget *box, QKeyEvent *e);

// Values follow the classic toolkit's enumerations, so value 5 is alClient.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akTop = 1, akLeft = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;
enum TBorderStyle { bsNone, bsSingle };

// Mixed into every control widget. Left and Top count from the parent's client area, which
// for a framed parent (group box, bordered panel) lies inside the frame.
class TControl : public TPointerTarget {
public:
    explicit TControl(QWidget *self);
    ~TControl() override = default;
    TControl(const TControl &) = delete;
    TControl &operator=(const TControl &) = delete;

    QWidget *Widget() const { return self_; }
    static TControl *FromWidget(QWidget *w);
    // The innermost control that holds w (w itself, or an ancestor).
    static TControl *ControlOf(QWidget *w);

    QString Name() const { return self_->objectName(); }
    int Left() const;
    int Top() const;
    // A control whose size waits for it to be shown (SettleSize, below) is sized here first,
    // with all that a move brings: the mask, and the pointer tracker told.
    int Width() const
    {
        SettleSize();
        return self_->width();
    }
    int Height() const
    {
        SettleSize();
        return self_->height();
    }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    void SetBounds(int left, int top, int width, int height);

    // Client area: the part inside the control's own frame; its children are placed in it.
    virtual QMargins ClientInset() const { return {}; }
    int ClientWidth() const;
    int ClientHeight() const;
    // Screen position of the client area's top-left corner.
    QPoint ClientOrigin() const;

    // The control's own visibility flag, whatever its parents show.
    bool Visible() const { return !self_->isHidden(); }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);
    TAnchors Anchors() const { return anchors_; }
    // Right and bottom anchors keep the distance to the parent's edge that holds now.
    void SetAnchors(TAnchors a);

    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);

    int TabOrder = -1;

    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    // The keyboard focus arrives at the control, or leaves it.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Space or Enter on the focused control, and a screen reader's press: the keyboard's way
    // to what the pointer does on it. Unset, the control's click serves.
    TNotifyEvent OnPress;
    // Drops every handler: they belong to a form that is being destroyed.
    void DetachHandlers();

    // The pointer's shape over the control's bare surface. Its child controls keep their own
    // shape (the arrow, unless they set one); decorative ones, which take no pointer action,
    // show the surface's.
    void SetSurfaceCursor(Qt::CursorShape shape);

    // The keyboard reaches the control with Tab (the controls that take focus anyway, buttons
    // and text boxes, need not say so).
    void SetTabStop(bool on);
    // A control laid out in the same place that stands for the same thing in another look
    // (the lit and the resting class, the two platform signs): the keyboard focus passes to it
    // when this one hides under it.
    TControl *FocusTwin = nullptr;
    // A toggle: assistive technology reads the control as checked while this is true.
    const bool *CheckedBy = nullptr;
    // A class picture's base class, as the diagram's connector between them shows it.
    TControl *DerivesFrom = nullptr;
    // What Space, Enter and a screen reader's press do: OnPress, or else the click.
    void Press();
    // Whether the control offers a press to the keyboard and to assistive technology.
    bool Pressable() const { return OnPress || (OnClick && !ClickNeedsPointer); }

    // Delivered by TPointerTracker, from the event loop.
    void MouseEnter() override;
    void MouseLeave() override;

    // Lays out the aligned and anchored children of this control.
    void RealignChildren();
    // Masks off the part of the control that lies outside its parent's client area.
    void ClipToParent();

    // A surface larger than this control moves inside it by scrolling the control (below).
    virtual bool ScrollsLargerChildren() const { return false; }

    // How far a client-aligned child stays inside this control's client area on every side.
    virtual int AlignedChildInset() const { return 0; }

    // Draws nothing a reader needs (a connector, a frame): assistive technology leaves it out.
    virtual bool Decorative() const { return false; }
    // A decorative control with no pointer handler of its own lets presses, moves and
    // releases through to its parent, as if the pointer were on the parent's surface.
    bool PassesPointerThrough() const
    {
        return Decorative() && !OnClick && !OnMouseDown && !OnMouseUp && !OnMouseMove;
    }
    // The click acts on the place the pointer is at (the minimap's jump): assistive technology,
    // which presses without a place, is offered no press.
    bool ClickNeedsPointer = false;

protected:
    // A control that sizes itself to its content may put that off while it is not on screen
    // (a label's text loads fonts to measure). The size is worked out when it is asked for or
    // when the control is shown (SettleSize); bounds set in the meantime replace it, as they
    // would have replaced the size worked out at once.
    void DeferSizeToContent() { sizeDeferred_ = true; }
    void SettleSize() const
    {
        if (sizeDeferred_)
            const_cast<TControl *>(this)->SizeToContent();
    }
    virtual void SizeToContent() {}
    // Shared by the Qt event overrides of the control classes.
    void DispatchMousePress(QMouseEvent *e);
    void DispatchMouseRelease(QMouseEvent *e);
    void DispatchMouseMove(QMouseEvent *e);
    // The wheel goes on to the parent unless a handler took it.
    void DispatchMouseWheel(QWheelEvent *e);
    // Returns true when a key handler is bound and has seen the key.
    bool DispatchKeyPress(QKeyEvent *e);
    // Returns true when a key-down handler took the key; the key then goes no further.
    bool DispatchKeyDown(QKeyEvent *e);
    // Space and Enter press a focused pressable control; true when the key was taken.
    bool DispatchPressKey(QKeyEvent *e);
    // Focus in and out, for OnEnter and OnExit.
    void DispatchFocus(bool in);
    // The click, with what it changes told to assistive technology.
    void Click();

private:
    QMargins ParentInset() const;
    bool MoveByScrolling(const QRect &r);
    QWidget *self_;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    int anchorRight_ = 0;
    int anchorBottom_ = 0;
    // The bounds the control had when its anchors were set: a control stretched between two
    // opposite anchors never shrinks below this size.
    QRect anchoredBounds_;
    TColor color_ = clNone;
    bool clickArmed_ = false;
    bool sizeDeferred_ = false;
};
