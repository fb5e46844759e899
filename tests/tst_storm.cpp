// A seeded random event storm: pointer moves, presses and releases, clicks on the window's
// controls, keys, typed text and timer ticks, all sent through the window as a user's devices
// send them, with the window's invariants checked after every event. A failure names its seed
// and event index; QUILLMERE_STORM_SEED=<seed> replays that seed alone.
#include "formfixture.h"

#include <QPointer>

#include <QDrag>
#include <QRandomGenerator>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <deque>

namespace {
constexpr int kEventsPerSeed = 10000;
// The window is built anew now and then, so the states a fresh window starts in (resting
// highlight, empty container, no quit asked yet) come round again within one seed.
constexpr int kEventsPerWindow = 2500;

// Each seed runs in its own window size, so the minimap and the pan limits vary with it; the
// last is the offscreen screen itself, narrower than the designed window, where the minimap
// panel is squeezed to nothing.
QSize WindowSizeFor(quint32 seed)
{
    static const QSize sizes[] = {{1216, 679}, {1600, 900}, {1280, 800}, {}};
    return sizes[seed % 4];
}

// The states a storm exists to reach, each in every seed of the table: one that stopped
// reaching any of them (a click that no longer lands, a drag that never starts) would check
// the invariants of too little. Context menus are left out: a seed opens one on a few dozen
// events at most, and seed 1 on none.
const char *const kMustReach[] = {"at level 2", "lit",        "pinned",    "dragging",
                                  "connected",  "code shown", "mac shown", "editor focused",
                                  "quit asked", "view moved"};

struct StormFailure {
    QString message;
};

enum class Kind { Move, Stay, Press, Release, Key, Type, PanTick, MsgTick, Post };

// What runs on from one window to the next within a seed.
struct Run {
    explicit Run(quint32 seed) : rng(seed) {}
    QRandomGenerator rng;
    int index = 0;
    int timestamp = 0;
    std::deque<QString> recent;
    QMap<QString, int> seen;
    QString Recent() const
    {
        const QStringList l(recent.begin(), recent.end());
        return l.join(QStringLiteral("\n  "));
    }
    QString Seen() const
    {
        QStringList l;
        for (auto it = seen.begin(); it != seen.end(); ++it)
            l << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return l.join(QStringLiteral(", "));
    }
};

class Storm {
public:
    Storm(FormFixture &f, Run &run)
        : f_(f), form_(f.form), run_(run), rng_(run.rng), index_(run.index), seen_(run.seen),
          timestamp_(run.timestamp)
    {
        win_ = form_->windowHandle();
        // Ticks come from the storm alone, so a seed replays the same run on any machine.
        savedPan_ = std::move(form_->tmrPan->OnTimer);
        savedMsg_ = std::move(form_->tmrMsg->OnTimer);
        form_->tmrPan->OnTimer = nullptr;
        form_->tmrMsg->OnTimer = nullptr;
        for (QWidget *w : form_->findChildren<QWidget *>()) {
            if (TControl::FromWidget(w) && !w->objectName().isEmpty())
                named_ << w;
        }
        // The controls that have handlers, or change what others show, come up more often.
        hot_ = {form_->Button1,
                form_->Button2,
                form_->imgWin32,
                form_->imgMac,
                form_->lblMethod5,
                form_->imgClassGlowYellow,
                form_->imgClassNoGlowYellow,
                form_->imgMinimap,
                form_->bvlViewer,
                form_->imgClassDisconnected,
                form_->imgContainerEmpty,
                form_->mmoComments,
                form_->mmoCodeWindow,
                form_->lblWin32,
                form_->lblMac,
                form_->Label7};
        comments_ = form_->mmoComments->toPlainText();
        code_ = form_->mmoCodeWindow->text().toUtf8();
        offset_ = f_.Offset();
        zoom_ = ZoomLevel;
        pos_ = QPoint(form_->width() / 2, form_->height() / 2);
        f_.pointer = form_->mapToGlobal(pos_);
        // Some widgets run a modal loop from inside an event: a scroll bar's context menu
        // or a drag of selected text. The storm answers them as a user would, with Esc, so
        // the event that opened them returns.
        modalGuard_.setInterval(0);
        QObject::connect(&modalGuard_, &QTimer::timeout, [this] { AnswerModalLoop(); });
        modalGuard_.start();
    }

    ~Storm()
    {
        // A failed run may stop with buttons down; the next run starts with none.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (held_ & b) {
                held_ &= ~b;
                SendMouse(QEvent::MouseButtonRelease, b);
            }
        }
        form_->tmrPan->OnTimer = std::move(savedPan_);
        form_->tmrMsg->OnTimer = std::move(savedMsg_);
    }

    void Go(int untilIndex)
    {
        // The window was resized after it was built; the first tick brings the marker along.
        PanTick();
        // Qt drops a move to where it last saw the pointer, perhaps in the last window; one
        // move here makes the storm's pointer and Qt's agree.
        SendMouse(QEvent::MouseMove, Qt::NoButton);
        Note(Kind::Stay,
             QStringLiteral("pointer into the new window at %1,%2").arg(pos_.x()).arg(pos_.y()));
        struct Action {
            int weight;
            void (Storm::*act)();
        };
        static const Action actions[] = {
            {15, &Storm::MoveAnywhere}, {8, &Storm::MoveToEdge},     {7, &Storm::PressSome},
            {7, &Storm::ReleaseSome},   {10, &Storm::ClickControl},  {4, &Storm::MinimapJump},
            {15, &Storm::PanTick},      {10, &Storm::MsgTickOrPost}, {12, &Storm::RandomKey},
            {7, &Storm::TypeText},      {5, &Storm::DragClass}};
        int total = 0;
        for (const Action &a : actions)
            total += a.weight;
        while (index_ < untilIndex) {
            int r = Rnd(total);
            for (const Action &a : actions) {
                if ((r -= a.weight) < 0) {
                    (this->*a.act)();
                    break;
                }
            }
        }
        ReleaseAll();
    }

private:
    // ---- random choices ----
    int Rnd(int n) { return int(rng_.bounded(quint32(n))); }
    bool Chance(int percent) { return Rnd(100) < percent; }
    int W() const { return form_->width(); }
    int H() const { return form_->height(); }
    QPoint RandomPoint() { return {Rnd(W()), Rnd(H())}; }
    // A coordinate on an edge of the window, or now and then one pixel inside it.
    int EdgeCoord(int n)
    {
        const int inside = Chance(20) ? 1 : 0;
        return Chance(50) ? inside : n - 1 - inside;
    }
    QPoint EdgePoint()
    {
        switch (Rnd(3)) {
        case 0: return {EdgeCoord(W()), Rnd(H())};
        case 1: return {Rnd(W()), EdgeCoord(H())};
        default: return {EdgeCoord(W()), EdgeCoord(H())};
        }
    }
    Qt::MouseButton RandomButton()
    {
        static const Qt::MouseButton b[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        return b[Rnd(3)];
    }
    Qt::MouseButton ClickButton()
    {
        const int r = Rnd(10);
        return r < 8 ? Qt::LeftButton : r == 8 ? Qt::RightButton : Qt::MiddleButton;
    }

    // ---- the events, each checked once it has been handled ----
    void MoveAnywhere() { Move(RandomPoint()); }
    void MoveToEdge() { Move(EdgePoint()); }
    void Move(QPoint p)
    {
        p.setX(std::clamp(p.x(), 0, W() - 1));
        p.setY(std::clamp(p.y(), 0, H() - 1));
        // Qt drops a move to where the pointer already is: nothing is retargeted then.
        const bool still = p == pos_;
        // A drag of the bare workspace carries the view along with this move.
        viewDragStep_ = DraggingView ? p - pos_ : QPoint();
        pos_ = p;
        f_.pointer = form_->mapToGlobal(p);
        SendMouse(QEvent::MouseMove, Qt::NoButton);
        Note(still ? Kind::Stay : Kind::Move, QStringLiteral("move %1,%2").arg(p.x()).arg(p.y()));
    }
    void Press(Qt::MouseButton b)
    {
        // The first button down grabs the pointer for the control under it; every later
        // press and release goes to that control.
        if (held_ == Qt::NoButton)
            grab_ = ControlAt(pos_);
        if (b == Qt::LeftButton)
            leftOnMinimap_ = grab_ == form_->imgMinimap || grab_ == form_->bvlViewer;
        held_ |= b;
        SendMouse(QEvent::MouseButtonPress, b);
        Note(Kind::Press,
             QStringLiteral("press %1 at %2,%3").arg(int(b)).arg(pos_.x()).arg(pos_.y()));
    }
    void Release(Qt::MouseButton b)
    {
        released_ = b;
        held_ &= ~b;
        SendMouse(QEvent::MouseButtonRelease, b);
        Note(Kind::Release,
             QStringLiteral("release %1 at %2,%3").arg(int(b)).arg(pos_.x()).arg(pos_.y()));
    }
    // Straight into the window system's queue, as QTest does, but with every point of the
    // window allowed (QTest reads (0, 0) as "the middle") and with double clicks now and then.
    void SendMouse(QEvent::Type type, Qt::MouseButton b)
    {
        timestamp_ += 1 + Rnd(20);
        qt_handleMouseEvent(win_, QPointF(pos_), QPointF(form_->mapToGlobal(pos_)), held_, b, type,
                            Qt::NoModifier, timestamp_);
        if (type == QEvent::MouseButtonRelease && !Chance(10))
            timestamp_ += QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QCoreApplication::processEvents();
    }
    void Click(Qt::MouseButton b)
    {
        Press(b);
        Release(b);
    }
    void PressSome()
    {
        const Qt::MouseButton b = RandomButton();
        if (held_ & b)
            Release(b);
        else
            Press(b);
    }
    void ReleaseSome()
    {
        if (held_ == Qt::NoButton)
            return Move(RandomPoint());
        for (;;) {
            const Qt::MouseButton b = RandomButton();
            if (held_ & b)
                return Release(b);
        }
    }
    void ReleaseAll()
    {
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (held_ & b)
                Release(b);
        }
    }
    void PanTick()
    {
        // Now and then the platform cannot say where the pointer is.
        const bool unknown = Chance(4);
        if (unknown)
            f_.pointer.reset();
        form_->tmrPanTimer(form_->tmrPan);
        f_.pointer = form_->mapToGlobal(pos_);
        Note(Kind::PanTick,
             unknown ? QStringLiteral("pan tick, pointer unknown")
                     : QStringLiteral("pan tick at %1,%2").arg(pos_.x()).arg(pos_.y()),
             unknown);
    }
    void MsgTickOrPost()
    {
        // The message timer only ticks while it runs.
        if (form_->tmrMsg->Enabled() && !Chance(3)) {
            form_->tmrMsgTimer(form_->tmrMsg);
            Note(Kind::MsgTick, QStringLiteral("message tick"));
        } else {
            const QString text = QStringLiteral("Message %1").arg(index_);
            form_->ShowStatusMessage(text);
            Note(Kind::Post, QStringLiteral("post \"%1\"").arg(text));
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QWidget *editor = FocusedEditor();
        if (key == Qt::Key_Escape && !editor && !QApplication::activePopupWidget())
            escapeToForm_ = true;
        // Outside the text boxes an arrow pans one step its way, or not at all at a bound.
        arrowStep_ = {};
        focusBefore_ = QApplication::focusWidget();
        // On the minimap the arrows move the view a screen at a time (checked below).
        if (!editor && !QApplication::activePopupWidget() && focusBefore_ != form_->imgMinimap) {
            const std::pair<Qt::Key, QPoint> arrows[] = {{Qt::Key_Left, {EdgeStep, 0}},
                                                         {Qt::Key_Right, {-EdgeStep, 0}},
                                                         {Qt::Key_Up, {0, EdgeStep}},
                                                         {Qt::Key_Down, {0, -EdgeStep}}};
            for (const auto &[arrow, step] : arrows) {
                if (key == arrow)
                    arrowStep_ = step;
            }
        }
        QTest::keyClick(win_, key, mods);
        // Keys other than typed text may edit the focused editor in ways of its own (cut,
        // paste, undo, delete); only the editor with the focus may change.
        if (editor == form_->mmoComments)
            comments_ = form_->mmoComments->toPlainText();
        else if (editor == form_->mmoCodeWindow)
            code_ = form_->mmoCodeWindow->text().toUtf8();
        Note(Kind::Key, QStringLiteral("key %1 mods %2 to %3")
                            .arg(QKeySequence(key).toString())
                            .arg(int(mods), 0, 16)
                            .arg(FocusName()));
    }
    void RandomKey()
    {
        static const Qt::Key keys[] = {
            Qt::Key_Escape,    Qt::Key_Escape,   Qt::Key_Space,  Qt::Key_Return,  Qt::Key_Enter,
            Qt::Key_Backspace, Qt::Key_Delete,   Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Left,
            Qt::Key_Right,     Qt::Key_Up,       Qt::Key_Down,   Qt::Key_Home,    Qt::Key_End,
            Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Insert, Qt::Key_F1,      Qt::Key_F5,
            Qt::Key_F10,       Qt::Key_F12,      Qt::Key_A,      Qt::Key_C,       Qt::Key_V,
            Qt::Key_X,         Qt::Key_Z,        Qt::Key_Y,      Qt::Key_Q,       Qt::Key_0,
            Qt::Key_9,         Qt::Key_Plus,     Qt::Key_Minus,  Qt::Key_Shift,   Qt::Key_Control,
            Qt::Key_Alt,       Qt::Key_Menu};
        const Qt::Key key = keys[Rnd(int(std::size(keys)))];
        Qt::KeyboardModifiers mods;
        if (key != Qt::Key_Escape) {
            if (Chance(15))
                mods |= Qt::ShiftModifier;
            if (Chance(8))
                mods |= Qt::ControlModifier;
            if (Chance(4))
                mods |= Qt::AltModifier;
        }
        Key(key, mods);
    }
    // One printable character into whatever has the focus; the editors' expected texts
    // follow it exactly.
    void TypeChar(char c)
    {
        // An open context menu takes the keys; the popup rule in Note() covers what it does.
        QWidget *editor = QApplication::activePopupWidget() ? nullptr : FocusedEditor();
        bool exact = true;
        if (editor == form_->mmoComments) {
            const QTextCursor tc = form_->mmoComments->textCursor();
            int s = tc.selectionStart(), e = tc.selectionEnd();
            if (s == e && form_->mmoComments->overwriteMode() && !tc.atBlockEnd())
                e = s + 1;
            comments_ = comments_.left(s) + QLatin1Char(c) + comments_.mid(e);
        } else if (editor == form_->mmoCodeWindow) {
            TSynMemo *m = form_->mmoCodeWindow;
            if (m->SendScintilla(QsciScintilla::SCI_GETSELECTIONS) != 1
                || m->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) {
                exact = false; // several carets type several copies
            } else {
                const int s = int(m->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
                int e = int(m->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
                if (s == e && m->SendScintilla(QsciScintilla::SCI_GETOVERTYPE) && s < code_.size()
                    && code_.at(s) != '\n' && code_.at(s) != '\r')
                    e = s + 1;
                code_ = code_.left(s) + c + code_.mid(e);
            }
        }
        QTest::keyClick(win_, c);
        if (!exact)
            code_ = form_->mmoCodeWindow->text().toUtf8();
        Note(Kind::Type, QStringLiteral("type '%1' to %2").arg(QLatin1Char(c)).arg(FocusName()));
    }
    void TypeText()
    {
        QList<TControl *> shown;
        for (TControl *e : {static_cast<TControl *>(form_->mmoComments),
                            static_cast<TControl *>(form_->mmoCodeWindow)}) {
            if (e->Widget()->isVisible())
                shown << e;
        }
        if (!shown.isEmpty() && !FocusedEditor()) {
            TControl *e = shown[Rnd(int(shown.size()))];
            ReleaseAll();
            BringIntoView(e->Widget());
            const QRect r = static_cast<QAbstractScrollArea *>(e->Widget())->viewport()->rect();
            const QPoint inside(r.left() + Rnd(std::max(1, r.width())),
                                r.top() + Rnd(std::max(1, r.height())));
            Move(static_cast<QAbstractScrollArea *>(e->Widget())->viewport()->mapTo(form_, inside));
            Click(Qt::LeftButton);
        }
        static const char printable[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789 ;:=.,()[]{}'+-*/<>_";
        for (int n = 1 + Rnd(8); n > 0; --n)
            TypeChar(printable[Rnd(int(sizeof printable) - 1)]);
    }

    void AnswerModalLoop()
    {
        if (answering_ || QThread::currentThread()->loopLevel() == 0)
            return;
        QWidget *popup = QApplication::activePopupWidget();
        const bool dragging = !form_->findChildren<QDrag *>().isEmpty();
        if (!popup && !dragging)
            return;
        answering_ = true;
        seen_[popup ? QStringLiteral("modal menu") : QStringLiteral("modal drag")]++;
        QTest::keyClick(popup ? popup->windowHandle() : win_, Qt::Key_Escape);
        answering_ = false;
    }

    // ---- guided actions: several events that reach somewhere a random walk rarely goes ----

    // Pans, the way a user would, until the control's centre lies in the open part of the
    // window: a jump on the minimap first, then ticks with the pointer on the edges.
    void BringIntoView(QWidget *w)
    {
        if (!form_->pnlWorkspace->isAncestorOf(w))
            return;
        if (Open(Centre(w)))
            return;
        const QPoint c = w->mapTo(form_->pnlWorkspace, w->rect().center())
                         - QPoint(form_->pnlWorkspace->ClientInset().left(),
                                  form_->pnlWorkspace->ClientInset().top());
        if (form_->pnlMiniMap->Width() > 0) {
            // The offset that puts the centre a third of the way into the window, read back
            // through the marker's scale into a point of the minimap.
            const QPoint marker =
                MarkerFromOffset(-(c - QPoint(W() / 3, H() / 3)), form_->pnlMiniMap->size(),
                                 form_->pnlWorkspace->size());
            const QPoint p =
                marker + QPoint(form_->bvlViewer->Width() / 2, form_->bvlViewer->Height() / 2);
            const QPoint clamped(std::clamp(p.x(), 0, form_->pnlMiniMap->ClientWidth() - 1),
                                 std::clamp(p.y(), 0, form_->pnlMiniMap->ClientHeight() - 1));
            Move(MiniMapToWindow(clamped));
            Click(Qt::LeftButton);
        }
        for (int ticks = 0; ticks < 200 && !Open(Centre(w)); ++ticks) {
            const QPoint q = Centre(w);
            QPoint edge(W() / 2, H() / 2);
            if (q.x() < kMargin)
                edge.setX(0);
            else if (q.x() >= W() - kMargin || UnderMinimap(q))
                edge.setX(W() - 1);
            if (q.y() < kMargin)
                edge.setY(0);
            else if (q.y() >= H() - kMargin || UnderMinimap(q))
                edge.setY(H() - 1);
            if (edge != pos_)
                Move(edge);
            const QPoint before = f_.Offset();
            PanTick();
            if (f_.Offset() == before)
                break; // at the pan limit: the control stays where it is
        }
    }
    void ClickControl()
    {
        QWidget *w = Chance(50) ? hot_[Rnd(int(hot_.size()))] : named_[Rnd(int(named_.size()))];
        ReleaseAll();
        BringIntoView(w);
        Move(Centre(w));
        Click(ClickButton());
    }
    void MinimapJump()
    {
        if (form_->pnlMiniMap->Width() == 0)
            return Move(RandomPoint());
        ReleaseAll();
        Move(MiniMapToWindow(
            {Rnd(form_->pnlMiniMap->ClientWidth()), Rnd(form_->pnlMiniMap->ClientHeight())}));
        Click(Qt::LeftButton);
    }
    // Grabs the loose class and carries it in a few steps, now and then towards the
    // container, otherwise anywhere; now and then the button stays down.
    void DragClass()
    {
        TImage *cls = form_->imgClassDisconnected;
        if (!cls->Visible())
            return ClickControl();
        ReleaseAll();
        BringIntoView(cls);
        Move(cls->mapTo(form_, QPoint(Rnd(cls->Width()), Rnd(cls->Height()))));
        const Qt::MouseButton b = Chance(70) ? Qt::LeftButton : RandomButton();
        Press(b);
        const QPoint target = Chance(40) ? form_->imgContainerEmpty->mapTo(
                                  form_, QPoint(105 + Rnd(81) - 40, 88 + Rnd(81) - 40))
                                         : RandomPoint();
        const QPoint from = pos_;
        const int steps = 2 + Rnd(10);
        for (int i = 1; i <= steps; ++i)
            Move(from + (target - from) * i / steps);
        if (Chance(80))
            Release(b);
    }

    static constexpr int kMargin = 30;
    QPoint Centre(QWidget *w) const { return w->mapTo(form_, w->rect().center()); }
    QPoint MiniMapToWindow(QPoint p) const { return ClientToWindow(form_->pnlMiniMap, p); }
    bool UnderMinimap(QPoint p) const
    {
        return form_->pnlMiniMap->geometry()
            .translated(form_->pnlBase->pos())
            .adjusted(-kMargin, -kMargin, 0, 0)
            .contains(p);
    }
    bool Open(QPoint p) const
    {
        return p.x() >= kMargin && p.x() < W() - kMargin && p.y() >= kMargin
               && p.y() < H() - kMargin && !UnderMinimap(p);
    }
    // The control that takes the pointer at a point of the window.
    QWidget *ControlAt(QPoint p) const
    {
        QWidget *at = form_->childAt(p);
        TControl *c = at ? TControl::ControlOf(at) : nullptr;
        return c ? c->Widget() : form_;
    }
    QWidget *FocusedEditor() const
    {
        return EditorOwning(qobject_cast<QWidget *>(win_->focusObject()));
    }
    // The editor a widget belongs to, across window boundaries: a context menu is a window
    // of its own whose parent is the editor.
    QWidget *EditorOwning(QWidget *w) const
    {
        for (; w; w = w->parentWidget()) {
            if (w == form_->mmoComments || w == form_->mmoCodeWindow)
                return w;
        }
        return nullptr;
    }
    QString FocusName() const
    {
        auto *fo = qobject_cast<QWidget *>(win_->focusObject());
        auto *c = fo ? TControl::ControlOf(fo) : nullptr;
        return c ? c->Name() : QStringLiteral("(none)");
    }

    // ---- the checker ----
    void Note(Kind kind, const QString &what, bool pointerUnknown = false)
    {
        const QPoint before = offset_;
        // While an editor's context menu is open, keys and clicks on the menu run its
        // commands (paste, delete, undo): that editor may change, and only that one.
        if (popupEditor_ == form_->mmoComments)
            comments_ = form_->mmoComments->toPlainText();
        else if (popupEditor_ == form_->mmoCodeWindow)
            code_ = form_->mmoCodeWindow->text().toUtf8();
        popupEditor_ = EditorOwning(QApplication::activePopupWidget());
        run_.recent.push_back(QStringLiteral("#%1 %2").arg(index_).arg(what));
        if (run_.recent.size() > 12)
            run_.recent.pop_front();
        Check(kind, pointerUnknown);
        ++index_;
        Tally(kind, before);
    }

    // What the run went through: printed at its end, and checked against the states that
    // matter (kMustReach).
    void Tally(Kind kind, QPoint offsetBefore)
    {
        static const char *const kinds[] = {"moves",     "moves in place", "presses",
                                            "releases",  "keys",           "typed",
                                            "pan ticks", "message ticks",  "messages"};
        seen_[QString::fromLatin1(kinds[int(kind)])]++;
        const std::pair<const char *, bool> states[] = {
            {"at level 2", ZoomLevel == 2},
            {"lit", form_->imgClassGlowYellow->Visible()},
            {"pinned", KeepClassDetails},
            {"dragging", DraggingClass},
            {"connected", form_->imgContainerFull->Visible()},
            {"code shown", form_->mmoCodeWindow->Visible()},
            {"mac shown", form_->imgMac->Visible()},
            {"menu open", QApplication::activePopupWidget() != nullptr},
            {"editor focused", FocusedEditor() != nullptr},
            {"quit asked", Application->Terminated()},
            {"view moved", f_.Offset() != offsetBefore}};
        for (const auto &[name, on] : states) {
            if (on)
                seen_[QString::fromLatin1(name)]++;
        }
    }

    void Fail(const QString &why) { throw StormFailure{why}; }
    void Expect(bool ok, const char *why)
    {
        if (!ok)
            Fail(QString::fromLatin1(why));
    }

    void Check(Kind kind, bool pointerUnknown = false)
    {
        TForm1 *f = form_;
        // Zoom: one class picture, the labels of its level and no other.
        Expect(ZoomLevel >= 0 && ZoomLevel <= 2, "zoom level out of 0..2");
        Expect(std::abs(ZoomLevel - zoom_) <= 1, "zoom level jumped by more than one");
        zoom_ = ZoomLevel;
        int pictures = 0;
        for (TImage *p : {f->imgClassSmall, f->imgClassMed, f->imgClassLarge})
            pictures += p->Visible();
        Expect(pictures == 1, "not exactly one class picture visible");
        Expect(ClassPictures[ZoomLevel]->Visible(), "the visible class picture is not the level's");
        bool any1 = false, any2 = false;
        for (TLabel *l : LevelControls[1]) {
            any1 |= l->Visible();
            Expect(l->Visible() == (ZoomLevel == 1), "a level-1 label disagrees with the level");
        }
        for (TLabel *l : LevelControls[2]) {
            any2 |= l->Visible();
            if (l != f->lblWin32 && l != f->lblMac)
                Expect(l->Visible() == (ZoomLevel == 2),
                       "a level-2 label disagrees with the level");
        }
        Expect(!(any1 && any2), "level-1 and level-2 labels visible together");
        // Two looks of one thing: never both.
        const std::pair<TControl *, TControl *> pairs[] = {
            {f->imgWin32, f->imgMac},
            {f->lblWin32, f->lblMac},
            {f->imgClassNoGlowYellow, f->imgClassGlowYellow},
            {f->imgClassNoGlowBlue, f->imgClassGlowBlue},
            {f->imgClassNoGlowGreen, f->imgClassGlowGreen},
            {f->imgContainerEmpty, f->imgContainerFull}};
        for (const auto &[a, b] : pairs) {
            if (a->Visible() && b->Visible())
                Fail(a->Name() + QStringLiteral(" and ") + b->Name()
                     + QStringLiteral(" visible together"));
        }
        const bool level2 = ZoomLevel == 2;
        Expect(f->imgWin32->Visible() == (level2 && !ShowMacVariant)
                   && f->lblWin32->Visible() == f->imgWin32->Visible()
                   && f->imgMac->Visible() == (level2 && ShowMacVariant)
                   && f->lblMac->Visible() == f->imgMac->Visible(),
               "platform sign does not match the level and the chosen platform");
        Expect(f->mmoCodeWindow->Visible() == (level2 && CodeWindowWanted),
               "code editor shown off the top level or against the toggle");

        // The highlight: all three classes and the details lit together, the pin only on a
        // lit class.
        const bool lit = f->imgClassGlowYellow->Visible();
        Expect(f->imgClassGlowBlue->Visible() == lit && f->imgClassGlowGreen->Visible() == lit
                   && f->imgClassNoGlowYellow->Visible() == !lit
                   && f->imgClassNoGlowBlue->Visible() == !lit
                   && f->imgClassNoGlowGreen->Visible() == !lit && f->lblIterator->Visible() == lit
                   && f->mmoComments->Visible() == lit,
               "highlight half lit");
        Expect(!KeepClassDetails || lit, "pinned while resting");
        // Right after the pointer has moved or been let go, the highlight follows it: lit
        // exactly when pinned or over the iterator class.
        if ((kind == Kind::Move || kind == Kind::Release) && held_ == Qt::NoButton) {
            QWidget *c = ControlAt(pos_);
            const bool overClass = c == f->imgClassNoGlowYellow || c == f->imgClassGlowYellow;
            // The keyboard focus on the class lights it as the pointer does, and its
            // description box, reached from the lit class, keeps it lit.
            QWidget *focus = QApplication::focusWidget();
            const bool focused = focus == f->imgClassNoGlowYellow || focus == f->imgClassGlowYellow
                                 || (focus == f->mmoComments && lit);
            Expect(lit == (KeepClassDetails || overClass || focused),
                   "highlight does not follow the pointer");
        }

        // The container: one look at a time, and once connected it stays connected.
        Expect(f->imgContainerEmpty->Visible() != f->imgContainerFull->Visible(),
               "container shows neither or both looks");
        Expect(!(connected_ && f->imgContainerEmpty->Visible()), "container emptied again");
        connected_ = f->imgContainerFull->Visible();
        Expect(f->imgClassDisconnected->Visible() || connected_, "class gone without connecting");
        Expect(!DraggingClass || held_ != Qt::NoButton, "class still dragged with no button held");
        Expect(!DraggingView || (held_ & (Qt::LeftButton | Qt::MiddleButton)),
               "view still dragged with neither the left nor the middle button held");

        // The view: moved only by pan ticks (by one step towards the pointer's edge) and
        // minimap clicks; the marker always where the offset puts it.
        const QPoint offset = f_.Offset();
        const QPoint moved = offset - offset_;
        if (kind == Kind::PanTick) {
            const QPoint p = pointerUnknown ? QPoint(-1, -1) : pos_;
            const auto stepOk = [](int d, bool low, bool high) {
                return d == 0 || (low && d == EdgeStep) || (high && d == -EdgeStep);
            };
            Expect(stepOk(moved.x(), p.x() == 0, p.x() == W() - 1)
                       && stepOk(moved.y(), p.y() == 0, p.y() == H() - 1),
                   "pan tick moved the view other than one step towards the pointer's edge");
        } else if (kind == Kind::Move && viewDragStep_ != QPoint()) {
            // Each axis follows the pointer's motion, or less of it at a bound.
            const auto follows = [](int d, int step) {
                return d == 0 || (d * step > 0 && std::abs(d) <= std::abs(step));
            };
            Expect(follows(moved.x(), viewDragStep_.x()) && follows(moved.y(), viewDragStep_.y()),
                   "dragged view did not follow the pointer");
        } else if (kind == Kind::Key && focusBefore_ == f->imgMinimap) {
            // The minimap's keys move the view within the bounds of edge panning.
            const QRect bounds = f->PanBounds();
            Expect(moved == QPoint()
                       || (bounds.contains(offset) && QApplication::focusWidget() == f->imgMinimap)
                       || focusBefore_ != QApplication::focusWidget(),
                   "minimap key moved the view out of the pan bounds");
        } else if (kind == Kind::Key && focusBefore_ != QApplication::focusWidget()) {
            // The focus moved to a control out of view: the view follows it.
            QWidget *focus = QApplication::focusWidget();
            Expect(moved == QPoint() || (focus && f->pnlWorkspace->isAncestorOf(focus)),
                   "view moved by a key that took the focus nowhere it needed to show");
        } else if (kind == Kind::Key && arrowStep_ != QPoint()) {
            Expect(moved == QPoint() || moved == arrowStep_,
                   "arrow key moved the view other than one step its way");
        } else if (moved != QPoint()) {
            // A click is a left press and release on one control, wherever in the
            // control's rectangle the release falls, even outside the minimap panel that
            // clips the marker.
            Expect(kind == Kind::Release && released_ == Qt::LeftButton && leftOnMinimap_,
                   "view moved by something other than a pan tick or a minimap click");
        }
        offset_ = offset;
        const QPoint marker =
            MarkerFromOffset(offset, f->pnlMiniMap->size(), f->pnlWorkspace->size());
        if (QPoint(f->bvlViewer->Left(), f->bvlViewer->Top()) != marker)
            Fail(QStringLiteral("marker at %1,%2 but the offset %3,%4 puts it at %5,%6")
                     .arg(f->bvlViewer->Left())
                     .arg(f->bvlViewer->Top())
                     .arg(offset.x())
                     .arg(offset.y())
                     .arg(marker.x())
                     .arg(marker.y()));

        // The status message: a running timer always has a text to show, and a closed one
        // leaves nothing behind.
        Expect(MessageTicks <= MessageCloseTick, "message ticks past the close tick");
        Expect(f->tmrMsg->Enabled() == !f->lblMsg->Caption().isEmpty(),
               "message timer and message text disagree");
        if (!f->tmrMsg->Enabled())
            Expect(MessageTicks == 0 && !MessageBlinkOn && f->lblMsg->Color() == f->Color(),
                   "closed message left its blink behind");

        // Typed text is never lost, whatever is shown or hidden.
        if (f->mmoComments->toPlainText() != comments_)
            Fail(QStringLiteral(
                     "description text changed:\n    got      \"%1\"\n    expected \"%2\"")
                     .arg(f->mmoComments->toPlainText(), comments_));
        if (f->mmoCodeWindow->text().toUtf8() != code_)
            Fail(QStringLiteral("code text changed:\n    got      \"%1\"\n    expected \"%2\"")
                     .arg(f->mmoCodeWindow->text(), QString::fromUtf8(code_)));

        // Esc quits from anywhere but the editors, which keep every key.
        Expect(Application->Terminated() == escapeToForm_,
               escapeToForm_ ? "Esc outside the editors did not quit"
                             : "quit without an Esc outside the editors");
    }

    FormFixture &f_;
    TForm1 *form_;
    QWindow *win_;
    Run &run_;
    QRandomGenerator &rng_;
    TNotifyEvent savedPan_, savedMsg_;
    QList<QWidget *> named_, hot_;
    QPoint pos_;
    QPoint viewDragStep_;
    Qt::MouseButtons held_;
    Qt::MouseButton released_ = Qt::NoButton;
    QWidget *grab_ = nullptr;
    bool leftOnMinimap_ = false;
    int &index_;
    QMap<QString, int> &seen_;
    int &timestamp_;
    QTimer modalGuard_;
    bool answering_ = false;
    // What the checker expects to persist from one event to the next.
    QString comments_;
    QByteArray code_;
    QPoint offset_;
    QPoint arrowStep_;
    // Where the keyboard focus was before the last key.
    QPointer<QWidget> focusBefore_;
    int zoom_ = 0;
    bool connected_ = false;
    bool escapeToForm_ = false;
    QWidget *popupEditor_ = nullptr;
};
} // namespace

class TestStorm : public QObject {
    Q_OBJECT
private slots:
    void storm_data();
    void storm();
};

void TestStorm::storm_data()
{
    QTest::addColumn<quint32>("seed");
    bool ok = false;
    const quint32 replay = qEnvironmentVariable("QUILLMERE_STORM_SEED").toUInt(&ok);
    if (ok) {
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(replay))) << replay;
        return;
    }
    // Each seed here reaches every state; a change of what an event does changes the walk, so
    // a seed that stops reaching one is replaced. Seeds 2 and 3 stopped reaching the code
    // editor once drags of the bare workspace moved the view and Tab left the description box.
    for (quint32 seed : {1u, 4u, 5u, 6u, 7u, 8u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestStorm::storm()
{
    QFETCH(quint32, seed);
    Run run(seed);
    try {
        while (run.index < kEventsPerSeed) {
            FormFixture f;
            if (const QSize size = WindowSizeFor(seed); size.isValid())
                f.SetWindowSize(size);
            Storm(f, run).Go(std::min(run.index + kEventsPerWindow, kEventsPerSeed));
        }
    } catch (const StormFailure &failure) {
        const QString message = QStringLiteral("seed %1, event %2: %3\n  last events:\n  %4\n"
                                               "  replay with QUILLMERE_STORM_SEED=%1")
                                    .arg(seed)
                                    .arg(run.index)
                                    .arg(failure.message, run.Recent());
        QFAIL(qPrintable(message));
    }
    qInfo().noquote() << run.Seen();
    // A replayed seed is for chasing a failure; the table's seeds are known to reach them all.
    if (!qEnvironmentVariableIsEmpty("QUILLMERE_STORM_SEED"))
        return;
    QStringList missed;
    for (const char *state : kMustReach) {
        if (run.seen.value(QString::fromLatin1(state)) == 0)
            missed << QString::fromLatin1(state);
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("seed %1 never reached: %2")
                                              .arg(seed)
                                              .arg(missed.join(QStringLiteral(", ")))));
}

QTEST_MAIN(TestStorm)
#include "tst_storm.moc"
