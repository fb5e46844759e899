#pragma once
// Unit1: the main window TForm1, its module-level state, and the helpers its methods share.
// The methods are grouped by subsystem in unit1_*.cpp; the layout that fills the members and
// binds the handlers is app/resources/form1_layout.cpp.

#include "accessibilityevents.h"
#include "forms.h"
#include "minimap.h"

#include <QList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

// Only the units that use these include their headers (editor.h pulls in QScintilla).
class TLine;
class TSynFreePascalSyn;
class TSynMemo;

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // ---- components, filled by the layout ----
    // The window's frame.
    TLabel *lblMsg{};
    TPanel *pnlBase{};
    TGroupBox *pnlWorkspace{};
    TPanel *pnlMiniMap{};
    TTimer *tmrPan{};
    TTimer *tmrMsg{};
    TSynFreePascalSyn *SynFreePascalSyn1{};
    // The minimap panel.
    TImage *imgMinimap{}, *bvlViewer{};
    TLabel *Label11{}, *Label12{}, *Label13{}, *Label14{};
    // The workspace.
    TBevel *Bevel6{}, *Bevel2{}, *Bevel3{}, *Bevel1{}, *Bevel4{}, *Bevel5{};
    TLine *Line32{}, *Line31{}, *Line27{}, *Line24{}, *Line18{}, *Line17{}, *Line1{}, *Line2{},
        *Line3{}, *Line4{}, *Line5{}, *Line6{}, *Line7{}, *Line8{}, *Line9{}, *Line10{}, *Line11{},
        *Line12{}, *Line13{}, *Line14{}, *Line15{}, *Line16{}, *Line19{}, *Line20{}, *Line21{},
        *Line22{}, *Line23{}, *Line25{}, *Line26{}, *Line28{}, *Line29{}, *Line30{}, *Line33{},
        *Line34{}, *Line35{}, *Line36{}, *Line37{}, *Line38{}, *Line39{}, *Line40{}, *Line41{},
        *Line42{};
    TImage *imgClassLarge{}, *Image1{}, *imgClassNoGlowGreen{}, *Image3{}, *Image4{},
        *imgClassMed{}, *Image6{}, *Image7{}, *Image8{}, *imgClassNoGlowYellow{}, *Image10{},
        *Image11{}, *imgClassNoGlowBlue{}, *Image13{}, *Image14{}, *Image15{}, *Image16{},
        *Image17{}, *Image18{}, *Image19{}, *Image20{}, *Image21{}, *Image22{}, *Image23{},
        *Image24{}, *Image25{}, *Image26{}, *Image27{}, *Image28{}, *Image29{}, *Image30{},
        *Image31{}, *Image32{}, *Image33{}, *Image34{}, *Image35{}, *Image36{}, *Image37{},
        *Image38{}, *Image39{}, *Image40{}, *Image41{}, *Image42{}, *Image43{}, *imgClassSmall{},
        *imgMac{}, *imgWin32{}, *imgClassGlowGreen{}, *imgClassGlowBlue{}, *imgClassGlowYellow{},
        *imgContainerFull{}, *imgContainerEmpty{}, *imgClassDisconnected{};
    TLabel *Label1{}, *Label2{}, *Label3{}, *lblProc{}, *lblFunc{}, *lblProc1{}, *lblProc2{},
        *lblFunc1{}, *lblProc3{}, *lblWin32{}, *lblMac{}, *lblMed1{}, *lblMethod1{}, *lblMethod2{},
        *lblMethod3{}, *lblMethod4{}, *lblMethod5{}, *lblMed2{}, *lblMed3{}, *lblMed4{}, *lblMed5{},
        *lblMed6{}, *lblScanner{}, *lblOptions{}, *lblExpose{}, *Label4{}, *Label5{}, *Label6{},
        *Label7{}, *Label8{}, *Label9{}, *Label10{}, *lblIterator{}, *Label15{};
    TSynMemo *mmoCodeWindow{};
    TMemo *mmoComments{};
    TButton *Button1{}, *Button2{};

    // ---- application shell (unit1.cpp) ----
    void FormCreate(TObject *Sender);
    void FormKeyPress(TObject *Sender, char &Key);
    void pnlWorkspaceClick(TObject *Sender);
    // The keyboard focus moved: the control it reached comes into view.
    void FormActiveControlChange(TObject *Sender);

    // ---- zoom levels (unit1_zoom.cpp) ----
    void FillClassPictures();
    void SetLevelControls(int Level, const QList<TLabel *> &Labels);
    void FillLevelControls();
    void ApplyZoomLevel(int Level);
    void UpdateCodeWindow();
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void imgWin32Click(TObject *Sender);
    void imgMacClick(TObject *Sender);
    void lblMethod5Click(TObject *Sender);

    // ---- navigation (unit1_navigation.cpp) ----
    void PanLeft();
    void PanRight();
    void PanUp();
    void PanDown();
    void PanAtEdges();
    void tmrPanTimer(TObject *Sender);
    void SyncMinimapMarker();
    void imgMinimapClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    // The keyboard's way to the minimap: the arrows move the view a screen at a time, Home
    // and End to its two far corners.
    void imgMinimapKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    // Moves the view so that a control of the workspace lies wholly in it, clear of the
    // minimap where the bounds allow, within the bounds of edge panning.
    void ScrollIntoView(QWidget *Control);
    // The offsets edge panning reaches from the start: left, top at the start corner, right,
    // bottom at the far one.
    QRect PanBounds() const;
    // Moves the workspace by Delta within those bounds (an offset already beyond them, after a
    // minimap jump, moves no further out), and re-places the marker. True if it moved.
    bool MoveViewBy(QPoint Delta);
    // The wheel and the touchpad move the view; a drag of the bare workspace (left or middle
    // button, or one finger) carries it along with the pointer.
    void pnlWorkspaceMouseWheel(TObject *Sender, TShiftState Shift, QPoint WheelDelta,
                                QPoint PixelDelta, bool &Handled);
    void pnlWorkspaceMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void pnlWorkspaceMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void pnlWorkspaceMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Where the view is, as a reader hears it.
    QString ViewPlace() const;
    // Says where the view is once the arrow keys rest: one message for a run of steps.
    void AnnounceViewWhenPansRest();

    // ---- status message (unit1_status.cpp) ----
    void ShowStatusMessage(const QString &Text);
    void tmrMsgTimer(TObject *Sender);

    // ---- workspace interactions (unit1_workspace.cpp) ----
    void ShowClassDetails();
    void HideClassDetails();
    void ShowClassHighlight();
    void HideClassHighlight();
    void SetClassHighlight(bool Active);
    void imgClassNoGlowYellowMouseEnter(TObject *Sender);
    void imgClassNoGlowYellowMouseLeave(TObject *Sender);
    void imgClassGlowYellowClick(TObject *Sender);
    void imgClassGlowYellowMouseEnter(TObject *Sender);
    void imgClassGlowYellowMouseLeave(TObject *Sender);
    void imgContainerEmptyMouseEnter(TObject *Sender);
    void imgClassDisconnectedMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift,
                                       int X, int Y);
    void imgClassDisconnectedMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void imgClassDisconnectedMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                                     int Y);
    void imgClassDisconnectedMouseLeave(TObject *Sender);
    // The keyboard's way to the highlight: the focus on TIterator lights it as the pointer
    // does, Space or Enter pins it (the lit class's click).
    void imgClassNoGlowYellowEnter(TObject *Sender);
    void imgClassGlowYellowEnter(TObject *Sender);
    void imgClassGlowYellowExit(TObject *Sender);
    void mmoCommentsExit(TObject *Sender);
    // The keyboard's way to the drop: Space or Enter connects the class to the container.
    void imgClassDisconnectedPress(TObject *Sender);

private:
    QTimer *panRest_ = nullptr;
};

// ---- module-level state of Unit1 ----
extern TForm1 *Form1;

extern int ZoomLevel;
extern std::array<TImage *, 3> ClassPictures;
extern std::array<QList<TLabel *>, 3> LevelControls;
extern bool ShowMacVariant;
extern bool CodeWindowWanted;

extern TControl *BaseView;
constexpr int EdgeStep = 20;
// One wheel notch (120 eighths of a degree) moves the view three edge steps: a large canvas
// is crossed in a few dozen notches, and one notch still moves less than a tenth of a screen.
constexpr int WheelNotch = 120;
constexpr int WheelNotchStep = 3 * EdgeStep;
// What high-resolution wheels sent short of a whole pixel, in 1/WheelNotch pixels, kept for
// the next turn; per axis.
extern QPoint WheelRemainder;
// The bare workspace follows the pointer: where the drag took hold, in the viewport's
// coordinates, and the workspace offset then; and the pointer and the offset as the drag last
// left them, so a move by anything else (a key, the wheel, a focus scrolled into view) takes
// hold again where the pointer is instead of jumping back.
extern bool DraggingView;
extern TMouseButton ViewDragButton;
extern QPoint ViewDragStart;
extern QPoint ViewDragOffset;
extern QPoint ViewDragPointer;
extern QPoint ViewDragLeft;

constexpr std::uint8_t MessageCloseTick = 50;
constexpr std::uint8_t MessageBlinkTicks = 10;
extern std::uint8_t MessageTicks;
extern bool MessageBlinkOn;
extern const TColor MessageBlinkColours[2];

extern bool KeepClassDetails;
extern bool DraggingClass;

// The pointer's position in Control's client coordinates, or nothing when the platform
// cannot tell where the pointer is.
std::optional<QPoint> PointerPosIn(const TControl *Control);
// The first column right of, and the first row below, a control, in its parent's client area.
int RightEdge(const TControl *Control);
int BottomEdge(const TControl *Control);

namespace Unit1 {
// Unit initialisation: puts all module-level state to its start values and registers the
// built-in layout of TForm1.
void Initialize();
// Unit finalisation: releases the level lists.
void Finalize();
} // namespace Unit1
