#pragma once
// The control vocabulary the form is written in, on top of Qt Widgets. Only what Qt does not
// give as the form expects lives here: client coordinates inside frames, own-flag visibility,
// alignment and anchors, clicks that need press and release on the same control, keys that do
// not travel to parent controls, and pointer enter/leave delivered from the event loop.

#include "graphics.h"

#include <QAccessible>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStaticText>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMouseEvent;
class QKeyEvent;

using TObject = QObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };
using TShiftState = Qt::KeyboardModifiers;

using TNotifyEvent = std::function<void(TObject *)>;
using TKeyPressEvent = std::function<void(TObject *, char &)>;
using TMouseEvent = std::function<void(TObject *, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = std::function<void(TObject *, TShiftState, int, int)>;

// Values follow the classic toolkit's enumerations, so value 5 is alClient.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akTop = 1, akLeft = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;
enum TBorderStyle { bsNone, bsSingle };

// Mixed into every control widget. Left and Top count from the parent's client area, which
// for a framed parent (group box, bordered panel) lies inside the frame.
class TControl {
public:
    explicit TControl(QWidget *self);
    virtual ~TControl() = default;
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
    TKeyPressEvent OnKeyPress;

    // Delivered by TPointerTracker, from the event loop.
    void MouseEnter();
    void MouseLeave();

    // Lays out the aligned and anchored children of this control.
    void RealignChildren();
    // Masks off the part of the control that lies outside its parent's client area.
    void ClipToParent();

    // How far a client-aligned child stays inside this control's client area on every side.
    virtual int AlignedChildInset() const { return 0; }

    // The role assistive technology reads the control as, for controls whose role does not
    // follow from their toolkit class; NoRole leaves the choice to the toolkit.
    virtual QAccessible::Role AccessibleRole() const { return QAccessible::NoRole; }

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
    // Returns true when a key handler is bound and has seen the key.
    bool DispatchKeyPress(QKeyEvent *e);

private:
    QMargins ParentInset() const;
    bool MoveByScrolling(const QRect &r);
    QWidget *self_;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    int anchorRight_ = 0;
    int anchorBottom_ = 0;
    TColor color_ = clNone;
    bool clickArmed_ = false;
    bool sizeDeferred_ = false;
};

// A windowless control painted by its parent: no background of its own, so whatever lies
// beneath shows through, and it takes the pointer over its whole rectangle.
class TGraphicControl : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TGraphicControl(QWidget *parent);
    TCanvas Canvas;
    // Asks for a repaint of the control's rectangle, and so of what lies beneath it.
    virtual void Invalidate() { update(); }

protected:
    virtual void Paint() {}
    // The part being painted, while Paint runs.
    QRect PaintRect() const { return paintRect_; }
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    QRect paintRect_;
};

// Caption text in its font; sizes itself to the text unless aligned. Transparent until it
// is given a colour.
class TLabel : public TGraphicControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    void SetFont(const QFont &f);
    void SetFontColor(TColor c);
    void SetColor(TColor c) override;
    // A status line: assistive technology announces each new caption.
    bool Announces = false;

protected:
    void Paint() override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void SizeToContent() override;

private:
    // Lays the caption out once per change, not on every paint: labels repaint whenever the
    // workspace moves under them. A label that is not on screen waits until it is shown (or its
    // size is asked for): most start hidden, and measuring their text loads fonts that the
    // first frame does not show.
    void Relayout();
    QString caption_;
    std::vector<QStaticText> lines_;
    TColor fontColor_ = clBlack;
};

// A picture at natural size from the top-left corner, or stretched over the whole control.
class TImage : public TGraphicControl {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    void SetPicture(const QPixmap &p);
    // A built-in picture by name, decoded when it is first drawn or asked for: most of the
    // window's pictures are hidden or out of view at start.
    void SetBuiltInPicture(const QString &name);
    const QPixmap &Picture() const;
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);

protected:
    void Paint() override;

private:
    // The stretched picture at the control's current size and device pixel ratio: scaled
    // once per size, not at every paint (the minimap marker repaints at every pan step).
    const QPixmap &Stretched(qreal ratio);
    // A picture without transparent pixels that covers the whole control hides what lies
    // beneath: Qt then leaves the parent's paint out there.
    void UpdateOpacity(const QPixmap &drawn);
    QString pictureName_;
    mutable QPixmap picture_;
    QPixmap stretched_;
    qint64 opacityOf_ = 0;
    bool stretch_ = false;
};

// A sunken rectangular outline with nothing inside. Frames enclose other controls, so the
// pointer passes through them to whatever lies inside.
class TBevel : public TGraphicControl {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent) : TGraphicControl(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QAccessible::Role AccessibleRole() const override { return QAccessible::Separator; }

protected:
    void Paint() override;
};

// Common ground of the windowed containers: opaque background, aligned children.
class TWinControl : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TWinControl(QWidget *parent);
    void SetColor(TColor c) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class TPanel : public TWinControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
    TBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TBorderStyle b);
    QMargins ClientInset() const override;
    // Aligned children sit inside the panel's one-pixel raised bevel.
    static constexpr int kBevelWidth = 1;
    int AlignedChildInset() const override { return kBevelWidth; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TBorderStyle border_ = bsNone;
};

class TGroupBox : public TWinControl {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    QMargins ClientInset() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString caption_;
};

class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent);
    void SetCaption(const QString &c) { setText(c); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// Plain editable text; keeps every key to itself.
class TMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void SetFont(const QFont &f, TColor color);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    // Qt 6.4 reads the first format of what is pasted or dropped without checking that there
    // is one: a paste from a never-filled Windows clipboard crashed the program.
    void insertFromMimeData(const QMimeData *source) override;
};
