// Navigation: the viewport onto the workspace, edge panning and the minimap.
#include "unit1.h"

#include "mouse.h"

#include <QtMath>
#include <algorithm>

#include <QGuiApplication>
#include <QWindow>

std::optional<QPoint> PointerPosIn(const TControl *Control)
{
    // A window that is not shown (minimised, on another desktop, unmapped) has no place on
    // the screen, though X still reads its origin as where it was: no pointer is in it.
    const QWindow *window = Control->Widget()->window()->windowHandle();
    if (!window || !window->isExposed() || window->visibility() == QWindow::Minimized)
        return std::nullopt;
    const std::optional<QPoint> screen = Mouse::CursorPos(window);
    if (!screen)
        return std::nullopt;
    return *screen - Control->ClientOrigin();
}

int RightEdge(const TControl *Control) { return Control->Left() + Control->Width(); }
int BottomEdge(const TControl *Control) { return Control->Top() + Control->Height(); }

void TForm1::PanLeft()
{
    const int L = pnlWorkspace->Left();
    if (L + EdgeStep < 0)
        pnlWorkspace->SetLeft(L + EdgeStep);
}

void TForm1::PanRight()
{
    if (RightEdge(pnlWorkspace) - EdgeStep > BaseView->Width())
        pnlWorkspace->SetLeft(pnlWorkspace->Left() - EdgeStep);
}

void TForm1::PanUp()
{
    const int T = pnlWorkspace->Top();
    if (T + EdgeStep < 0)
        pnlWorkspace->SetTop(T + EdgeStep);
}

void TForm1::PanDown()
{
    if (BottomEdge(pnlWorkspace) - EdgeStep > BaseView->Height())
        pnlWorkspace->SetTop(pnlWorkspace->Top() - EdgeStep);
}

void TForm1::PanAtEdges()
{
    // One pointer query serves the whole tick: the tests cannot see the pointer move in
    // between, and each query is a round trip to the display server.
    // A pointer the platform cannot locate pans nothing; reading it as (0, 0) would drift
    // the view to the workspace's top-left on its own.
    // While the bare workspace is dragged, the pointer holds the view: an edge step would
    // pull the content from under it.
    if (const std::optional<QPoint> p = DraggingView ? std::nullopt : PointerPosIn(BaseView)) {
        // A pointer beside the window (on another monitor) is not pushing against its edge:
        // each edge counts only while the pointer lies within the window on the other axis.
        const bool withinRows = p->y() >= 0 && p->y() < ClientHeight();
        const bool withinColumns = p->x() >= 0 && p->x() < BaseView->ClientWidth();
        if (withinRows) {
            if (p->x() == 0)
                PanLeft();
            else if (p->x() == BaseView->ClientWidth() - 1)
                PanRight();
        }
        if (withinColumns) {
            if (p->y() == 0)
                PanUp();
            else if (p->y() == ClientHeight() - 1)
                PanDown();
        }
    }
    SyncMinimapMarker();
}

void TForm1::tmrPanTimer(TObject *) { PanAtEdges(); }

// The arrow keys move the view by the same guarded steps as the screen edges, one step per
// press and per auto-repeat. Bound where Esc is: the text boxes keep their arrows.
void TForm1::FormKeyDown(TObject *, Word &Key, TShiftState)
{
    switch (Key) {
    case VK_LEFT: PanLeft(); break;
    case VK_RIGHT: PanRight(); break;
    case VK_UP: PanUp(); break;
    case VK_DOWN: PanDown(); break;
    default: return;
    }
    Key = 0;
    SyncMinimapMarker();
    AnnounceViewWhenPansRest();
}

void TForm1::AnnounceViewWhenPansRest()
{
    // Longer than a keyboard's delay before it repeats a held key (660 ms on X11's default):
    // a held arrow is one run of steps, said once it ends.
    constexpr int kRestMs = 750;
    if (!panRest_) {
        panRest_ = new QTimer(this);
        panRest_->setSingleShot(true);
        panRest_->setInterval(kRestMs);
        connect(panRest_, &QTimer::timeout, this, [this] { Announce(pnlWorkspace, ViewPlace()); });
    }
    panRest_->start();
}

QRect TForm1::PanBounds() const
{
    // The guarded steps from the start offset stop at the first offset of their 20-pixel
    // grid that leaves no more than a step beyond the far edge.
    const QPoint start(-10, -10);
    int left = start.x();
    while (left + pnlWorkspace->Width() - EdgeStep > BaseView->Width())
        left -= EdgeStep;
    int top = start.y();
    while (top + pnlWorkspace->Height() - EdgeStep > BaseView->Height())
        top -= EdgeStep;
    return QRect(QPoint(left, top), start);
}

void TForm1::ScrollIntoView(QWidget *Control)
{
    QWidget *workspace = pnlWorkspace;
    if (!workspace->isAncestorOf(Control))
        return;
    QWidget *view = pnlBase;
    const QRect r(Control->mapTo(view, QPoint(0, 0)), Control->size());
    const int margin = EdgeStep;
    const auto shift = [margin](int start, int length, int room) {
        if (start < margin || length > room - 2 * margin)
            return margin - start;
        if (start + length > room - margin)
            return room - margin - (start + length);
        return 0;
    };
    int dx = shift(r.x(), r.width(), view->width());
    int dy = shift(r.y(), r.height(), view->height());
    // The minimap lies over the viewport's bottom-right corner: a control under it moves up
    // above it.
    const QRect minimap = pnlMiniMap->geometry();
    if (pnlMiniMap->isVisible() && r.translated(dx, dy).intersects(minimap))
        dy = std::min(dy, minimap.top() - margin - (r.y() + r.height()));
    if (dx == 0 && dy == 0)
        return;
    MoveViewBy(QPoint(dx, dy));
}

bool TForm1::MoveViewBy(QPoint Delta)
{
    const QRect bounds = PanBounds();
    const int L = pnlWorkspace->Left(), T = pnlWorkspace->Top();
    const int left =
        std::clamp(L + Delta.x(), std::min(bounds.left(), L), std::max(bounds.right(), L));
    const int top =
        std::clamp(T + Delta.y(), std::min(bounds.top(), T), std::max(bounds.bottom(), T));
    pnlWorkspace->SetLeft(left);
    pnlWorkspace->SetTop(top);
    SyncMinimapMarker();
    return left != L || top != T;
}

void TForm1::pnlWorkspaceMouseWheel(TObject *, TShiftState Shift, QPoint WheelDelta,
                                    QPoint PixelDelta, bool &Handled)
{
    // Ctrl+wheel asks for a zoom, which this view does not do by the wheel: left alone.
    if (Shift & Qt::ControlModifier)
        return;
    Handled = true;
    // The display server's values are outside input: however large, they take the view no
    // further than its bound, and the arithmetic below stays in range.
    static constexpr int kLargest = 1 << 20;
    const auto bounded = [](QPoint p) {
        return QPoint(std::clamp(p.x(), -kLargest, kLargest),
                      std::clamp(p.y(), -kLargest, kLargest));
    };
    PixelDelta = bounded(PixelDelta);
    WheelDelta = bounded(WheelDelta);
    QPoint move;
    if (!PixelDelta.isNull()) {
        // A touchpad (and the momentum the platform sends after it): the content follows the
        // fingers pixel for pixel.
        move = PixelDelta;
    } else {
        QPoint angle = WheelDelta;
        // Shift turns a vertical wheel sideways (where the platform has not done so already).
        if ((Shift & Qt::ShiftModifier) && angle.x() == 0)
            angle = QPoint(angle.y(), 0);
        WheelRemainder += angle * WheelNotchStep;
        move = QPoint(WheelRemainder.x() / WheelNotch, WheelRemainder.y() / WheelNotch);
        WheelRemainder -= move * WheelNotch;
    }
    MoveViewBy(move);
}

// X and Y count from the workspace's own corner, which moves with the drag: the pointer's
// place in the viewport is the workspace's offset plus them.
void TForm1::pnlWorkspaceMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (DraggingView || (Button != mbLeft && Button != mbMiddle))
        return;
    // Only the first button down starts it: with another one held, the pointer belongs to
    // the control that one pressed, and this button's release goes there.
    const Qt::MouseButton button = Button == mbLeft ? Qt::LeftButton : Qt::MiddleButton;
    if (QGuiApplication::mouseButtons() != button)
        return;
    DraggingView = true;
    ViewDragButton = Button;
    ViewDragOffset = QPoint(pnlWorkspace->Left(), pnlWorkspace->Top());
    ViewDragStart = ViewDragOffset + QPoint(X, Y);
    ViewDragLeft = ViewDragOffset;
    ViewDragPointer = ViewDragStart;
    pnlWorkspace->SetSurfaceCursor(Qt::ClosedHandCursor);
}

void TForm1::pnlWorkspaceMouseMove(TObject *, TShiftState, int X, int Y)
{
    if (!DraggingView)
        return;
    // A release the window never heard (a grab taken by another program) ends the drag.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        DraggingView = false;
        pnlWorkspace->SetSurfaceCursor(Qt::OpenHandCursor);
        return;
    }
    const QPoint offset(pnlWorkspace->Left(), pnlWorkspace->Top());
    const QPoint pointer = offset + QPoint(X, Y);
    // Something else moved the view since the drag's last move: take hold again where the
    // pointer was then, so the content goes on following the pointer from where it is.
    if (offset != ViewDragLeft) {
        ViewDragOffset = offset;
        ViewDragStart = ViewDragPointer;
    }
    // The point grabbed stays under the pointer, as far as the bounds let it.
    const QPoint target = ViewDragOffset + (pointer - ViewDragStart);
    if (target != offset)
        MoveViewBy(target - offset);
    ViewDragLeft = QPoint(pnlWorkspace->Left(), pnlWorkspace->Top());
    ViewDragPointer = pointer;
}

void TForm1::pnlWorkspaceMouseUp(TObject *, TMouseButton Button, TShiftState, int, int)
{
    if (!DraggingView || Button != ViewDragButton)
        return;
    DraggingView = false;
    pnlWorkspace->SetSurfaceCursor(Qt::OpenHandCursor);
}

QString TForm1::ViewPlace() const
{
    const QRect bounds = PanBounds();
    const auto share = [](int at, int from, int to) {
        if (from == to)
            return 0;
        return std::clamp(qRound(100.0 * (from - at) / (from - to)), 0, 100);
    };
    return QStringLiteral("View %1% across, %2% down")
        .arg(share(pnlWorkspace->Left(), bounds.right(), bounds.left()))
        .arg(share(pnlWorkspace->Top(), bounds.bottom(), bounds.top()));
}

void TForm1::imgMinimapKeyDown(TObject *, Word &Key, TShiftState)
{
    const QRect bounds = PanBounds();
    const int screenWidth = BaseView->ClientWidth(), screenHeight = BaseView->ClientHeight();
    QPoint offset(pnlWorkspace->Left(), pnlWorkspace->Top());
    switch (Key) {
    case VK_LEFT: offset.rx() += screenWidth; break;
    case VK_RIGHT: offset.rx() -= screenWidth; break;
    case VK_UP:
    case VK_PRIOR: offset.ry() += screenHeight; break;
    case VK_DOWN:
    case VK_NEXT: offset.ry() -= screenHeight; break;
    case VK_HOME: offset = bounds.bottomRight(); break;
    case VK_END: offset = bounds.topLeft(); break;
    default: return;
    }
    Key = 0;
    // Within the bounds of edge panning; the minimap's click alone goes beyond them.
    offset.setX(std::clamp(offset.x(), bounds.left(), bounds.right()));
    offset.setY(std::clamp(offset.y(), bounds.top(), bounds.bottom()));
    pnlWorkspace->SetLeft(offset.x());
    pnlWorkspace->SetTop(offset.y());
    SyncMinimapMarker();
    Announce(imgMinimap, ViewPlace());
}

void TForm1::SyncMinimapMarker()
{
    const QPoint marker = MarkerFromOffset({pnlWorkspace->Left(), pnlWorkspace->Top()},
                                           pnlMiniMap->size(), pnlWorkspace->size());
    bvlViewer->SetLeft(marker.x());
    bvlViewer->SetTop(marker.y());
}

void TForm1::imgMinimapClick(TObject *)
{
    const std::optional<QPoint> P = PointerPosIn(pnlMiniMap);
    if (!P)
        return;
    bvlViewer->SetLeft(P->x() - bvlViewer->Width() / 2);
    bvlViewer->SetTop(P->y() - bvlViewer->Height() / 2);
    const QPoint offset = OffsetFromMarker({bvlViewer->Left(), bvlViewer->Top()},
                                           pnlMiniMap->size(), pnlWorkspace->size());
    pnlWorkspace->SetLeft(offset.x());
    pnlWorkspace->SetTop(offset.y());
    SyncMinimapMarker();
    Announce(imgMinimap, ViewPlace());
}
