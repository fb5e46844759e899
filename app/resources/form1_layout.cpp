// The built-in layout of TForm1: every component of the window, one line each, in creation
// order (which is also the stacking order among siblings), depth first. Each line binds a
// member of TForm1 and names its handlers as member functions, so the compiler checks both.
#include "form1_layout.h"

#include "editor.h"
#include "line.h"

#include <algorithm>
#include <type_traits>

namespace {
using F = TForm1;
using Notify = void (F::*)(TObject *);
using KeyPress = void (F::*)(TObject *, char &);
using Mouse = void (F::*)(TObject *, TMouseButton, TShiftState, int, int);
using MouseMove = void (F::*)(TObject *, TShiftState, int, int);
using KeyDown = void (F::*)(TObject *, Word &, TShiftState);
using MouseWheel = void (F::*)(TObject *, TShiftState, QPoint, QPoint, bool &);

// The parent a record asks for, turned into a widget by HostWidget when the record is reached. The
// three panels are themselves created by records, so a panel's line has to stand before the lines
// placed in it.
enum class Host { None, Form, Base, Workspace, MiniMap };
// FontOf gives the face and FontColorOf the colour. Member, Comment and Code share one plain font
// and differ in colour alone: blue, green and black. Default leaves a label's font and colour as
// its constructor set them.
enum class FontKind { Default, Keyword, Member, MemberUnderlined, Comment, Code };

// What the program reads of each component. The designed layout holds a few more values with
// no counterpart in Qt, left out here: double buffering (Qt paints every widget through the
// window's back buffer anyway), and the highlighter's nested comments and its disabled flag
// (QScintilla's Pascal lexer has no such switch, and the designed program colours the code
// even with the highlighter marked disabled).
struct Rec {
    // Becomes the component's object name, and the name under which Form1LayoutBindings lists its
    // handlers. For components the C macro takes it from the member's identifier, so the two
    // cannot drift apart.
    const char *name = nullptr;
    Host parent = Host::None;
    // Builds the component and stores it in its TForm1 member. It stays null for the form's own
    // record, and LoadForm1Layout tells that record from the others by this null.
    QObject *(*create)(F &form, QWidget *parent) = nullptr;
    // Set by At alone. Without it ApplyControl leaves the geometry as the constructor made it,
    // rather than shrinking the control to the zero sizes below.
    bool hasBounds = false;
    int left = 0, top = 0, width = 0, height = 0;
    const char *caption = nullptr;
    FontKind font = FontKind::Default;
    const char *picture = nullptr;
    bool stretch = false;
    bool visible = true;
    // Set by Color alone, so a record that names no colour leaves the control's own in place, and
    // even clNone could be asked for explicitly.
    bool hasColor = false;
    TColor color = clNone;
    TLineDirection direction = drLeftRight;
    int lineWidth = 0;
    // Place among the tab stops of the same parent. The default -1 keeps a control out of the sort
    // in LoadForm1Layout, which takes values from 0 up; the chain written out by hand there can
    // still include it.
    int tabOrder = -1;
    TAlign align = alNone;
    // ApplyControl treats this same pair as nothing to set, so the default here and the test there
    // have to change together.
    TAnchors anchors = akLeft | akTop;
    TBorderStyle border = bsNone;
    // A list ended by a null pointer, which is where LinesOf stops. A null list means no lines.
    const char *const *lines = nullptr;
    // ApplyKind hands it to timers alone. Both timer lines of the layout set it through Timer, so
    // -1 just marks a record without an interval.
    int interval = -1;
    bool enabled = true;
    const char *accessibleName = nullptr;
    const char *accessibleDescription = nullptr;
    bool announces = false;
    bool clickNeedsPointer = false;
    bool tabStop = false;
    // The address of a flag that lives elsewhere, not a copy of its value. The control can follow
    // later changes, and the flag has to outlive the control.
    const bool *checkedBy = nullptr;
    // Null means no handler: the control's event is left unset and Form1LayoutBindings lists
    // nothing for it. A new event needs a field here, a setter, a binding step in ApplyControl or
    // LoadForm1Layout, and a line in Form1LayoutBindings; the compiler does not notice if one of
    // them is forgotten.
    Notify onEnter = nullptr, onExit = nullptr, onPress = nullptr, onActiveControlChange = nullptr;
    Notify onClick = nullptr, onMouseEnter = nullptr, onMouseLeave = nullptr, onTimer = nullptr;
    Notify onCreate = nullptr;
    KeyPress onKeyPress = nullptr;
    KeyDown onKeyDown = nullptr;
    Mouse onMouseDown = nullptr, onMouseUp = nullptr;
    MouseMove onMouseMove = nullptr;
    MouseWheel onMouseWheel = nullptr;

    // Like the setters after it, returns the record itself so that calls can be chained on the
    // temporary that Make returns. The finished record is copied into kLayout before that
    // temporary goes away.
    Rec &At(int l, int t, int w, int h)
    {
        hasBounds = true;
        // Relative to the parent, and negative values are valid: pnlWorkspace starts at -2411,
        // -34, so its point 2411, 34 lies at the top left of pnlBase.
        left = l;
        top = t;
        width = w;
        height = h;
        return *this;
    }
    // Keeps the pointer and not the text, so the caption has to be a literal or an array that
    // lives as long as kLayout. The same goes for the picture name, the lines and the accessible
    // texts.
    Rec &Caption(const char *c)
    {
        caption = c;
        return *this;
    }
    Rec &Font(FontKind f)
    {
        font = f;
        return *this;
    }
    // Takes the name of a built-in picture. "class-plain" has a second effect: if the record has
    // no accessible name, ApplyKind calls the image "Class", and LoadForm1Layout later numbers it
    // within its group.
    Rec &Pic(const char *p)
    {
        picture = p;
        return *this;
    }
    Rec &Stretched()
    {
        stretch = true;
        return *this;
    }
    // Used for imgContainerFull, which has the same bounds as imgContainerEmpty, so the window
    // starts with the empty container in view.
    Rec &Hidden()
    {
        visible = false;
        return *this;
    }
    Rec &Color(TColor c)
    {
        hasColor = true;
        color = c;
        return *this;
    }
    Rec &Dir(TLineDirection d)
    {
        direction = d;
        return *this;
    }
    Rec &PenWidth(int w)
    {
        lineWidth = w;
        return *this;
    }
    // The number counts within one parent. pnlBase, pnlWorkspace and mmoCodeWindow can all have 0,
    // because each has a different parent.
    Rec &Tab(int t)
    {
        tabOrder = t;
        return *this;
    }
    Rec &Aligned(TAlign a)
    {
        align = a;
        return *this;
    }
    Rec &Anchored(TAnchors a)
    {
        anchors = a;
        return *this;
    }
    Rec &Border(TBorderStyle b)
    {
        border = b;
        return *this;
    }
    Rec &Lines(const char *const *l)
    {
        lines = l;
        return *this;
    }
    // The flag decides whether the timer starts enabled. tmrPan gets 1 ms and starts enabled;
    // tmrMsg gets 100 ms and starts disabled, so it has to be enabled elsewhere before it ticks.
    Rec &Timer(int ms, bool on)
    {
        interval = ms;
        enabled = on;
        return *this;
    }
    // A null name leaves the widget's accessible name alone and adds just the description, as for
    // Button1 and lblMethod5. A second call on the same record would overwrite both, and clear the
    // description if it is left out.
    Rec &Says(const char *name, const char *description = nullptr)
    {
        accessibleName = name;
        accessibleDescription = description;
        return *this;
    }
    Rec &Announced()
    {
        announces = true;
        return *this;
    }
    // The click handler reads where the pointer is.
    Rec &ClickAtPointer()
    {
        clickNeedsPointer = true;
        return *this;
    }
    // The keyboard reaches the control with Tab.
    Rec &TabStop()
    {
        // Separate from Tab(): this flag makes ApplyControl call SetTabStop, while the number
        // given to Tab() only sorts a control among its siblings.
        tabStop = true;
        return *this;
    }
    // A toggle, checked while the flag is set.
    Rec &Checks(const bool *flag)
    {
        checkedBy = flag;
        return *this;
    }
    Rec &OnEnter(Notify h)
    {
        onEnter = h;
        return *this;
    }
    Rec &OnExit(Notify h)
    {
        onExit = h;
        return *this;
    }
    Rec &OnPress(Notify h)
    {
        onPress = h;
        return *this;
    }
    Rec &OnActiveControlChange(Notify h)
    {
        onActiveControlChange = h;
        return *this;
    }
    Rec &OnClick(Notify h)
    {
        onClick = h;
        return *this;
    }
    Rec &OnMouseEnter(Notify h)
    {
        onMouseEnter = h;
        return *this;
    }
    Rec &OnMouseLeave(Notify h)
    {
        onMouseLeave = h;
        return *this;
    }
    Rec &OnMouseDown(Mouse h)
    {
        onMouseDown = h;
        return *this;
    }
    Rec &OnMouseMove(MouseMove h)
    {
        onMouseMove = h;
        return *this;
    }
    Rec &OnMouseUp(Mouse h)
    {
        onMouseUp = h;
        return *this;
    }
    Rec &OnMouseWheel(MouseWheel h)
    {
        onMouseWheel = h;
        return *this;
    }
    Rec &OnKeyPress(KeyPress h)
    {
        onKeyPress = h;
        return *this;
    }
    Rec &OnKeyDown(KeyDown h)
    {
        onKeyDown = h;
        return *this;
    }
    Rec &OnTimer(Notify h)
    {
        onTimer = h;
        return *this;
    }
    Rec &OnCreate(Notify h)
    {
        onCreate = h;
        return *this;
    }
};

// Takes the class out of a pointer to member: &F::Bevel1 is a TBevel *F::*, so type is TBevel. The
// primary template has no definition, so a member that is not a pointer stops the build.
template <class> struct MemberOf;
template <class T> struct MemberOf<T * F::*> {
    using type = T;
};

// A component of the layout: its class comes from the type of the member it fills.
template <auto Member> Rec Make(const char *name, Host parent)
{
    using T = typename MemberOf<decltype(Member)>::type;
    Rec r;
    r.name = name;
    r.parent = parent;
    // Member is a template argument and not a captured variable, so the lambda captures nothing
    // and converts to the plain function pointer that create holds.
    r.create = [](F &form, QWidget *parentWidget) -> QObject * {
        T *component;
        // A widget is built inside its host. An object that is not a widget, such as a timer,
        // takes the form instead, whatever host its record names. Both kinds need a constructor
        // that accepts that one argument.
        if constexpr (std::is_base_of_v<QWidget, T>)
            component = new T(parentWidget);
        else
            component = new T(&form);
        // Stored at once, before later records run: HostWidget reads the panels from these members
        // to find the parent of what follows.
        form.*Member = component;
        return component;
    };
    return r;
}
// Uses the identifier twice, as a pointer to member and as text: C(Bevel1, Workspace) becomes
// Make<&F::Bevel1>("Bevel1", Host::Workspace). A misspelt member or host does not compile.
#define C(member, host) Make<&F::member>(#member, Host::host)

// The form's own record: it exists before the layout is read.
Rec FormRec()
{
    // create stays null, which sends this record down the form's own branch in LoadForm1Layout.
    // The name still counts, because Form1LayoutBindings lists the form's handlers under it.
    Rec r;
    r.name = "Form1";
    r.parent = Host::None;
    return r;
}

const char kLabel4Caption[] = "Mouse over TIterator to show properties\r\n"
                              "Click to keep displaying when mouse leaves.";
const char kLabel5Caption[] = "On Max Zoom: \r\n"
                              "  - Click on the OS sign to show method for different OS\r\n"
                              "  - Click on the 'Reset' method to edit code.\r\n"
                              "    ";
const char kLabel15Caption[] =
    "A possible representation for a container wrapping an interfaced class.\r\n"
    "Drag the interfaced class into the container to connect it.";
// Starting text of the code editor. LinesOf reads up to the null pointer, so a new line goes
// before it; without the null the loop would run past the array.
const char *const kCodeLines[] = {"procedure Reset;",  "begin", "  FOptions := [];",
                                  "  FScanner.Reset;", "end;",  nullptr};
const char *const kCommentLines[] = {"TIterator is an abstract base",
                                     "class for all types of iterators.",
                                     "It defines the following abstract",
                                     "methods:",
                                     "  Next",
                                     "  Empty",
                                     nullptr};

// Named by their group once all are laid out.
const char kUnnamedClass[] = "Class";

// Shared by both looks of the TIterator image, plain and highlighted, so that a screen reader
// gives the same instructions whichever of them has the focus.
const char kIteratorHint[] =
    "Point at it to highlight it and its related classes; click to keep the highlight. "
    "From the keyboard: the focus on it highlights them, Space or Enter keeps the highlight.";

// clang-format off
const Rec kLayout[] = {
    FormRec().At(289, 116, 1216, 679).Caption("Form1").Color(clBtnFace)
        .OnCreate(&F::FormCreate).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .OnActiveControlChange(&F::FormActiveControlChange),
    C(lblMsg, Form).At(0, 665, 1216, 14).Aligned(alBottom).Announced(),
    C(pnlBase, Form).At(0, 0, 1216, 665).Aligned(alClient).Anchored(akRight | akBottom).Tab(0),
    C(pnlWorkspace, Base).At(-2411, -34, 3114, 1820).Caption("Workspace")
        .Color(RGBToColor(238, 238, 238)).Tab(0)
        .OnClick(&F::pnlWorkspaceClick).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .OnMouseDown(&F::pnlWorkspaceMouseDown).OnMouseMove(&F::pnlWorkspaceMouseMove)
        .OnMouseUp(&F::pnlWorkspaceMouseUp).OnMouseWheel(&F::pnlWorkspaceMouseWheel)
        .Says("Workspace", "The class diagram. Push the pointer against a screen edge, turn the wheel or "
                           "drag the bare workspace to move the view, or press the arrow keys. Tab and Shift+Tab move between the controls, Space "
                           "or Enter acts on the focused one, Ctrl+Tab leaves a text box. Esc quits."),
    C(Bevel6, Workspace).At(1637, 28, 783, 676),
    C(Bevel2, Workspace).At(2503, 229, 579, 354),
    C(Line32, Workspace).At(1520, 1308, 61, 118).Dir(drUpDown).PenWidth(1),
    C(Line31, Workspace).At(1621, 841, 61, 83).Dir(drUpDown).PenWidth(1),
    C(Line27, Workspace).At(1798, 838, 61, 281).Dir(drUpDown).PenWidth(1),
    C(Line24, Workspace).At(1312, 312, 62, 117).Dir(drUpDown).PenWidth(1),
    C(Bevel3, Workspace).At(190, 968, 728, 498),
    C(Line18, Workspace).At(337, 1128, 62, 96).Dir(drUpDown).PenWidth(1),
    C(Line17, Workspace).At(777, 1128, 62, 113).Dir(drUpDown).PenWidth(1),
    C(Bevel1, Workspace).At(86, 104, 536, 498),
    C(imgClassLarge, Workspace).At(1982, 47, 370, 422).Pic("class-large")
        .Says("Zoomed class, level 2"),
    C(Image1, Workspace).At(238, 224, 65, 51).Pic("class-plain")
        .Says("TStringIterator class"),
    C(imgClassNoGlowGreen, Workspace).At(495, 513, 65, 51).Pic("class-plain")
        .Says("Class related to TIterator, marked green"),
    C(Image3, Workspace).At(374, 512, 65, 51).Pic("class-plain"),
    C(Image4, Workspace).At(430, 442, 65, 51).Pic("class-plain"),
    C(imgClassMed, Workspace).At(2073, 208, 179, 186).Pic("class-medium")
        .Says("Zoomed class, level 1"),
    C(Image6, Workspace).At(142, 224, 65, 51).Pic("class-plain")
        .Says("TCharIterator class"),
    C(Image7, Workspace).At(942, 472, 65, 51).Pic("class-plain"),
    C(Image8, Workspace).At(1798, 944, 65, 51).Pic("class-plain"),
    C(imgClassNoGlowYellow, Workspace).At(238, 144, 65, 51).Pic("class-plain")
        .OnMouseEnter(&F::imgClassNoGlowYellowMouseEnter)
        .OnMouseLeave(&F::imgClassNoGlowYellowMouseLeave)
        .TabStop().OnEnter(&F::imgClassNoGlowYellowEnter).Checks(&KeepClassDetails)
        .OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says("TIterator class", kIteratorHint),
    C(Image10, Workspace).At(1542, 944, 65, 51).Pic("class-plain"),
    C(Image11, Workspace).At(326, 224, 65, 51).Pic("class-plain")
        .Says("TObjectIterator class"),
    C(imgClassNoGlowBlue, Workspace).At(166, 455, 65, 51).Pic("class-plain")
        .Says("Class related to TIterator, marked blue"),
    C(Image13, Workspace).At(1686, 944, 65, 51).Pic("class-plain"),
    C(Image14, Workspace).At(1620, 856, 65, 51).Pic("class-plain"),
    C(Image15, Workspace).At(1710, 776, 65, 51).Pic("class-plain"),
    C(Image16, Workspace).At(1798, 856, 65, 51).Pic("class-plain"),
    C(Image17, Workspace).At(1798, 1032, 65, 51).Pic("class-plain"),
    C(Image18, Workspace).At(1886, 1680, 65, 51).Pic("class-plain"),
    C(Image19, Workspace).At(1974, 1680, 65, 51).Pic("class-plain"),
    C(Image20, Workspace).At(662, 1144, 65, 51).Pic("class-plain"),
    C(Image21, Workspace).At(1518, 1256, 65, 51).Pic("class-plain"),
    C(Image22, Workspace).At(774, 1232, 65, 51).Pic("class-plain"),
    C(Image23, Workspace).At(2142, 1576, 65, 51).Pic("class-plain"),
    C(Image24, Workspace).At(590, 1064, 65, 51).Pic("class-plain"),
    C(Image25, Workspace).At(1934, 1368, 65, 51).Pic("class-plain"),
    C(Image26, Workspace).At(1934, 1256, 65, 51).Pic("class-plain"),
    C(Image27, Workspace).At(510, 1144, 65, 51).Pic("class-plain"),
    C(Image28, Workspace).At(1814, 1368, 65, 51).Pic("class-plain"),
    C(Image29, Workspace).At(414, 1240, 65, 51).Pic("class-plain"),
    C(Image30, Workspace).At(270, 1240, 65, 51).Pic("class-plain"),
    C(Image31, Workspace).At(334, 1144, 65, 51).Pic("class-plain"),
    C(Image32, Workspace).At(1974, 1576, 65, 51).Pic("class-plain"),
    C(Image33, Workspace).At(2054, 1480, 65, 51).Pic("class-plain"),
    C(Image34, Workspace).At(1518, 1336, 65, 51).Pic("class-plain"),
    C(Image35, Workspace).At(1518, 1424, 65, 51).Pic("class-plain"),
    C(Image36, Workspace).At(2062, 1680, 65, 51).Pic("class-plain"),
    C(Image37, Workspace).At(2054, 1368, 65, 51).Pic("class-plain"),
    C(Image38, Workspace).At(1798, 1120, 65, 51).Pic("class-plain"),
    C(Image39, Workspace).At(774, 1144, 65, 51).Pic("class-plain"),
    C(Image40, Workspace).At(1310, 345, 65, 51).Pic("class-plain"),
    C(Image41, Workspace).At(1246, 448, 65, 51).Pic("class-plain"),
    C(Image42, Workspace).At(1310, 264, 65, 51).Pic("class-plain"),
    C(Image43, Workspace).At(1390, 448, 65, 51).Pic("class-plain"),
    C(Label1, Workspace).At(94, 92, 44, 14).Caption("Iterators"),
    C(Label2, Workspace).At(1438, 728, 42, 14).Caption("Graphics"),
    C(Label3, Workspace).At(198, 952, 12, 14).Caption("AI"),
    C(imgClassSmall, Workspace).At(2129, 275, 65, 51).Pic("class-plain")
        .Says("Zoomed class, level 0"),
    C(imgMac, Workspace).At(2004, 240, 27, 14).Pic("os-mac").OnClick(&F::imgMacClick)
        .TabStop().Checks(&ShowMacVariant).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says("Mac platform sign", "Click, or press Space, to show the Win32 variant of the method."),
    C(imgWin32, Workspace).At(2004, 240, 27, 14).Pic("os-win32").OnClick(&F::imgWin32Click)
        .TabStop().Checks(&ShowMacVariant).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says("Win32 platform sign", "Click, or press Space, to show the Mac variant of the method."),
    C(lblProc, Workspace).At(2038, 383, 73, 17).Caption("procedure").Font(FontKind::Keyword),
    C(lblFunc, Workspace).At(2038, 417, 73, 17).Caption("procedure").Font(FontKind::Keyword),
    C(lblProc1, Workspace).At(2038, 347, 73, 17).Caption("procedure").Font(FontKind::Keyword),
    C(lblProc2, Workspace).At(2039, 275, 73, 17).Caption("procedure").Font(FontKind::Keyword),
    C(lblFunc1, Workspace).At(2039, 309, 65, 17).Caption("function").Font(FontKind::Keyword),
    C(lblProc3, Workspace).At(2037, 238, 73, 17).Caption("procedure").Font(FontKind::Keyword),
    C(lblWin32, Workspace).At(2116, 237, 121, 17).Caption("DoShellExecute;").Font(FontKind::Member),
    C(lblMac, Workspace).At(2116, 237, 129, 17).Caption("DoLaunchProgram;").Font(FontKind::Member),
    C(lblMed1, Workspace).At(2088, 275, 153, 17).Caption("DoShellExecute; [X]").Font(FontKind::Member),
    C(lblMethod1, Workspace).At(2116, 275, 65, 17).Caption("Cleanup;").Font(FontKind::Member),
    C(lblMethod2, Workspace).At(2116, 309, 121, 17).Caption("Empty: Boolean;").Font(FontKind::Member),
    C(lblMethod3, Workspace).At(2116, 348, 73, 17).Caption("DoRotate;").Font(FontKind::Member),
    C(lblMethod4, Workspace).At(2116, 384, 65, 17).Caption("Display;").Font(FontKind::Member),
    C(lblMethod5, Workspace).At(2116, 417, 49, 17).Caption("Reset;").Font(FontKind::Member)
        .OnClick(&F::lblMethod5Click)
        .TabStop().OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says(nullptr, "Click, or press Space, to open or close the code editor."),
    C(lblMed2, Workspace).At(2087, 293, 113, 17).Caption("Cleanup; [...]").Font(FontKind::Member),
    C(lblMed3, Workspace).At(2087, 328, 73, 17).Caption("DoRotate;").Font(FontKind::Member),
    C(lblMed4, Workspace).At(2088, 363, 113, 17).Caption("Display; [...]").Font(FontKind::Member),
    C(lblMed5, Workspace).At(2110, 217, 73, 17).Caption("TScanner;").Font(FontKind::Member),
    C(lblMed6, Workspace).At(2110, 244, 73, 17).Caption("TOptions;").Font(FontKind::Member),
    C(lblScanner, Workspace).At(2042, 158, 161, 17).Caption("FScanner: TScanner; ").Font(FontKind::Member),
    C(lblOptions, Workspace).At(2043, 196, 153, 17).Caption("FOptions: TOptions;").Font(FontKind::Member),
    C(lblExpose, Workspace).At(2198, 156, 129, 17).Caption("[Expose Methods]").Font(FontKind::MemberUnderlined),
    C(imgClassGlowGreen, Workspace).At(495, 514, 65, 51).Pic("class-glow-green")
        .Says("Class related to TIterator, marked green, highlighted"),
    C(imgClassGlowBlue, Workspace).At(166, 456, 65, 51).Pic("class-glow-blue")
        .Says("Class related to TIterator, marked blue, highlighted"),
    C(imgClassGlowYellow, Workspace).At(238, 144, 65, 51).Pic("class-glow-yellow")
        .OnClick(&F::imgClassGlowYellowClick)
        .OnMouseEnter(&F::imgClassGlowYellowMouseEnter).OnMouseLeave(&F::imgClassGlowYellowMouseLeave)
        .TabStop().OnEnter(&F::imgClassGlowYellowEnter).OnExit(&F::imgClassGlowYellowExit)
        .Checks(&KeepClassDetails).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says("TIterator class, highlighted", kIteratorHint),
    C(Label4, Workspace).At(91, 48, 212, 27).Caption(kLabel4Caption),
    C(Label5, Workspace).At(1674, 303, 267, 53).Caption(kLabel5Caption).Color(clWindow),
    C(Line1, Workspace).At(174, 192, 192, 25).PenWidth(1),
    C(Line2, Workspace).At(397, 502, 138, 5).PenWidth(1),
    C(Line3, Workspace).At(366, 1128, 448, 5).PenWidth(1),
    C(Line4, Workspace).At(300, 1219, 152, 5).PenWidth(1),
    C(Line5, Workspace).At(1845, 1338, 242, 3).PenWidth(1),
    C(Line6, Workspace).At(2005, 1556, 172, 5).PenWidth(1),
    C(Line7, Workspace).At(1915, 1657, 185, 5).PenWidth(1),
    C(Line8, Workspace).At(1650, 839, 182, 4).PenWidth(1),
    C(Line9, Workspace).At(1571, 922, 151, 2).PenWidth(1),
    C(Line10, Workspace).At(1274, 427, 150, 3).PenWidth(1),
    C(Line11, Workspace).At(278, 203, 174, 22).Dir(drUpDown).PenWidth(1),
    C(Line12, Workspace).At(190, 195, 164, 29).Dir(drUpDown).PenWidth(1),
    C(Line13, Workspace).At(94, 203, 164, 24).Dir(drUpDown).PenWidth(1),
    C(Line14, Workspace).At(382, 492, 164, 14).Dir(drUpDown).PenWidth(1),
    C(Line15, Workspace).At(454, 504, 164, 9).Dir(drUpDown).PenWidth(1),
    C(Line16, Workspace).At(318, 504, 164, 9).Dir(drUpDown).PenWidth(1),
    C(Line19, Workspace).At(270, 1222, 62, 19).Dir(drUpDown).PenWidth(1),
    C(Line20, Workspace).At(420, 1222, 62, 19).Dir(drUpDown).PenWidth(1),
    C(Line21, Workspace).At(593, 1112, 62, 21).Dir(drUpDown).PenWidth(1),
    C(Line22, Workspace).At(510, 1128, 62, 19).Dir(drUpDown).PenWidth(1),
    C(Line23, Workspace).At(663, 1130, 62, 19).Dir(drUpDown).PenWidth(1),
    C(Line25, Workspace).At(1393, 429, 62, 21).Dir(drUpDown).PenWidth(1),
    C(Line26, Workspace).At(1246, 428, 62, 21).Dir(drUpDown).PenWidth(1),
    C(Line28, Workspace).At(1714, 825, 61, 16).Dir(drUpDown).PenWidth(1),
    C(Line29, Workspace).At(1542, 922, 61, 24).Dir(drUpDown).PenWidth(1),
    C(Line30, Workspace).At(1690, 922, 61, 24).Dir(drUpDown).PenWidth(1),
    C(Line33, Workspace).At(1816, 1340, 61, 29).Dir(drUpDown).PenWidth(1),
    C(Line34, Workspace).At(2056, 1340, 61, 29).Dir(drUpDown).PenWidth(1),
    C(Line35, Workspace).At(1935, 1307, 61, 62).Dir(drUpDown).PenWidth(1),
    C(Line36, Workspace).At(2058, 1418, 61, 62).Dir(drUpDown).PenWidth(1),
    C(Line37, Workspace).At(1976, 1625, 61, 57).Dir(drUpDown).PenWidth(1),
    C(Line38, Workspace).At(1886, 1659, 61, 24).Dir(drUpDown).PenWidth(1),
    C(Line39, Workspace).At(2068, 1660, 61, 24).Dir(drUpDown).PenWidth(1),
    C(Line40, Workspace).At(1976, 1556, 61, 20).Dir(drUpDown).PenWidth(1),
    C(Line41, Workspace).At(2145, 1557, 61, 20).Dir(drUpDown).PenWidth(1),
    C(Line42, Workspace).At(2056, 1528, 61, 29).Dir(drUpDown).PenWidth(1),
    C(Bevel4, Workspace).At(1438, 744, 867, 1031),
    C(Bevel5, Workspace).At(918, 232, 595, 320),
    C(Label6, Workspace).At(918, 213, 58, 14).Caption("FileHandling"),
    C(Label7, Workspace).At(238, 129, 45, 14).Caption("TIterator"),
    C(Label8, Workspace).At(142, 280, 68, 14).Caption("TCharIterator"),
    C(Label9, Workspace).At(238, 280, 73, 14).Caption("TStringIterator"),
    C(Label10, Workspace).At(326, 280, 77, 14).Caption("TObjectIterator"),
    C(lblIterator, Workspace).At(414, 59, 45, 14).Caption("TIterator"),
    C(imgContainerFull, Workspace).At(2565, 317, 211, 177).Pic("container-full").Stretched().Hidden()
        .Says("Connected container"),
    C(imgContainerEmpty, Workspace).At(2565, 317, 211, 177).Pic("container-empty").Stretched()
        .OnMouseEnter(&F::imgContainerEmptyMouseEnter)
        .Says("Empty container"),
    C(imgClassDisconnected, Workspace).At(2873, 346, 156, 110).Pic("class-disconnected")
        .OnMouseLeave(&F::imgClassDisconnectedMouseLeave)
        .OnMouseDown(&F::imgClassDisconnectedMouseDown).OnMouseMove(&F::imgClassDisconnectedMouseMove).OnMouseUp(&F::imgClassDisconnectedMouseUp)
        .TabStop().OnPress(&F::imgClassDisconnectedPress)
        .OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says("Interfaced class", "Drag it into the container, or press Space, to connect it."),
    C(Label15, Workspace).At(2507, 149, 341, 27).Caption(kLabel15Caption),
    C(mmoCodeWindow, Workspace).At(1938, 492, 224, 160).Font(FontKind::Code).Tab(0).Lines(kCodeLines)
        .Says("Code editor", "Pascal code of the method Reset."),
    C(mmoComments, Workspace).At(416, 80, 300, 132).Font(FontKind::Comment).Tab(1).Lines(kCommentLines)
        .OnExit(&F::mmoCommentsExit)
        .Says("TIterator description"),
    C(Button1, Workspace).At(1672, 216, 214, 25).Caption("<Click here to simulate zoom in>").Tab(2)
        .OnClick(&F::Button1Click).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says(nullptr, "Shows the class one zoom level larger."),
    C(Button2, Workspace).At(1677, 265, 205, 25).Caption("<Click here to simulate zoom out>").Tab(3)
        .OnClick(&F::Button2Click).OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::FormKeyDown)
        .Says(nullptr, "Shows the class one zoom level smaller."),
    C(pnlMiniMap, Base).At(932, 489, 284, 176).Border(bsSingle)
        .Anchored(akLeft | akRight | akBottom).Tab(1)
        .Says("Minimap"),
    C(imgMinimap, MiniMap).At(1, 1, 278, 170).Aligned(alClient).Pic("minimap").Stretched()
        .OnClick(&F::imgMinimapClick).ClickAtPointer()
        .TabStop().OnKeyPress(&F::FormKeyPress).OnKeyDown(&F::imgMinimapKeyDown)
        .Says("Minimap", "Overview of the workspace. Click to move the view there. From the "
                         "keyboard: the arrow keys move the view a screen at a time, Home and End "
                         "to the start and the far corner."),
    C(Label11, MiniMap).At(18, 5, 44, 14).Caption("Iterators"),
    C(Label12, MiniMap).At(32, 75, 12, 14).Caption("AI"),
    C(Label13, MiniMap).At(154, 18, 58, 14).Caption("FileHandling"),
    C(Label14, MiniMap).At(210, 61, 42, 14).Caption("Graphics"),
    C(bvlViewer, MiniMap).At(2, 1, 138, 102).Pic("viewport-marker").Stretched()
        .OnClick(&F::imgMinimapClick).ClickAtPointer()
        .Says("Visible area", "The part of the workspace on screen. Click to move it."),
    C(tmrPan, Form).Timer(1, true).OnTimer(&F::tmrPanTimer),
    C(tmrMsg, Form).Timer(100, false).OnTimer(&F::tmrMsgTimer),
    C(SynFreePascalSyn1, Form),
};
// clang-format on

QFont FontOf(FontKind kind)
{
    switch (kind) {
    case FontKind::Keyword: return CourierNewFont(TFontStyle::Bold);
    case FontKind::MemberUnderlined: return CourierNewFont(TFontStyle::Underline);
    case FontKind::Member:
    case FontKind::Comment:
    case FontKind::Code: return CourierNewFont();
    // Leaves the switch for DefaultFont() below, which therefore also serves a kind that has no
    // case here.
    case FontKind::Default: break;
    }
    return DefaultFont();
}

// Code and Default get black through the default label. A kind added to FontKind lands there too
// until it has a case of its own, so FontOf and this function are best extended together.
TColor FontColorOf(FontKind kind)
{
    switch (kind) {
    case FontKind::Keyword: return clNavy;
    case FontKind::Member:
    case FontKind::MemberUnderlined: return clBlue;
    case FontKind::Comment: return clGreen;
    default: return clBlack;
    }
}

QStringList LinesOf(const char *const *lines)
{
    QStringList list;
    // Stops at the null pointer that ends the list. Testing lines itself as well lets a record
    // without Lines() pass null and get an empty list.
    for (; lines && *lines; ++lines)
        list << QString::fromUtf8(*lines);
    return list;
}

// Looks the panel up in the form at the time of the call, so the answer is usable once that
// panel's record has run. Host::None gives null; LoadForm1Layout does not ask for it, since the
// form's record takes another branch.
QWidget *HostWidget(F &form, Host host)
{
    switch (host) {
    case Host::Form: return &form;
    case Host::Base: return form.pnlBase;
    case Host::Workspace: return form.pnlWorkspace;
    case Host::MiniMap: return form.pnlMiniMap;
    case Host::None: break;
    }
    return nullptr;
}

// Wraps a member function of the form as a callable for an event. The form is captured by
// reference, so it has to outlive whatever keeps the callable; the handler pointer is copied.
template <class H> auto Bind(F &form, H handler)
{
    return [&form, handler](auto &&...args) { (form.*handler)(args...); };
}

// Applies what controls of different classes have in common, both for the form itself and for its
// components. What depends on the class is left to ApplyKind, and objects that are not widgets do
// not come through here.
void ApplyControl(F &form, const Rec &r, TControl &c)
{
    if (r.hasBounds)
        c.SetBounds(r.left, r.top, r.width, r.height);
    if (r.hasColor)
        c.SetColor(r.color);
    // Assigned without a test, so the control takes the record's value even when it is the
    // default. LoadForm1Layout reads TabOrder back from the control, where -1 means left out of
    // the sort.
    c.TabOrder = r.tabOrder;
    c.ClickNeedsPointer = r.clickNeedsPointer;
    // Called just to switch the tab stop on. A control whose record lacks TabStop() keeps whatever
    // its class starts with.
    if (r.tabStop)
        c.SetTabStop(true);
    c.CheckedBy = r.checkedBy;
    // The test matters because Bind would wrap a null member pointer in a callable that looks set,
    // and raising the event would then call through null. The tests below have the same purpose.
    if (r.onEnter)
        c.OnEnter = Bind(form, r.onEnter);
    if (r.onExit)
        c.OnExit = Bind(form, r.onExit);
    if (r.onPress)
        c.OnPress = Bind(form, r.onPress);
    if (r.onClick)
        c.OnClick = Bind(form, r.onClick);
    if (r.onMouseEnter)
        c.OnMouseEnter = Bind(form, r.onMouseEnter);
    if (r.onMouseLeave)
        c.OnMouseLeave = Bind(form, r.onMouseLeave);
    if (r.onMouseDown)
        c.OnMouseDown = Bind(form, r.onMouseDown);
    if (r.onMouseUp)
        c.OnMouseUp = Bind(form, r.onMouseUp);
    if (r.onMouseMove) {
        c.OnMouseMove = Bind(form, r.onMouseMove);
        // Without tracking, Qt sends a widget move events only while a mouse button is held. With
        // it, the handler also hears of the pointer passing over with no button down.
        c.Widget()->setMouseTracking(true);
    }
    // The last parameter is passed on by reference, so what the form's handler writes to it
    // reaches the code that raised the event. The key handlers below pass the key the same way,
    // which lets a handler change it.
    if (r.onMouseWheel)
        c.OnMouseWheel = [&form, h = r.onMouseWheel](TObject *s, TShiftState shift, QPoint angle,
                                                     QPoint pixels, bool &handled) {
            (form.*h)(s, shift, angle, pixels, handled);
        };
    if (r.onKeyPress)
        c.OnKeyPress = [&form, h = r.onKeyPress](TObject *s, char &k) { (form.*h)(s, k); };
    if (r.onKeyDown)
        c.OnKeyDown = [&form, h = r.onKeyDown](TObject *s, Word &k, TShiftState shift) {
            (form.*h)(s, k, shift);
        };
    // Comes after SetBounds, so the control already has its designed rectangle when anchors and
    // alignment are set. The default pair is skipped; pnlBase asks for right and bottom,
    // pnlMiniMap for left, right and bottom.
    if (r.anchors != (akLeft | akTop))
        c.SetAnchors(r.anchors);
    if (r.align != alNone)
        c.SetAlign(r.align);
}

// Applies what depends on the component's class. The casts after the accessible texts are tried in
// order and the first that fits ends the chain, so a class derived from one listed here needs its
// own test ahead of its base. An object that fits none keeps the state its constructor gave it.
void ApplyKind(const Rec &r, QObject *o)
{
    if (auto *w = qobject_cast<QWidget *>(o)) {
        // A null name is skipped rather than set as an empty one, so whatever name the widget has
        // by itself stays. The description is treated the same way.
        if (r.accessibleName)
            w->setAccessibleName(QString::fromUtf8(r.accessibleName));
        if (r.accessibleDescription)
            w->setAccessibleDescription(QString::fromUtf8(r.accessibleDescription));
    }
    if (auto *l = qobject_cast<TLabel *>(o)) {
        l->Announces = r.announces;
        if (r.font != FontKind::Default) {
            // The font goes before the caption, because setting the caption sizes the label and
            // the text has to be measured in its final font.
            l->SetFont(FontOf(r.font));
            l->SetFontColor(FontColorOf(r.font));
        }
        if (r.caption)
            l->SetCaption(QString::fromUtf8(r.caption));
    } else if (auto *line = qobject_cast<TLine *>(o)) {
        // Both values are set without a test. A line without Dir() runs as drLeftRight, and one
        // without PenWidth() would get 0; the lines in the layout all ask for 1.
        line->SetDirection(r.direction);
        line->SetLineWidth(r.lineWidth);
    } else if (auto *img = qobject_cast<TImage *>(o)) {
        img->SetBuiltInPicture(QString::fromLatin1(r.picture));
        img->SetStretch(r.stretch);
        // The diagram's unnamed boxes still read as classes.
        if (!r.accessibleName && qstrcmp(r.picture, "class-plain") == 0)
            img->setAccessibleName(QLatin1String(kUnnamedClass));
    } else if (auto *panel = qobject_cast<TPanel *>(o)) {
        panel->SetBorderStyle(r.border);
    } else if (auto *box = qobject_cast<TGroupBox *>(o)) {
        box->SetCaption(QString::fromUtf8(r.caption));
    } else if (auto *button = qobject_cast<TButton *>(o)) {
        button->SetCaption(QString::fromUtf8(r.caption));
    } else if (auto *memo = qobject_cast<TMemo *>(o)) {
        memo->SetFont(FontOf(r.font), FontColorOf(r.font));
        memo->SetLines(LinesOf(r.lines));
    } else if (auto *editor = qobject_cast<TSynMemo *>(o)) {
        // Takes a font but no colour, unlike the memo above: the colours of the code come from the
        // highlighter, which LoadForm1Layout attaches once both components exist.
        editor->SetCodeFont(FontOf(r.font));
        editor->SetGutter(10, 10);
        editor->SetLines(LinesOf(r.lines));
    } else if (auto *timer = qobject_cast<TTimer *>(o)) {
        // The interval goes first, so that a timer that is enabled straight away, like tmrPan,
        // starts with its own interval.
        timer->SetInterval(r.interval);
        timer->SetEnabled(r.enabled);
    } else if (auto *syn = qobject_cast<TSynFreePascalSyn *>(o)) {
        // Identifiers and keywords get the colours that FontColorOf gives to member and keyword
        // labels, so the code editor matches the labels of the zoomed class. A change to one
        // belongs in the other.
        syn->SetIdentifierColor(clBlue);
        syn->SetKeywordColor(clNavy);
        syn->SetSymbolColor(clRed);
    }
}

// Picks the controls that LoadForm1Layout raises above their siblings. The caller casts an
// accepted object to QWidget without a check, so a class added here has to be a widget.
bool IsWindowed(QObject *o)
{
    return qobject_cast<TWinControl *>(o) || qobject_cast<TButton *>(o) || qobject_cast<TMemo *>(o)
           || qobject_cast<TSynMemo *>(o);
}
} // namespace

// Lists component name, event name and handler for the handlers in kLayout, in layout order and
// without building a form. imgMinimap, for example, gives three entries, for OnClick, OnKeyPress
// and OnKeyDown; a bevel without handlers gives none.
std::vector<LayoutBinding> Form1LayoutBindings()
{
    std::vector<LayoutBinding> bindings;
    // Generic, since the handlers of different events have different member pointer types. A null
    // pointer adds nothing, and LayoutBinding::Handler brings the rest to one common type.
    const auto add = [&](const Rec &r, const char *event, auto handler) {
        if (handler)
            bindings.push_back({QString::fromLatin1(r.name), QString::fromLatin1(event),
                                LayoutBinding::Handler(handler)});
    };
    for (const Rec &r : kLayout) {
        // The events are written out by hand. One that is left out here would still work in the
        // window but be absent from the list.
        add(r, "OnCreate", r.onCreate);
        add(r, "OnClick", r.onClick);
        add(r, "OnMouseEnter", r.onMouseEnter);
        add(r, "OnMouseLeave", r.onMouseLeave);
        add(r, "OnMouseDown", r.onMouseDown);
        add(r, "OnMouseMove", r.onMouseMove);
        add(r, "OnMouseUp", r.onMouseUp);
        add(r, "OnMouseWheel", r.onMouseWheel);
        add(r, "OnKeyPress", r.onKeyPress);
        add(r, "OnKeyDown", r.onKeyDown);
        add(r, "OnTimer", r.onTimer);
        add(r, "OnEnter", r.onEnter);
        add(r, "OnExit", r.onExit);
        add(r, "OnPress", r.onPress);
        add(r, "OnActiveControlChange", r.onActiveControlChange);
    }
    return bindings;
}

// Builds the window in two stages: it creates and sets up the components record by record, then
// makes the links that need them all, such as stacking, tab order, twins and group names. The
// argument has to be a TForm1, as the cast is not checked. A second call on the same form would
// create a second set of components and point the members at it.
void LoadForm1Layout(TForm &base)
{
    auto &form = static_cast<F &>(base);
    form.setObjectName(QStringLiteral("Form1"));
    // Follows the order of kLayout, which keeps a panel ahead of its contents. It also stacks
    // siblings, as Qt places a new child widget above the earlier ones.
    for (const Rec &r : kLayout) {
        if (!r.create) {
            form.SetCaption(QString::fromUtf8(r.caption));
            form.setAccessibleName(QStringLiteral("Quillmere"));
            ApplyControl(form, r, form);
            // Bound without a test, unlike the event below, so the form's record has to name an
            // OnCreate handler. It is stored here and not called.
            form.OnCreate = Bind(form, r.onCreate);
            if (r.onActiveControlChange)
                form.OnActiveControlChange = Bind(form, r.onActiveControlChange);
            // The form already exists, so the creation, parenting and class-specific steps below
            // do not apply to it.
            continue;
        }
        QObject *o = r.create(form, HostWidget(form, r.parent));
        o->setObjectName(QString::fromLatin1(r.name));
        // Null for an object that is not a widget, such as a timer, which has no bounds, colour or
        // mouse events to set. ApplyKind below still runs for it.
        if (auto *c = qobject_cast<QWidget *>(o) ? TControl::FromWidget(static_cast<QWidget *>(o))
                                                 : nullptr) {
            ApplyControl(form, r, *c);
            // Kept out of ApplyControl because that also serves the form, and loading the layout
            // is not meant to show the form.
            c->SetVisible(r.visible);
        }
        // After the bounds: a caption sizes its label anew.
        ApplyKind(r, o);
        // ApplyControl reaches controls only, so a timer's handler is bound here.
        if (auto *timer = qobject_cast<TTimer *>(o); timer && r.onTimer)
            timer->OnTimer = Bind(form, r.onTimer);
    }

    // References between components, once all exist.
    form.mmoCodeWindow->SetHighlighter(form.SynFreePascalSyn1);
    // The bare workspace can be dragged (TForm1::pnlWorkspaceMouseDown): it shows an open
    // hand, its controls keep their own shapes.
    form.pnlWorkspace->SetSurfaceCursor(Qt::OpenHandCursor);

    // Works on one parent at a time, because raise() and the tab numbers have a meaning only among
    // the children of the same parent.
    for (QWidget *host :
         {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.pnlBase),
          static_cast<QWidget *>(form.pnlWorkspace), static_cast<QWidget *>(form.pnlMiniMap)}) {
        // Windowed controls lie above the graphic controls of the same parent, in creation
        // order.
        const QObjectList children = host->children(); // raise() reorders the live list
        // Filled in creation order. The stable sort below keeps that order for controls with equal
        // tab numbers.
        std::vector<TControl *> tabStops;
        for (QObject *child : children) {
            // Raising in creation order lifts each accepted control above those raised before it.
            // They keep their order among themselves, the last created on top, while the remaining
            // children stay below.
            if (IsWindowed(child))
                static_cast<QWidget *>(child)->raise();
            auto *w = qobject_cast<QWidget *>(child);
            // In pnlWorkspace this collects mmoCodeWindow, mmoComments, Button1 and Button2,
            // numbered 0 to 3; in pnlBase it collects pnlWorkspace and pnlMiniMap, numbered 0 and
            // 1. The images marked TabStop() have no number and get their place from the chain
            // further down.
            if (auto *c = w ? TControl::FromWidget(w) : nullptr; c && c->TabOrder >= 0)
                tabStops.push_back(c);
        }
        // Tab walks each parent's controls in their tab order. Qt leaves controls that take no
        // focus (the panels) out of the chain by itself.
        std::stable_sort(
            tabStops.begin(), tabStops.end(),
            [](const TControl *a, const TControl *b) { return a->TabOrder < b->TabOrder; });
        // Links neighbours in pairs, so four controls take three calls. Starting at 1 also means
        // that a parent with one tab stop or none needs no special case.
        for (size_t i = 1; i < tabStops.size(); ++i)
            QWidget::setTabOrder(tabStops[i - 1]->Widget(), tabStops[i]->Widget());
    }

    // Tab follows what the screen shows: the workspace's frames left to right as they lie
    // (Iterators, the zoomed class, the container), each from top to bottom, then the
    // minimap. A class's description box comes right after the class it describes. The
    // designed tab numbers (code editor 0, description 1, zoom buttons 2 and 3) gave an order
    // only while those four were all the keyboard reached.
    QWidget *const chain[] = {form.imgClassNoGlowYellow,
                              form.imgClassGlowYellow,
                              form.mmoComments,
                              form.Button1,
                              form.Button2,
                              form.imgWin32,
                              form.imgMac,
                              form.lblMethod5,
                              form.mmoCodeWindow,
                              form.imgClassDisconnected,
                              form.imgMinimap};
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // front to back. The loop runs after the sort by tab numbers, whose order it overrides for
    // these widgets: mmoComments now comes before mmoCodeWindow although its number is higher.
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // Two looks of one thing in one place: the focus passes between them as they swap.
    form.imgClassNoGlowYellow->FocusTwin = form.imgClassGlowYellow;
    // Set in both directions, since either look can be the one that is swapped out. The two
    // TIterator images share the bounds 238, 144, 65 by 51, and the two platform signs share 2004,
    // 240, 27 by 14.
    form.imgClassGlowYellow->FocusTwin = form.imgClassNoGlowYellow;
    form.imgWin32->FocusTwin = form.imgMac;
    form.imgMac->FocusTwin = form.imgWin32;

    // The group frames, named by their captions: a reader meets each group as one object that
    // holds its classes and labels.
    form.Bevel1->setAccessibleName(QStringLiteral("Iterators"));
    // The frame names repeat the captions of the labels beside the frames, and the groups table
    // below has the same words again. A renamed group has to change in all these places, and in
    // the minimap's labels.
    form.Bevel3->setAccessibleName(QStringLiteral("AI"));
    form.Bevel5->setAccessibleName(QStringLiteral("FileHandling"));
    form.Bevel4->setAccessibleName(QStringLiteral("Graphics"));
    // What the connectors below TIterator show: the three iterators derive from it.
    for (TImage *derived : {form.Image6, form.Image1, form.Image11})
        derived->DerivesFrom = form.imgClassNoGlowYellow;

    // The diagram's other classes read by the group whose frame holds them, numbered row by
    // row, so that a reader tells them apart.
    const struct {
        // A pointer to member rather than a widget pointer; the loop below resolves it against the
        // form being loaded.
        TBevel *F::*frame;
        const char *group;
    } groups[] = {{&F::Bevel1, "Iterators"},
                  {&F::Bevel3, "AI"},
                  {&F::Bevel5, "FileHandling"},
                  {&F::Bevel4, "Graphics"}};
    for (const auto &g : groups) {
        // The frames and the images are children of pnlWorkspace, so both geometries are in its
        // coordinates and can be compared directly.
        const QRect frame = (form.*g.frame)->geometry();
        // A fresh list for each frame, so the numbers start again at 1 in every group.
        std::vector<TImage *> members;
        for (TImage *img :
             form.pnlWorkspace->findChildren<TImage *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Takes images that still have the placeholder name and whose centre lies in the
            // frame, so a box that crosses the border slightly still counts. Image3 at 374, 512,
            // sized 65 by 51, has its centre at 406, 537, inside Bevel1, which spans 86 to 621
            // across and 104 to 601 down. A box centred in none of the frames would stay plain
            // "Class".
            if (img->accessibleName() == QLatin1String(kUnnamedClass)
                && frame.contains(img->geometry().center()))
                members.push_back(img);
        }
        // Compares y first and x second, so boxes share a row only if their tops are equal to the
        // pixel. In FileHandling, Image41 and Image43 both have y 448 and are ordered by x, 1246
        // before 1390; Image7 at y 472 follows them although it lies further left.
        std::sort(members.begin(), members.end(), [](const TImage *a, const TImage *b) {
            return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
        });
        // Adds 1 because the index starts at 0. In Iterators, Image4 at y 442 becomes "Iterators
        // group, class 1" and Image3 at y 512 becomes class 2. The new name also takes a box out
        // of the search for the frames that follow, so it is numbered once.
        for (size_t i = 0; i < members.size(); ++i)
            members[i]->setAccessibleName(
                QStringLiteral("%1 group, class %2").arg(QLatin1String(g.group)).arg(i + 1));
    }
}
