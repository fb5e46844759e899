// The minimap marker and click-to-jump, and the blinking status message.
#include "formfixture.h"

namespace {
// Left and Top are in the panel's client coordinates, the same ones the click points use, so the
// two compare directly: a click at (100, 80) should put this value near (100 - 69, 80 - 51).
QPoint Marker(TForm1 *f) { return {f->bvlViewer->Left(), f->bvlViewer->Top()}; }

// A point of the minimap panel's client area, as a point of the window.
QPoint PanelToWindow(TForm1 *f, QPoint p) { return ClientToWindow(f->pnlMiniMap, p); }

// The panel starts at x = 932 and runs to the window's right side, so 1216 - 932 gives the 284
// pixels that the worked numbers below depend on.
constexpr QSize kDesignedWindow(1216, 679); // minimap panel 284 x 176
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table whose rows
// its namesake then runs through one by one. Apart from geometry(), which needs no form, each test
// builds its own FormFixture, so a jump or a posted message is not carried over through the form.
class TestMinimapStatus : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void markerFromOffset_data();
    void markerFromOffset();
    void clickJumps_data();
    void clickJumps();
    void markerClippedToPanelFrame();
    void groupLabelClickDoesNothing();
    void clickOnPanelFrameDoesNothing();
    void panningAfterJump();
    void panelFollowsWindow_data();
    void panelFollowsWindow();
    void statusTimeline();
    void repostWithinFirstSecond();
    void repostAfterNinthTick();
    void emptyTextStillRuns();
    void postAfterClose();
};

// The conversions alone, on the worked examples for the designed 284 x 176 panel.
void TestMinimapStatus::geometry_data()
{
    QTest::addColumn<bool>("toOffset"); // marker -> offset, else offset -> marker
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("start offset") << false << QPoint(-10, -10) << QPoint(1, 1);
    // The marker is 138 x 102, so centring it subtracts (69, 51) from the pointer: (100, 80) gives
    // (31, 29).
    QTest::newRow("marker centred on (100, 80)") << true << QPoint(31, 29) << QPoint(-212, -187);
    // The round trip is not exact. Both conversions drop fractions towards zero, so (31, 29) comes
    // back as (30, 28), and in the negative case below (-59, -41) comes back as (-58, -40).
    QTest::newRow("its offset, marker back") << false << QPoint(-212, -187) << QPoint(30, 28);
    QTest::newRow("marker centred on (10, 10)") << true << QPoint(-59, -41) << QPoint(404, 264);
    QTest::newRow("positive offset") << false << QPoint(404, 264) << QPoint(-58, -40);
    QTest::newRow("far corner") << false << QPoint(-1890, -1150) << QPoint(275, 177);
}

void TestMinimapStatus::geometry()
{
    QFETCH(bool, toOffset);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    // The sizes are written out instead of being read from a form, so these rows check the
    // arithmetic alone and do not follow a change of the form's layout.
    const QSize panel(284, 176), workspace(3114, 1820);
    QCOMPARE(toOffset ? OffsetFromMarker(from, panel, workspace)
                      : MarkerFromOffset(from, panel, workspace),
             to);
}

void TestMinimapStatus::markerFromOffset_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("marker");
    QTest::newRow("start offset") << kDesignedWindow << QPoint(-10, -10) << QPoint(1, 1);
    QTest::newRow("far corner, outside the panel")
        << kDesignedWindow << QPoint(-1890, -1150) << QPoint(275, 177);
    QTest::newRow("designed panel") << kDesignedWindow << QPoint(-1000, -10) << QPoint(145, 1);
    // At 1400 wide the panel is 1400 - 932 = 468 pixels, and the same offset lands about 468/284
    // times as far along: 240 instead of 145. The height is unchanged, so y stays at 1.
    QTest::newRow("wider panel moves further")
        << QSize(1400, 679) << QPoint(-1000, -10) << QPoint(240, 1);
}

void TestMinimapStatus::markerFromOffset()
{
    QFETCH(QSize, window);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, marker);
    FormFixture f;
    f.SetWindowSize(window);
    f.SetOffset(offset);
    // Setting the offset through the fixture does not move the marker, so the sync has to be
    // called before the marker is read.
    f.form->SyncMinimapMarker();
    QCOMPARE(Marker(f.form), marker);
    // The marker keeps its size when the panel is stretched; centring on a click relies on half of
    // it, (69, 51).
    QCOMPARE(f.form->bvlViewer->size(), QSize(138, 102));
}

void TestMinimapStatus::clickJumps_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("pointer"); // in the panel's client area
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("marker");
    QTest::newRow("on the marker (100, 80)")
        << kDesignedWindow << QPoint(100, 80) << QPoint(-212, -187) << QPoint(30, 28);
    QTest::newRow("near the corner (10, 10)")
        << kDesignedWindow << QPoint(10, 10) << QPoint(404, 264) << QPoint(-58, -40);
    // At the start offset the marker covers x from 1 to 138 and y from 1 to 102, so this point
    // misses it and the picture has to take the click. The jump must be the same kind: (200 - 69,
    // 120 - 51) = (131, 69), read back as (130, 68).
    QTest::newRow("on the picture (200, 120)")
        << kDesignedWindow << QPoint(200, 120) << QPoint(-897, -445) << QPoint(130, 68);
    // The panel keeps its designed size on a narrow window, so the same formula holds.
    QTest::newRow("narrow window, on the picture (200, 120)")
        << QSize(853, 533) << QPoint(200, 120) << QPoint(-897, -445) << QPoint(130, 68);
}

void TestMinimapStatus::clickJumps()
{
    QFETCH(QSize, window);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, marker);
    FormFixture f;
    f.SetWindowSize(window);
    PointerDriver d(f);
    d.MoveToWindow(PanelToWindow(f.form, pointer));
    d.Click();
    // Nothing here calls SyncMinimapMarker, so the click itself has to update both the offset and
    // the marker.
    QCOMPARE(f.Offset(), offset);
    QCOMPARE(Marker(f.form), marker);
}

void TestMinimapStatus::markerClippedToPanelFrame()
{
    FormFixture f;
    f.SetWindowSize(kDesignedWindow);
    TPanel *panel = f.form->pnlMiniMap;
    // Taken once, with the marker at its start position, and compared with the picture after each
    // jump; the window must keep its size in between for the pixels to correspond.
    const QImage before = panel->grab().toImage();
    // Jumps that push the marker past the top-left and past the bottom-right corner.
    for (QPoint p : {QPoint(10, 10), QPoint(270, 165)}) {
        PointerDriver d(f);
        d.MoveToWindow(PanelToWindow(f.form, p));
        d.Click();
        const QImage after = panel->grab().toImage();
        // The panel's rectangle without its frame. Pixels outside it belong to the frame and must
        // stay as they were wherever the marker goes.
        const QRect client = panel->rect().marginsRemoved(panel->ClientInset());
        int frameChanged = 0, clientChanged = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const bool changed = before.pixel(x, y) != after.pixel(x, y);
                (client.contains(x, y) ? clientChanged : frameChanged) += changed;
            }
        QCOMPARE(frameChanged, 0);
        // Guards against an empty pass: if the click had moved nothing, the frame would be
        // unchanged too.
        QVERIFY(clientChanged > 0);
    }
}

// The marker may overhang the panel's frame; the part over the frame is not drawn, and so
// it must not take a click either.
void TestMinimapStatus::clickOnPanelFrameDoesNothing()
{
    FormFixture f;
    f.SetWindowSize(kDesignedWindow);
    PointerDriver d(f);
    d.MoveToWindow(PanelToWindow(f.form, {10, 10}));
    d.Click();
    QCOMPARE(Marker(f.form), QPoint(-58, -40));
    const QPoint offset = f.Offset();
    // The panel's left frame column, beside the overhanging marker.
    const QPoint frame = f.form->pnlMiniMap->mapTo(f.form, QPoint(0, 30));
    // Confirms that the marker's rectangle really reaches over the frame at the clicked point;
    // without this the click below could do nothing simply because it missed the marker.
    QVERIFY(f.form->bvlViewer->geometry().contains(QPoint(0, 30)));
    d.MoveToWindow(frame);
    d.Click();
    QCOMPARE(f.Offset(), offset);
    QCOMPARE(Marker(f.form), QPoint(-58, -40));
    // Inside the client area the marker still takes the click.
    d.MoveToWindow(PanelToWindow(f.form, {5, 30}));
    // The marker would now be centred at (5 - 69, 30 - 51) = (-64, -21) instead of (-59, -41), so
    // a click that is taken must change the offset.
    d.Click();
    QVERIFY(f.Offset() != offset);
}

void TestMinimapStatus::groupLabelClickDoesNothing()
{
    FormFixture f;
    f.SetWindowSize(kDesignedWindow);
    PointerDriver d(f);
    d.MoveToWindow(PanelToWindow(f.form, {160, 22})); // "FileHandling", clear of the marker
    d.Click();
    // The start offset and its marker position: the label takes the click and neither of them
    // moves.
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    QCOMPARE(Marker(f.form), QPoint(1, 1));
}

void TestMinimapStatus::panningAfterJump()
{
    FormFixture f;
    f.SetWindowSize(kDesignedWindow);
    PointerDriver d(f);
    d.MoveToWindow(PanelToWindow(f.form, {10, 10}));
    d.Click();
    QCOMPARE(f.Offset(), QPoint(404, 264));
    // Ticks that move nothing leave the marker where the jump put it.
    f.PointAt(BaseView, {600, 300});
    f.form->PanAtEdges();
    QCOMPARE(Marker(f.form), QPoint(-58, -40));
    // The top-left corner asks for a move towards the start, but the jump already left the view
    // beyond it at (404, 264), so the tick must neither go further out nor snap back to -10.
    f.PointAt(BaseView, {0, 0});
    f.form->PanAtEdges();
    QCOMPARE(f.Offset(), QPoint(404, 264));
    // The bottom-right corner of the 1216 x 679 window walks the view back in, 20 pixels a tick on
    // both axes: three ticks take (404, 264) to (344, 204).
    f.PointAt(BaseView, {1215, 678});
    for (int i = 0; i < 3; ++i)
        f.form->PanAtEdges();
    QCOMPARE(f.Offset(), QPoint(344, 204));
}

void TestMinimapStatus::panelFollowsWindow_data()
{
    QTest::addColumn<QList<QSize>>("windows"); // the sizes the window takes, in order
    QTest::addColumn<QRect>("panel");
    // The status strip takes the window's last 14 rows.
    const auto bottomRight = [](QSize w) {
        return QRect(w.width() - 284, w.height() - 14 - 176, 284, 176);
    };
    QTest::newRow("wide: stretched from 932 to the right side")
        << QList<QSize>{{1600, 900}} << QRect(932, 886 - 176, 1600 - 932, 176);
    QTest::newRow("the designed window")
        << QList<QSize>{kDesignedWindow} << QRect(932, 489, 284, 176);
    // 1920 x 1080 at ratio 2, 1280 x 800 at ratio 1.5 and at 2, in logical pixels: the panel
    // keeps its designed size in the bottom-right corner instead of shrinking away.
    for (const QSize narrow : {QSize(960, 540), QSize(853, 533), QSize(640, 400)}) {
        QTest::addRow("narrow %dx%d", narrow.width(), narrow.height())
            << QList<QSize>{narrow} << bottomRight(narrow);
    }
    // The narrow size moves the panel's left side to 356; widening must bring it back to 932, so
    // the layout may not build on the position left by the previous resize.
    QTest::newRow("narrow, then wide again")
        << QList<QSize>{{640, 400}, {1600, 900}} << QRect(932, 886 - 176, 1600 - 932, 176);
}

void TestMinimapStatus::panelFollowsWindow()
{
    QFETCH(QList<QSize>, windows);
    QFETCH(QRect, panel);
    FormFixture f;
    // Only the state after the last size is checked; the earlier sizes are there for what they
    // might leave behind.
    for (const QSize size : windows)
        f.SetWindowSize(size);
    TPanel *p = f.form->pnlMiniMap;
    QCOMPARE(QRect(p->Left(), p->Top(), p->Width(), p->Height()), panel);
    // The picture fills the panel inside a frame of 3 pixels on each side, hence the width less 6
    // and 176 - 6 = 170.
    QCOMPARE(f.form->imgMinimap->geometry(), QRect(3, 3, panel.width() - 6, 170));
    // The label stays put whatever the panel's width; groupLabelClickDoesNothing aims at (160, 22)
    // on the strength of this position.
    QCOMPARE(QPoint(f.form->Label13->Left(), f.form->Label13->Top()), QPoint(154, 18));
    QVERIFY(p->isVisible());
}

void TestMinimapStatus::statusTimeline()
{
    FormFixture f(false);
    TForm1 *form = f.form;
    // As posted at start-up: the text shows at once, on a strip with no colour of its own.
    QCOMPARE(form->lblMsg->Caption(), QStringLiteral("Press 'Esc' to quit."));
    QCOMPARE(form->lblMsg->Color(), clNone);
    QVERIFY(form->tmrMsg->Enabled());
    QCOMPARE(form->tmrMsg->Interval(), 100);
    // The handler is called by hand, so the whole run of 51 ticks, 5.1 seconds at the 100 ms
    // interval, needs no waiting.
    for (int tick = 1; tick <= 51; ++tick) {
        const TColor before = form->lblMsg->Color();
        form->tmrMsgTimer(form->tmrMsg);
        const QByteArray at = "tick " + QByteArray::number(tick);
        if (tick <= 9) {
            // Ticks 1 to 9 alternate, odd ones clBtnFace and even ones clSilver. Tick 9 is odd, so
            // the blink ends switched on and stays that way up to tick 50.
            QVERIFY2(form->lblMsg->Color() == (tick % 2 ? clBtnFace : clSilver), at);
            QVERIFY2(MessageBlinkOn == (tick % 2 == 1), at);
        } else if (tick <= 50) {
            QVERIFY2(form->lblMsg->Color() == before, at);
            QVERIFY2(MessageBlinkOn, at);
        }
        if (tick <= 50) {
            QVERIFY2(MessageTicks == tick, at);
            QVERIFY2(form->lblMsg->Caption() == QStringLiteral("Press 'Esc' to quit."), at);
            QVERIFY2(form->tmrMsg->Enabled(), at);
        }
    }
    // Tick 51 closes the message: the counter, text, colour and blink phase are all reset and the
    // timer stops. postAfterClose depends on the phase being off again.
    QCOMPARE(MessageTicks, 0);
    QCOMPARE(form->lblMsg->Caption(), QString());
    QCOMPARE(form->lblMsg->Color(), form->Color());
    QVERIFY(!MessageBlinkOn);
    QVERIFY(!form->tmrMsg->Enabled());
}

void TestMinimapStatus::repostWithinFirstSecond()
{
    FormFixture f(false);
    TForm1 *form = f.form;
    for (int i = 0; i < 3; ++i)
        form->tmrMsgTimer(nullptr);
    form->ShowStatusMessage(QStringLiteral("Second"));
    QCOMPARE(form->lblMsg->Caption(), QStringLiteral("Second"));
    // A new post restarts the count but not the blink phase, which the third tick left on.
    QCOMPARE(MessageTicks, 0);
    // The blink goes on from the phase the first message left: silver first.
    form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Color(), clSilver);
    // Counts from 2 because one tick has already run since the repost; the second message gets its
    // full 50 ticks, and the next one clears it.
    for (int i = 2; i <= 50; ++i)
        form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Caption(), QStringLiteral("Second"));
    form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Caption(), QString());
}

void TestMinimapStatus::repostAfterNinthTick()
{
    FormFixture f(false);
    TForm1 *form = f.form;
    // Twenty ticks go past the blinking part, leaving the phase on since tick 9. The repost
    // therefore starts with clSilver, and its odd ticks are silver, the reverse of statusTimeline.
    for (int i = 0; i < 20; ++i)
        form->tmrMsgTimer(nullptr);
    form->ShowStatusMessage(QStringLiteral("Again"));
    form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Color(), clSilver);
    for (int i = 2; i <= 9; ++i)
        form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Color(), clSilver);
    // The tenth tick after the repost no longer blinks, so the silver of the ninth stays.
    form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Color(), clSilver);
}

void TestMinimapStatus::emptyTextStillRuns()
{
    FormFixture f(false);
    TForm1 *form = f.form;
    form->ShowStatusMessage(QString());
    QVERIFY(form->tmrMsg->Enabled());
    form->tmrMsgTimer(nullptr);
    form->tmrMsgTimer(nullptr);
    QCOMPARE(form->lblMsg->Color(), clSilver);
    // With the two ticks above this makes 51, the full run, so the timer stops just as it does for
    // a visible text.
    for (int i = 3; i <= 51; ++i)
        form->tmrMsgTimer(nullptr);
    QVERIFY(!form->tmrMsg->Enabled());
}

void TestMinimapStatus::postAfterClose()
{
    FormFixture f(false);
    TForm1 *form = f.form;
    for (int i = 0; i < 51; ++i)
        form->tmrMsgTimer(nullptr);
    QVERIFY(!form->tmrMsg->Enabled());
    form->ShowStatusMessage(QStringLiteral("Later"));
    QVERIFY(form->tmrMsg->Enabled());
    form->tmrMsgTimer(nullptr);
    // The finished message left the phase off, so this one begins with clBtnFace, unlike a repost
    // made while the phase is on.
    QCOMPARE(form->lblMsg->Color(), clBtnFace);
    QVERIFY(MessageBlinkOn);
}

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it for the test to link.
QTEST_MAIN(TestMinimapStatus)
#include "tst_minimap_status.moc"
