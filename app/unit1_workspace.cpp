// Workspace interactions: the hover highlight of the iterator class and the drag of a class
// into the container.
#include "unit1.h"

#include <QApplication>

// Switches the class pictures between a plain and a glowing set, and lets a class picture be
// dragged into the container. Pointer and focus handlers all go through SetClassHighlight, while a
// click on the glowing picture toggles KeepClassDetails, which blocks only the hiding. The drag
// hangs on DraggingClass: mouse down sets it, mouse move acts only while it is set, and a drop,
// mouse up or mouse leave clears it. imgClassDisconnectedPress reaches the connected state in one
// step, without a drag.
void TForm1::ShowClassDetails()
{
    lblIterator->Show();
    mmoComments->Show();
}

void TForm1::HideClassDetails()
{
    lblIterator->Hide();
    mmoComments->Hide();
}

void TForm1::ShowClassHighlight()
{
    ShowClassDetails();
    imgClassNoGlowBlue->Hide();
    imgClassNoGlowGreen->Hide();
    imgClassNoGlowYellow->Hide();
    imgClassGlowBlue->Show();
    imgClassGlowGreen->Show();
    imgClassGlowYellow->Show();
}

void TForm1::HideClassHighlight()
{
    HideClassDetails();
    imgClassNoGlowBlue->Show();
    imgClassNoGlowGreen->Show();
    imgClassNoGlowYellow->Show();
    imgClassGlowBlue->Hide();
    imgClassGlowGreen->Hide();
    imgClassGlowYellow->Hide();
}

// Showing is unconditional, but hiding yields to the pin: while KeepClassDetails is set, a leave
// changes nothing.
void TForm1::SetClassHighlight(bool Active)
{
    if (Active)
        ShowClassHighlight();
    else if (!KeepClassDetails)
        HideClassHighlight();
}

void TForm1::imgClassNoGlowYellowMouseEnter(TObject *) { SetClassHighlight(true); }
void TForm1::imgClassNoGlowYellowMouseLeave(TObject *) { SetClassHighlight(false); }
void TForm1::imgClassGlowYellowMouseEnter(TObject *) { SetClassHighlight(true); }
void TForm1::imgClassGlowYellowMouseLeave(TObject *) { SetClassHighlight(false); }
void TForm1::imgClassGlowYellowClick(TObject *)
{
    // Releasing the pin does not hide the glow by itself; the next leave or focus exit that calls
    // SetClassHighlight(false) does.
    KeepClassDetails = !KeepClassDetails;
    Announce(imgClassGlowYellow, KeepClassDetails ? QStringLiteral("TIterator highlight pinned")
                                                  : QStringLiteral("TIterator highlight released"));
}

void TForm1::imgClassNoGlowYellowEnter(TObject *) { SetClassHighlight(true); }
void TForm1::imgClassGlowYellowEnter(TObject *) { SetClassHighlight(true); }

// Leaving the lit class for its own description box keeps the highlight, as that box belongs
// to it; leaving for anywhere else is the pointer leaving the class.
void TForm1::imgClassGlowYellowExit(TObject *)
{
    if (QApplication::focusWidget() != mmoComments)
        SetClassHighlight(false);
}

void TForm1::mmoCommentsExit(TObject *)
{
    QWidget *now = QApplication::focusWidget();
    if (now != imgClassGlowYellow && now != imgClassNoGlowYellow)
        SetClassHighlight(false);
}

void TForm1::imgContainerEmptyMouseEnter(TObject *) {}

void TForm1::imgClassDisconnectedMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    DraggingClass = true;
}

void TForm1::imgClassDisconnectedMouseMove(TObject *, TShiftState, int, int)
{
    if (!DraggingClass)
        return;
    TImage *cls = imgClassDisconnected;
    // Centres the picture on the pointer: x 300 and a width of 80 give a Left of 260. Without a
    // position the old coordinate stays.
    if (const auto P = PointerPosIn(pnlWorkspace))
        cls->SetLeft(P->x() - cls->Width() / 2);
    if (const auto P = PointerPosIn(pnlWorkspace))
        cls->SetTop(P->y() - cls->Height() / 2);
    const TImage *box = imgContainerEmpty;
    // The comparisons are strict, so touching an edge is still outside: a box at 100 with width
    // 200 accepts a class of width 80 from Left 101 to 219.
    if (cls->Left() > box->Left() && cls->Left() + cls->Width() < box->Left() + box->Width()
        && cls->Top() > box->Top() && cls->Top() + cls->Height() < box->Top() + box->Height()) {
        // Must be read before the Hide below; it keeps a repeated drop into a connected container
        // from being announced again.
        const bool connecting = imgContainerEmpty->Visible();
        imgContainerEmpty->Hide();
        imgContainerFull->Show();
        DraggingClass = false;
        if (connecting)
            Announce(cls, QStringLiteral("Interfaced class connected to the container"));
    }
}

void TForm1::imgClassDisconnectedMouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    DraggingClass = false;
}

// The state a drop gives: the class strictly inside the container, in its middle, and the
// container connected.
void TForm1::imgClassDisconnectedPress(TObject *)
{
    TImage *cls = imgClassDisconnected;
    const TImage *box = imgContainerEmpty;
    cls->SetLeft(box->Left() + (box->Width() - cls->Width()) / 2);
    cls->SetTop(box->Top() + (box->Height() - cls->Height()) / 2);
    imgContainerEmpty->Hide();
    imgContainerFull->Show();
    DraggingClass = false;
    Announce(cls, QStringLiteral("Interfaced class connected to the container"));
}

void TForm1::imgClassDisconnectedMouseLeave(TObject *)
{
    DraggingClass = false;
    if (imgContainerFull->Visible())
        imgClassDisconnected->Hide();
}
