// The program on a Wayland output at scale 1.5 (1920x1200 device pixels, 1280x800 logical):
// a headless sway of its own, driven through wayvnc over device pixels, judged from grim's
// device-pixel screenshots and from the program's own Wayland traffic. Where the compositor
// offers the fractional-scale protocol and Qt uses it (6.5 and later), the program draws at 1.5
// into a buffer of the output's real size. Elsewhere (Qt 6.4, or sway before 1.8) it draws at
// 2 and the compositor shrinks the picture: the test states that case, rather than skipping.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include "screenshots.h"
#include "swaydriver.h"

#include <cmath>

using namespace e2e;

namespace {

constexpr double kScale = 1.5;

// A logical rectangle as the device pixels it covers at kScale.
QRect Device(const QRect &logical)
{
    const int left = int(std::floor(logical.left() * kScale));
    const int top = int(std::floor(logical.top() * kScale));
    const int right = int(std::ceil((logical.right() + 1) * kScale));
    const int bottom = int(std::ceil((logical.bottom() + 1) * kScale));
    return {left, top, right - left, bottom - top};
}

// The pointer in grim's shots at up to scale 2: the arrow drawn down and right from its tip,
// the open and the closed hand over the bare workspace around their middle.
QRect CursorArea(QPoint deviceTip) { return {deviceTip - QPoint(36, 36), QSize(100, 100)}; }

// What the program's Wayland traffic shows of how it draws.
struct Drawing {
    bool fractionalOffered = false; // the compositor offers wp_fractional_scale_manager_v1
    int preferredScale = 0;         // wp_fractional_scale_v1.preferred_scale, in 120ths
    QSize buffer;                   // the last window-sized buffer the program made
    int bufferScale = 1;            // the largest wl_surface.set_buffer_scale
};

Drawing ReadDrawing(const QString &log)
{
    QFile f(log);
    Drawing d;
    if (!f.open(QIODevice::ReadOnly))
        return d;
    const QString text = QString::fromUtf8(f.readAll());
    d.fractionalOffered = text.contains(QLatin1String("\"wp_fractional_scale_manager_v1\""));
    // libwayland writes object@id up to 1.22 and object#id from 1.23 on.
    static const QRegularExpression preferred(
        QStringLiteral("wp_fractional_scale_v1[@#]\\d+\\.preferred_scale\\((\\d+)\\)"));
    static const QRegularExpression buffer(QStringLiteral(
        "wl_shm_pool[@#]\\d+\\.create_buffer\\(new id wl_buffer[@#]\\d+, -?\\d+, (\\d+), (\\d+),"));
    static const QRegularExpression bufferScale(
        QStringLiteral("wl_surface[@#]\\d+\\.set_buffer_scale\\((\\d+)\\)"));
    for (auto it = preferred.globalMatch(text); it.hasNext();)
        d.preferredScale = it.next().captured(1).toInt();
    // Qt may draw its first frame before the preferred scale arrives: the last buffer as
    // wide as the window at least (the pointer's are small) is the one it draws into.
    for (auto it = buffer.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QSize s(m.captured(1).toInt(), m.captured(2).toInt());
        if (s.width() >= 1280)
            d.buffer = s;
    }
    for (auto it = bufferScale.globalMatch(text); it.hasNext();)
        d.bufferScale = std::max(d.bufferScale, it.next().captured(1).toInt());
    return d;
}

// The marker's tint inside the minimap's client area of a device-pixel shot.
QRect MarkerOnScreen(const QImage &shot)
{
    return BoundingBox(shot, Device(kMiniMapClient), IsMarkerTint);
}

} // namespace

class TestE2EFractional : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void drawsAtTheOutputsRatio();
    void edgesPan_data();
    void edgesPan();
    void minimapClickLandsOnFormula();

private:
    QImage Shot() { return w_.Shot(); }
    // Whether Qt draws at the true ratio here: it does from 6.5 on, where offered.
    static bool TrueRatio(const Drawing &d)
    {
        return QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && d.fractionalOffered;
    }
    // Holds the pointer at device point hold until the viewport differs from before.
    bool HoldUntilMoved(QPoint hold, const QImage &before, const QList<QRect> &skip);

    SwayDriver w_;
};

void TestE2EFractional::initTestCase()
{
    const QString missing = SwayDriver::Missing();
    E2E_REQUIRE_TOOL(missing.isEmpty(),
                     QStringLiteral("%1 is missing; the fractional-scale test needs sway, "
                                    "wayvnc, grim, setpriv (as root) and qt6-wayland")
                         .arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    const QString error = w_.Start(kScale);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestE2EFractional::cleanupTestCase() { w_.Stop(); }

void TestE2EFractional::cleanup() { w_.StopProgram(); }

bool TestE2EFractional::HoldUntilMoved(QPoint hold, const QImage &before, const QList<QRect> &skip)
{
    if (!w_.MoveToDevice(hold, 0))
        return false;
    return WaitFor(
        [&] {
            const QImage s = Shot();
            return !s.isNull()
                   && Differences(before, s, Device(kViewport),
                                  skip + QList<QRect>{Device(kMiniMap)})
                          > 0;
        },
        10000);
}

void TestE2EFractional::drawsAtTheOutputsRatio()
{
    const QString log = w_.LogPath(QStringLiteral("program-wayland.log"));
    w_.LogProgramProtocol(log);
    const bool started = w_.StartProgram();
    w_.LogProgramProtocol({});
    QVERIFY(started);
    E2E_SHOT(s);
    // The screenshot is the output's real size either way.
    QCOMPARE(s.size(), QSize(1920, 1200));

    const Drawing d = ReadDrawing(log);
    qInfo("Qt %s, fractional-scale protocol %s, preferred scale %d/120, window buffer %dx%d, "
          "buffer scale %d",
          qVersion(), d.fractionalOffered ? "offered" : "not offered", d.preferredScale,
          d.buffer.width(), d.buffer.height(), d.bufferScale);

    // Line1's bar, one logical pixel thick, at logical row 210 in the start view; the column
    // through it from five logical rows above to five below, in device pixels.
    const int x = int(292 * kScale);
    int black = 0, ground = 0, between = 0;
    QStringList column;
    for (int y = int(205 * kScale); y < int(216 * kScale); ++y) {
        const QRgb p = s.pixel(x, y);
        column << QString::number(qGray(p));
        if (Near(p, kBlack, 8))
            ++black;
        else if (Near(p, kWorkspaceBg, 8))
            ++ground;
        else
            ++between;
    }
    qInfo("across the one-pixel line: %d black, %d half-tone, %d ground device pixels (%s)", black,
          between, ground, qPrintable(column.join(QLatin1Char(' '))));

    if (TrueRatio(d)) {
        QCOMPARE(d.preferredScale, 180); // 1.5 in 120ths
        QCOMPARE(d.buffer, QSize(1920, 1200));
        QCOMPARE(d.bufferScale, 1);
        // Drawn at the device pixels it shows on: black or ground, nothing in between.
        QCOMPARE(between, 0);
        QVERIFY2(black >= 1 && black <= 2, qPrintable(QString::number(black)));
    } else {
        // Qt draws at the next whole ratio, 2, into a buffer a third larger than the output,
        // and the compositor shrinks it: mutter and KWin smooth the line into a black and a
        // half-tone device pixel, sway's pixman renderer drops rows (the line above).
        QCOMPARE(d.bufferScale, 2);
        QCOMPARE(d.buffer, QSize(2560, 1600));
    }
}

void TestE2EFractional::edgesPan_data()
{
    QTest::addColumn<QPoint>("hold"); // device pixels
    QTest::addColumn<QPoint>("off");  // where the pointer rests before and after
    QTest::addColumn<QPoint>("direction");
    QTest::newRow("right edge") << QPoint(1919, 600) << QPoint(1914, 600) << QPoint(1, 0);
    QTest::newRow("bottom edge") << QPoint(600, 1199) << QPoint(600, 1194) << QPoint(0, 1);
    QTest::newRow("bottom-right corner")
        << QPoint(1919, 1199) << QPoint(1914, 1194) << QPoint(1, 1);
    // Device column 1918 is logical 1278.67: the floor keeps it off the last column, where
    // rounding would put it.
    QTest::newRow("column 1918 does not pan") << QPoint(1918, 600) << QPoint(1914, 600) << QPoint();
}

void TestE2EFractional::edgesPan()
{
    QFETCH(QPoint, hold);
    QFETCH(QPoint, off);
    QFETCH(QPoint, direction);
    QVERIFY(w_.StartProgram());
    QVERIFY(w_.MoveToDevice(off));
    E2E_SHOT(before);
    const QList<QRect> cursors = {CursorArea(off), CursorArea(hold)};
    if (direction.isNull()) {
        QVERIFY(w_.MoveToDevice(hold, 1500));
        E2E_SHOT(held);
        QVERIFY(w_.MoveToDevice(off));
        QCOMPARE(Differences(before, held, Device(kViewport), cursors), 0);
        return;
    }
    QVERIFY2(HoldUntilMoved(hold, before, cursors),
             "the view did not move with the pointer on the edge's last device pixel");
    QVERIFY(w_.MoveToDevice(off));
    E2E_SHOT(after);
    // The marker follows the view: on along the push, nowhere across it.
    const QRect from = MarkerOnScreen(before), to = MarkerOnScreen(after);
    const QString where = Describe(from) + QStringLiteral(" to ") + Describe(to);
    QVERIFY2(!from.isEmpty() && !to.isEmpty(), qPrintable(where));
    QVERIFY2(direction.x() ? to.left() > from.left() : to.left() == from.left(), qPrintable(where));
    QVERIFY2(direction.y() ? to.top() > from.top() : to.top() == from.top(), qPrintable(where));
}

void TestE2EFractional::minimapClickLandsOnFormula()
{
    QVERIFY(w_.StartProgram());
    // Client point (100, 80) lies on device pixel (1551, 1038).
    const QPoint client(100, 80);
    const QPoint device(1551, 1038);
    QVERIFY(w_.MoveToDevice(device) && w_.Press() && w_.Release());
    QVERIFY(w_.MoveTo(kRest));
    E2E_SHOT(after);
    const QRect expected =
        Device(QRect(kMiniMapClient.topLeft() + JumpFor(client).marker, kMarker) & kMiniMapClient);
    const QRect found = MarkerOnScreen(after);
    // Within two device pixels on every side: the marker's edges may fall between pixels.
    const bool near = qAbs(found.left() - expected.left()) <= 2
                      && qAbs(found.top() - expected.top()) <= 2
                      && qAbs(found.right() - expected.right()) <= 2
                      && qAbs(found.bottom() - expected.bottom()) <= 2;
    QVERIFY2(
        near,
        qPrintable(
            QStringLiteral("marker at %1, expected %2").arg(Describe(found), Describe(expected))));
}

QTEST_GUILESS_MAIN(TestE2EFractional)
#include "tst_e2e_fractional.moc"
