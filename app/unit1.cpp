// Application shell: module-level state, window creation, Esc.
#include "unit1.h"

#include "resources/form1_layout.h"

#include <QGuiApplication>

TForm1 *Form1 = nullptr;

int ZoomLevel = 0;
std::array<TImage *, 3> ClassPictures{};
std::array<QList<TLabel *>, 3> LevelControls;
bool ShowMacVariant = false;
bool CodeWindowWanted = false;
TControl *BaseView = nullptr;
bool KeepClassDetails = false;
bool DraggingClass = false;
QPoint WheelRemainder;
bool DraggingView = false;
TMouseButton ViewDragButton = mbLeft;
QPoint ViewDragStart;
QPoint ViewDragOffset;
QPoint ViewDragPointer;
QPoint ViewDragLeft;

TForm1::TForm1(QWidget *parent) : TForm(parent) {}

void Unit1::Initialize()
{
    ZoomLevel = 0;
    ClassPictures = {};
    for (auto &list : LevelControls)
        list.clear();
    ShowMacVariant = false;
    CodeWindowWanted = false;
    BaseView = nullptr;
    MessageTicks = 0;
    MessageBlinkOn = false;
    KeepClassDetails = false;
    DraggingClass = false;
    WheelRemainder = {};
    DraggingView = false;
    ViewDragButton = mbLeft;
    ViewDragStart = {};
    ViewDragOffset = {};
    ViewDragPointer = {};
    ViewDragLeft = {};
    RegisterLayout(QStringLiteral("TForm1"), &LoadForm1Layout);
}

void Unit1::Finalize()
{
    for (auto &list : LevelControls)
        list.clear();
}

void TForm1::FormCreate(TObject *)
{
    BaseView = pnlBase;
    SetBorderStyle(bsNone);
    SetWindowState(wsMaximized);
    BaseView->SetAlign(alClient);
    pnlWorkspace->SetLeft(-10);
    pnlWorkspace->SetTop(-10);
    ShowStatusMessage(QStringLiteral("Press 'Esc' to quit."));
    FillClassPictures();
    FillLevelControls();
    ApplyZoomLevel(0);
    SetClassHighlight(false);
    SyncMinimapMarker();
    // Double buffering for the minimap and the workspace needs no step: Qt paints every
    // widget into the window's back buffer and shows it in one operation.
}

void TForm1::FormKeyPress(TObject *, char &Key)
{
    if (Key == 27)
        Application->Terminate();
}

void TForm1::pnlWorkspaceClick(TObject *) {}

void TForm1::FormActiveControlChange(TObject *Sender)
{
    // A control that takes the focus by a click lies under the pointer already, and the mouse
    // moves the view only at the screen's edges and on the minimap. The focus given back when
    // the window becomes active again (Alt+Tab, a click on it) leaves the view where the user
    // left it, though the control may have been panned out of view since.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || TFocusScope::ByPointer())
        return;
    if (LastFocusReason() == Qt::ActiveWindowFocusReason
        || LastFocusReason() == Qt::MouseFocusReason)
        return;
    if (auto *control = qobject_cast<QWidget *>(Sender))
        ScrollIntoView(control);
}
