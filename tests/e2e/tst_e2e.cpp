// End-to-end tests: the real program on its own Xvfb display, driven with real X events
// through xdotool and judged from screenshots of the root window. This process never opens
// the display itself; every contact with it goes through a child process.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <optional>

#include "processes.h"
#include "scenarios.h"
#include "screenshots.h"
#include "x11driver.h"
#ifdef QUILLMERE_HAVE_XCB
#include "xpixels.h"
#endif

namespace {
using namespace e2e;

// ---- workspace rectangles the tests look at ----
// The TIterator class without its bottom three rows, which lie under a connector line.
const QRect kIterator(238, 144, 65, 48);
const QRect kBlueClass(166, 455, 65, 52);
const QRect kGreenClass(495, 513, 65, 52);
const QRect kIteratorCaption(414, 59, 45, 14);
const QRect kComments(416, 80, 300, 132);
const QRect kButton1(1672, 216, 214, 25);
const QRect kButton2(1677, 265, 205, 25);
const QRect kSmallClass(2129, 275, 65, 51);
const QRect kMediumClass(2073, 208, 179, 186);
const QRect kMediumLabel(2088, 275, 153, 17); // "DoShellExecute; [X]"
const QRect kLargeClass(1982, 47, 370, 422);
const QRect kKeywordLabel(2037, 238, 73, 17); // "procedure" beside the OS badge
const QRect kOsBadge(2004, 240, 27, 14);
const QRect kMethodLabel(2116, 237, 129, 17);
const QRect kResetLabel(2116, 417, 49, 17);
const QRect kCodeWindow(1938, 492, 224, 160);

// ---- colours ----
constexpr QRgb kBtnFace = 0xFFEFEFEF;
constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kYellowOutline = 0xFF4E3E00;
constexpr QRgb kBlueOutline = 0xFF11113E;
constexpr QRgb kGreenOutline = 0xFF256719;
constexpr QRgb kWin32Yellow = 0xFFFFFF00;
constexpr QRgb kMacGreen = 0xFF00FF00;
constexpr QRgb kMediumPink = 0xFFFDDBD0;
constexpr QRgb kLargeFrame = 0xFF404040;
constexpr QRgb kNavy = 0xFF000080;

bool IsDarkInk(QRgb p) { return qGray(p) < 110; }
// Saturated pixels: the coloured parts of text, whatever their hue.
bool IsColoured(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)})
           >= 40;
}
bool IsGreenText(QRgb p) { return qGreen(p) >= 100 && qRed(p) < 90 && qBlue(p) < 90; }
bool IsBlueText(QRgb p) { return qBlue(p) >= 200 && qBlue(p) - std::max(qRed(p), qGreen(p)) >= 60; }
// Hues of the highlighted code; lenient on lightness so anti-aliased text still counts.
bool IsNavyHue(QRgb p) { return qBlue(p) < 230 && qBlue(p) - std::max(qRed(p), qGreen(p)) >= 40; }
bool IsBlueHue(QRgb p) { return qBlue(p) >= 240 && qBlue(p) - std::max(qRed(p), qGreen(p)) >= 40; }
bool IsRedHue(QRgb p) { return qRed(p) >= 240 && qRed(p) - std::max(qGreen(p), qBlue(p)) >= 40; }
} // namespace

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void windowAndStatusStrip();
    void escQuits();
    void edgePanning_data();
    void edgePanning();
    void minimapJump_data();
    void minimapJump();
    void panningLeavesNoTrace();
    void panningRightAndBackLeavesNoTrace();
    void minimapMarkerStaysInsideFrame_data();
    void minimapMarkerStaysInsideFrame();
    void hoverLightsClasses_data();
    void hoverLightsClasses();
    void clickPinsHighlight();
    void zoomLevels();
    void codeEditorTextIsReadable();
    void closedTextBoxLetsEscQuit_data();
    void closedTextBoxLetsEscQuit();
    void dragIntoContainer_data();
    void dragIntoContainer();

private:
    // ---- one program instance and the display it runs on ----
    bool StartProgram(bool waitForPaint = true);
    void StopProgram();
    bool WaitUntilPainted();
    bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr);
    QImage Shot();
    void SaveShot(const QImage &img, const QString &name);

    // ---- input, through the driver; MoveTo settles unless it holds for holdMs ----
    bool Xdo(const QStringList &args) { return Run(QStringLiteral("xdotool"), args); }
    bool MoveTo(QPoint p, int holdMs = X11Driver::kSettle) { return x_.MoveTo(p, holdMs); }
    void Settle() { x_.Settle(); }
    bool Click(QPoint p, int button = 1) { return x_.Click(p, button); }
    bool ClickMinimap(QPoint client) { return x_.ClickMinimap(client); }

    QString IsLit(const QImage &s) const;
    QString IsResting(const QImage &s) const;
    bool ShowCodeEditor(QImage *shot, QPoint *offset);

    X11Driver x_;
    std::unique_ptr<QProcess> app_;
    QString shotDir_;
};

void TestE2E::initTestCase()
{
    const QString missing = MissingTool({"Xvfb", "xdotool", "import"});
    E2E_REQUIRE_TOOL(missing.isEmpty(),
                     QStringLiteral("%1 is not installed; the end-to-end tests "
                                    "need Xvfb, xdotool and ImageMagick's import")
                         .arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    QVERIFY2(x_.Start(), "Xvfb did not start");

    shotDir_ = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (!shotDir_.isEmpty())
        QVERIFY(QDir().mkpath(shotDir_));
}

void TestE2E::cleanupTestCase()
{
    StopProgram();
    x_.Stop();
}

void TestE2E::cleanup()
{
    StopProgram();
    // A failed drag may leave a button held; the next program must not see it.
    for (const char *b : {"1", "2", "3"})
        Xdo({QStringLiteral("mouseup"), QString::fromLatin1(b)});
}

bool TestE2E::Run(const QString &program, const QStringList &args, QByteArray *out)
{
    return e2e::Run(x_.Env(), program, args, out);
}

QImage TestE2E::Shot() { return x_.Shot(); }

void TestE2E::SaveShot(const QImage &img, const QString &name)
{
    if (!shotDir_.isEmpty())
        QVERIFY(img.save(QDir(shotDir_).filePath(name), "PNG"));
}

bool TestE2E::StartProgram(bool waitForPaint)
{
    app_ = std::make_unique<QProcess>();
    return x_.StartProgram(*app_, {}, X11Driver::Pointer::AtRest,
                           waitForPaint ? X11Driver::Wait::Painted : X11Driver::Wait::Shown);
}

bool TestE2E::WaitUntilPainted()
{
    return e2e::WaitUntilPainted([this] { return Shot(); });
}

void TestE2E::StopProgram()
{
    if (!app_)
        return;
    Stop(*app_);
    app_.reset();
}

// ---------------------------------------------------------------------------------------

void TestE2E::windowAndStatusStrip()
{
#ifndef QUILLMERE_HAVE_XCB
    E2E_REQUIRE_TOOL(false, QStringLiteral("built without libxcb (libxcb1-dev); the start-up "
                                           "test reads the blink's pixels through it"));
#else
    const XPixels pixels(x_.Env().value(QStringLiteral("DISPLAY")));
    QVERIFY2(pixels.IsOpen(), "cannot reach the test's X server");
    QVERIFY(StartProgram(false));

    // The blink shows silver for 0.1 s at a time over the first second, shorter than a
    // screenshot takes: the strip's background is read pixel by pixel, every few ms. One
    // screenshot, as soon as the window shows, looks for the text.
    const QRect textArea(0, kStrip.top(), 200, kStrip.height());
    const QPoint background(1200, kStrip.center().y());
    QImage start;
    int silver = 0;
    while (x_.SinceStart() < 1600) {
        const std::optional<QRgb> middle = pixels.Pixel({640, 400});
        const std::optional<QRgb> strip = pixels.Pixel(background);
        QVERIFY2(middle && strip, "reading a pixel from the X server failed");
        if (*middle != kBlack) {
            silver += *strip == kSilver ? 1 : 0;
            if (start.isNull()) {
                start = Shot();
                QVERIFY2(!start.isNull(), "screenshot failed");
            }
        }
        QTest::qWait(5);
    }
    QVERIFY2(!start.isNull(), "the window did not show within 1.6 s");
    QVERIFY2(CountIf(start, textArea, IsDarkInk) >= 30, "no status text at start");
    QVERIFY2(silver > 0, "the status strip never blinked silver");
    SaveShot(start, QStringLiteral("start.png"));

    QByteArray out;
    QVERIFY(
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
             QStringLiteral("quillmere"), QStringLiteral("getwindowgeometry"), QStringLiteral("%@"),
             QStringLiteral("getwindowname"), QStringLiteral("%@")},
            &out));
    QVERIFY2(out.contains("Position: 0,0"), out.constData());
    QVERIFY2(out.contains("Geometry: 1280x800"), out.constData());
    // The window lists show the application's title alone, not "Form1 - Quillmere".
    QVERIFY2(out.split('\n').contains("Quillmere"), out.constData());

    // Blinking ends within the first second; the text stays until about 5.1 s.
    E2E_SHOT(steady);
    QCOMPARE(steady.pixel(background), kBtnFace);
    QVERIFY(CountIf(steady, textArea, IsDarkInk) >= 30);

    QTest::qWait(std::max(0, int(6000 - x_.SinceStart())));
    E2E_SHOT(cleared);
    QCOMPARE(CountNear(cleared, kStrip, kBtnFace, 0), kStrip.width() * kStrip.height());
    // Only the strip changed.
    QCOMPARE(Differences(steady, cleared, kViewport), 0);
#endif
}

void TestE2E::escQuits()
{
    QVERIFY(StartProgram());
    QVERIFY(x_.Key(QStringLiteral("Escape")));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

void TestE2E::edgePanning_data()
{
    QTest::addColumn<QPoint>("jumpFirst"); // minimap client point, or none when null
    QTest::addColumn<QPoint>("holdAt");
    QTest::addColumn<QPoint>("direction"); // sign of the change of (Left, Top)

    // From the start view, which sits at the top-left bound.
    QTest::newRow("right column") << QPoint() << QPoint(1279, 400) << QPoint(-1, 0);
    QTest::newRow("one in from the right") << QPoint() << QPoint(1278, 400) << QPoint(0, 0);
    QTest::newRow("bottom row, in the status strip")
        << QPoint() << QPoint(640, 799) << QPoint(0, -1);
    QTest::newRow("viewport's bottom row") << QPoint() << QPoint(640, 785) << QPoint(0, 0);
    QTest::newRow("bottom-right corner") << QPoint() << QPoint(1279, 799) << QPoint(-1, -1);
    QTest::newRow("left column at the left bound") << QPoint() << QPoint(0, 400) << QPoint(0, 0);
    QTest::newRow("top row at the top bound") << QPoint() << QPoint(640, 0) << QPoint(0, 0);
    // From the middle of the workspace, where every way is open.
    const QPoint middle(200, 140);
    QTest::newRow("left column") << middle << QPoint(0, 400) << QPoint(1, 0);
    QTest::newRow("one in from the left") << middle << QPoint(1, 400) << QPoint(0, 0);
    QTest::newRow("top row") << middle << QPoint(640, 0) << QPoint(0, 1);
    QTest::newRow("one below the top") << middle << QPoint(640, 1) << QPoint(0, 0);
    QTest::newRow("top-left corner") << middle << QPoint(0, 0) << QPoint(1, 1);
}

void TestE2E::edgePanning()
{
    QFETCH(QPoint, jumpFirst);
    QFETCH(QPoint, holdAt);
    QFETCH(QPoint, direction);
    QVERIFY(StartProgram());
    if (!jumpFirst.isNull())
        QVERIFY(ClickMinimap(jumpFirst));

    // The pointer rests two pixels further in before and after the hold.
    const QPoint rest(holdAt.x() + (holdAt.x() < 640 ? 2 : -2),
                      holdAt.y() + (holdAt.y() < 400 ? 2 : -2));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(before);

    const bool moves = !direction.isNull();
    // A moving view is held briefly so the old and the new view still overlap; a view that
    // must not move gets a whole second (~60 ticks).
    QVERIFY(MoveTo(holdAt, moves ? 300 : 1000));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(after);

    if (!moves) {
        QCOMPARE(Differences(before, after, kViewport), 0);
        return;
    }
    const std::optional<QPoint> shift = FindPan(before, after, direction);
    QVERIFY2(shift, "the view did not pan the expected way in whole 20-pixel steps");
}

void TestE2E::minimapJump_data()
{
    QTest::addColumn<QPoint>("client");
    QTest::newRow("on the marker") << QPoint(100, 80);
    QTest::newRow("on the picture") << QPoint(200, 120);
    QTest::newRow("near the top-left: past the workspace's corner") << QPoint(40, 30);
}

void TestE2E::minimapJump()
{
    QFETCH(QPoint, client);
    QVERIFY(StartProgram());
    E2E_SHOT(before);

    const MinimapJump jump = JumpFor(client);
    QVERIFY(ClickMinimap(client));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(after);
    if (client == QPoint(100, 80))
        SaveShot(after, QStringLiteral("minimap-jump.png"));

    QVERIFY2(ShowsSameDiagram(before, after, jump.offset - kStartOffset),
             qPrintable(QStringLiteral("the view is not at offset (%1,%2)")
                            .arg(jump.offset.x())
                            .arg(jump.offset.y())));

    const QString marker = MarkerMismatch(after, client);
    QVERIFY2(marker.isEmpty(), qPrintable(marker));
}

// The view moves by copying the pixels that stay in view; after panning every way, through
// empty space beyond the workspace's corner too, the screen must show exactly what a fresh
// program shows at the same place.
void TestE2E::panningLeavesNoTrace()
{
    const QPoint target(200, 120); // minimap client point that fixes the final offset
    QVERIFY(StartProgram());
    QVERIFY(ClickMinimap(QPoint(40, 30))); // past the workspace's top-left corner
    for (const QPoint hold : {QPoint(1279, 799), QPoint(1279, 400), QPoint(640, 799), QPoint(0, 0),
                              QPoint(0, 400), QPoint(640, 0)})
        QVERIFY(MoveTo(hold, 400));
    QVERIFY(ClickMinimap(target));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(panned);
    StopProgram();

    QVERIFY(StartProgram());
    QVERIFY(ClickMinimap(target));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(fresh);
    QCOMPARE(Differences(panned, fresh, kViewport), 0);
}

// Right until the "Iterators" frame's top-left corner has left the screen, then back to the
// start: its bottom-right corner comes back into view in the strip at the left edge.
void TestE2E::panningRightAndBackLeavesNoTrace()
{
    QVERIFY(StartProgram());
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(fresh);
    QVERIFY(MoveTo(QPoint(1279, 400), 800)); // about 50 steps of 20 pixels
    QVERIFY(MoveTo(QPoint(0, 400), 1500));   // back to the left end
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(panned);
    QCOMPARE(Differences(fresh, panned, kViewport), 0);
}

void TestE2E::minimapMarkerStaysInsideFrame_data()
{
    QTest::addColumn<QPoint>("client");
    QTest::newRow("marker past the bottom-right") << QPoint(300, 160);
    QTest::newRow("marker past the top-left") << QPoint(40, 30);
}

void TestE2E::minimapMarkerStaysInsideFrame()
{
    // The marker belongs to the panel's client area; the panel's 2-pixel frame stays as it is
    // wherever the marker goes.
    QFETCH(QPoint, client);
    QVERIFY(StartProgram());
    E2E_SHOT(before);
    QVERIFY(ClickMinimap(client));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(after);
    const QRect frame = kMiniMap;
    const int changed = Differences(before, after, frame, {kMiniMapClient});
    QVERIFY2(changed == 0,
             qPrintable(QStringLiteral("%1 pixels of the minimap's frame changed").arg(changed)));
}

QString TestE2E::IsLit(const QImage &s) const
{
    const QPoint o = kStartOffset;
    QStringList missing;
    if (CountNear(s, Screen(kIterator, o), kYellowOutline, 10) < 150)
        missing << QStringLiteral("yellow glow");
    if (CountNear(s, Screen(kBlueClass, o), kBlueOutline, 10) < 150)
        missing << QStringLiteral("blue glow");
    if (CountNear(s, Screen(kGreenClass, o), kGreenOutline, 10) < 150)
        missing << QStringLiteral("green glow");
    if (CountIf(s, Screen(kComments, o), IsGreenText) < 100)
        missing << QStringLiteral("description text");
    if (CountIf(s, Screen(kIteratorCaption, o), IsDarkInk) < 20)
        missing << QStringLiteral("caption");
    return missing.join(QStringLiteral(", "));
}

QString TestE2E::IsResting(const QImage &s) const
{
    const QPoint o = kStartOffset;
    QStringList wrong;
    const struct {
        QRect area;
        QRgb glow;
        const char *name;
    } classes[] = {{kIterator, kYellowOutline, "yellow"},
                   {kBlueClass, kBlueOutline, "blue"},
                   {kGreenClass, kGreenOutline, "green"}};
    for (const auto &c : classes) {
        if (CountNear(s, Screen(c.area, o), c.glow, 10) > 0)
            wrong << QStringLiteral("%1 class still glows").arg(QLatin1String(c.name));
        if (CountNear(s, Screen(c.area, o), kBlack, 10) < 150)
            wrong << QStringLiteral("%1 class has no black outline").arg(QLatin1String(c.name));
    }
    if (CountIf(s, Screen(kComments, o), IsGreenText) > 0)
        wrong << QStringLiteral("description shown");
    if (CountIf(s, Screen(kIteratorCaption, o), IsDarkInk) > 0)
        wrong << QStringLiteral("caption shown");
    return wrong.join(QStringLiteral(", "));
}

void TestE2E::hoverLightsClasses_data()
{
    QTest::addColumn<QPoint>("point"); // workspace point under the pointer
    QTest::addColumn<bool>("lights");
    QTest::newRow("middle of the class") << QPoint(270, 164) << true;
    QTest::newRow("top-left pixel") << QPoint(238, 144) << true;
    QTest::newRow("last column") << QPoint(302, 174) << true;
    QTest::newRow("last row above the connector") << QPoint(270, 191) << true;
    QTest::newRow("connector over the class's bottom rows") << QPoint(258, 192) << false;
    QTest::newRow("right of the class") << QPoint(303, 174) << false;
}

void TestE2E::hoverLightsClasses()
{
    QFETCH(QPoint, point);
    QFETCH(bool, lights);
    QVERIFY(StartProgram());
    {
        E2E_SHOT(s);
        const QString wrong = IsResting(s);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at start: ") + wrong));
    }

    QVERIFY(MoveTo(Screen(point, kStartOffset)));
    E2E_SHOT(hovered);
    const QString wrong = lights ? IsLit(hovered) : IsResting(hovered);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("while hovering: ") + wrong));
    if (lights && point == QPoint(270, 164))
        SaveShot(hovered, QStringLiteral("hover-lit.png"));

    QVERIFY(MoveTo(kRest));
    E2E_SHOT(left);
    const QString still = IsResting(left);
    QVERIFY2(still.isEmpty(), qPrintable(QStringLiteral("after leaving: ") + still));
}

void TestE2E::clickPinsHighlight()
{
    QVERIFY(StartProgram());
    const QPoint onClass = Screen(QPoint(270, 164), kStartOffset);

    QVERIFY(Click(onClass));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(pinned);
    QString wrong = IsLit(pinned);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("pinned, pointer away: ") + wrong));

    // Passing over the class again keeps it lit.
    QVERIFY(MoveTo(onClass));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(passed);
    wrong = IsLit(passed);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("pinned, passed over: ") + wrong));

    // A second click unpins: leaving puts it to rest.
    QVERIFY(Click(onClass));
    E2E_SHOT(unpinnedOver);
    wrong = IsLit(unpinnedOver);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("unpinned, still over: ") + wrong));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(unpinned);
    wrong = IsResting(unpinned);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("unpinned, pointer away: ") + wrong));
}

void TestE2E::zoomLevels()
{
    QVERIFY(StartProgram());
    QVERIFY(ClickMinimap(kZoomJump));
    const QPoint o = JumpFor(kZoomJump).offset;
    // An empty spot in the zoom demo's frame, below the largest picture.
    const QPoint rest = Screen(QPoint(2224, 590), o);
    // The buttons' hover and focus looks are not what these comparisons are about.
    const QList<QRect> buttons = {Screen(kButton1, o), Screen(kButton2, o)};
    const QPoint zoomIn = Screen(kButton1, o).center();
    const QPoint zoomOut = Screen(kButton2, o).center();
    const auto badgeYellow = [&](const QImage &s) {
        return CountNear(s, Screen(kOsBadge, o), kWin32Yellow, 8);
    };
    const auto badgeGreen = [&](const QImage &s) {
        return CountNear(s, Screen(kOsBadge, o), kMacGreen, 8);
    };

    // Zooming out at the lowest level does nothing.
    QVERIFY(Click(zoomOut));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(level0);
    QVERIFY2(CountNear(level0, Screen(kSmallClass, o), kBlack, 10) >= 150, "no small class");
    QCOMPARE(CountNear(level0, Screen(kMediumClass, o), kMediumPink, 4), 0);
    QCOMPARE(CountNear(level0, Screen(kLargeClass, o), kLargeFrame, 4), 0);
    QCOMPARE(badgeYellow(level0) + badgeGreen(level0), 0);

    QVERIFY(Click(zoomIn));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(level1);
    QVERIFY2(CountNear(level1, Screen(kMediumClass, o), kMediumPink, 4) >= 5000, "no medium class");
    QVERIFY2(CountIf(level1, Screen(kMediumLabel, o), IsBlueText) >= 20, "no member labels");
    QCOMPARE(CountNear(level1, Screen(kLargeClass, o), kLargeFrame, 4), 0);
    QCOMPARE(badgeYellow(level1) + badgeGreen(level1), 0);

    QVERIFY(Click(zoomIn));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(win32);
    SaveShot(win32, QStringLiteral("level2-win32.png"));
    QVERIFY2(CountNear(win32, Screen(kLargeClass, o), kLargeFrame, 4) >= 5000, "no large class");
    QVERIFY2(CountNear(win32, Screen(kKeywordLabel, o), kNavy, 30) >= 30, "no keyword label");
    QVERIFY2(CountIf(win32, Screen(kMethodLabel, o), IsBlueText) >= 20, "no method label");
    QVERIFY2(badgeYellow(win32) >= 150, "no Win32 badge");
    QCOMPARE(badgeGreen(win32), 0);

    // There is no level above 2.
    QVERIFY(Click(zoomIn));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(stillTop);
    QCOMPARE(Differences(win32, stillTop, kViewport, buttons), 0);

    QVERIFY(Click(Screen(kOsBadge, o).center()));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(mac);
    SaveShot(mac, QStringLiteral("level2-mac.png"));
    QVERIFY2(badgeGreen(mac) >= 150, "no Mac badge");
    QCOMPARE(badgeYellow(mac), 0);
    QVERIFY2(CountIf(mac, Screen(kMethodLabel, o), IsBlueText) >= 20, "no method label");
    QVERIFY2(Differences(win32, mac, Screen(kMethodLabel, o)) >= 30,
             "the method label did not change");
    // Only the badge and the label changed.
    QCOMPARE(Differences(win32, mac, kViewport, {Screen(kOsBadge, o), Screen(kMethodLabel, o)}), 0);

    QVERIFY(Click(Screen(kOsBadge, o).center()));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(backToWin32);
    QCOMPARE(Differences(win32, backToWin32, kViewport, buttons), 0);

    QVERIFY(Click(Screen(kResetLabel, o).center()));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(editor);
    SaveShot(editor, QStringLiteral("level2-editor.png"));
    const QRect code = Screen(kCodeWindow, o);
    QVERIFY2(CountNear(editor, code, kWhite, 0) >= code.width() * code.height() / 2,
             "no code editor");
    QVERIFY2(CountIf(editor, code, IsNavyHue) >= 3, "no navy keywords");
    QVERIFY2(CountIf(editor, code, IsBlueHue) >= 3, "no blue identifiers");
    QVERIFY2(CountIf(editor, code, IsRedHue) >= 3, "no red symbols");
    QCOMPARE(Differences(win32, editor, kViewport, {code}), 0);

    QVERIFY(Click(Screen(kResetLabel, o).center()));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(editorClosed);
    QCOMPARE(Differences(win32, editorClosed, kViewport, buttons), 0);

    // Stepping down restores each level as it was.
    QVERIFY(Click(zoomOut));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(down1);
    QCOMPARE(Differences(level1, down1, kViewport, buttons), 0);
    QVERIFY(Click(zoomOut));
    QVERIFY(MoveTo(rest));
    E2E_SHOT(down0);
    QCOMPARE(Differences(level0, down0, kViewport, buttons), 0);
}

bool TestE2E::ShowCodeEditor(QImage *shot, QPoint *offset)
{
    const QPoint o = JumpFor(kZoomJump).offset;
    *offset = o;
    if (!ClickMinimap(kZoomJump) || !Click(Screen(kButton1, o).center())
        || !Click(Screen(kButton1, o).center()) || !Click(Screen(kResetLabel, o).center())
        || !MoveTo(Screen(QPoint(2224, 590), o)))
        return false;
    *shot = Shot();
    return !shot->isNull();
}

void TestE2E::codeEditorTextIsReadable()
{
    // The code is set in the 13-pixel Courier of the labels beside it: five lines of
    // "procedure Reset; begin ... end;" fill far more than a thumbnail's worth of the editor.
    QVERIFY(StartProgram());
    QImage s;
    QPoint o;
    QVERIFY(ShowCodeEditor(&s, &o));
    const QRect code = Screen(kCodeWindow, o);
    const QRect text = BoundingBox(s, code, IsColoured);
    QVERIFY2(text.width() >= 100 && text.height() >= 50,
             qPrintable(QStringLiteral("code text spans only %1x%2 pixels")
                            .arg(text.width())
                            .arg(text.height())));
    QVERIFY2(CountNear(s, code, kNavy, 30) >= 40, "no solid navy keyword strokes");
}

// A text box clicked into and then closed must give the keys back: typed keys must not
// reach it while hidden, and Esc must end the program. The window has no other way out.
void TestE2E::closedTextBoxLetsEscQuit_data()
{
    QTest::addColumn<bool>("codeEditor");
    QTest::newRow("code editor closed by Reset;") << true;
    QTest::newRow("description box closed by unpinning") << false;
}

void TestE2E::closedTextBoxLetsEscQuit()
{
    QFETCH(bool, codeEditor);
    QVERIFY(StartProgram());
    QRect box;
    QImage open;
    QPoint o = kStartOffset;
    const QPoint onClass = Screen(QPoint(270, 164), kStartOffset);
    if (codeEditor) {
        QVERIFY(ShowCodeEditor(&open, &o));
        box = Screen(kCodeWindow, o);
        QVERIFY(Click(box.center()));
        QVERIFY(Click(Screen(kResetLabel, o).center()));
    } else {
        QVERIFY(Click(onClass));
        box = Screen(kComments, o);
        QVERIFY(MoveTo(box.center()));
        open = Shot();
        QVERIFY(Click(box.center()));
        QVERIFY(Click(onClass));
        QVERIFY(MoveTo(kRest));
    }
    E2E_SHOT(closed);
    QVERIFY2(CountNear(closed, box, kWhite, 0) < box.width() * box.height() / 4,
             "the text box is still shown");
    QVERIFY(Xdo({QStringLiteral("type"), QStringLiteral("xyz")}));
    Settle();
    // Opened again, the box shows what it showed before: no key went into it.
    if (codeEditor) {
        QVERIFY(Click(Screen(kResetLabel, o).center()));
        QVERIFY(MoveTo(Screen(QPoint(2224, 590), o)));
    } else {
        QVERIFY(Click(onClass));
        QVERIFY(MoveTo(box.center()));
    }
    E2E_SHOT(reopened);
    QCOMPARE(Differences(open, reopened, box), 0);
    QVERIFY(x_.Key(QStringLiteral("Escape")));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

void TestE2E::dragIntoContainer_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left button") << 1;
    QTest::newRow("middle button") << 2;
    QTest::newRow("right button") << 3;
}

void TestE2E::dragIntoContainer()
{
    QFETCH(int, button);
    QVERIFY(StartProgram());
    DragIntoContainerPlaces places;
    if (button == 1)
        places.keepConnected = [this](const QImage &s) {
            SaveShot(s, QStringLiteral("connected.png"));
        };
    DragIntoContainer(x_, button, places);
}

QTEST_GUILESS_MAIN(TestE2E)
#include "tst_e2e.moc"
