// Navigation: the viewport onto the workspace, edge panning and the minimap.
#include "unit1.h"

#include "mouse.h"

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
    if (const std::optional<QPoint> p = PointerPosIn(BaseView)) {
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
}
