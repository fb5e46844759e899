// Workspace interactions: the hover highlight of the iterator class and the drag of a class
// into the container.
#include "unit1.h"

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
void TForm1::imgClassGlowYellowClick(TObject *) { KeepClassDetails = !KeepClassDetails; }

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
    if (const auto P = PointerPosIn(pnlWorkspace))
        cls->SetLeft(P->x() - cls->Width() / 2);
    if (const auto P = PointerPosIn(pnlWorkspace))
        cls->SetTop(P->y() - cls->Height() / 2);
    const TImage *box = imgContainerEmpty;
    if (cls->Left() > box->Left() && cls->Left() + cls->Width() < box->Left() + box->Width()
        && cls->Top() > box->Top() && cls->Top() + cls->Height() < box->Top() + box->Height()) {
        imgContainerEmpty->Hide();
        imgContainerFull->Show();
        DraggingClass = false;
    }
}

void TForm1::imgClassDisconnectedMouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    DraggingClass = false;
}

void TForm1::imgClassDisconnectedMouseLeave(TObject *)
{
    DraggingClass = false;
    if (imgContainerFull->Visible())
        imgClassDisconnected->Hide();
}
