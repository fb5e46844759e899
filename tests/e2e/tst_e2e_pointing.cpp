// The wheel and a drag of the bare workspace on X11: the real program in Xvfb, wheel notches
// as the X server sends them (buttons 4 to 7) and a drag through xdotool, judged from
// screenshots: the diagram must show moved by exactly the expected distance.
#include "screenshots.h"
#include "x11driver.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <optional>

using e2e::Differences;
using e2e::ShowsSameDiagram;
using e2e::Stop;

namespace {
// A minimap click here puts the view in the middle of the workspace, free to move every way.
const QPoint kMiddleJump(170, 86);
// The program's wheel step: three edge steps a notch.
constexpr int kNotch = 3 * e2e::kEdgeStep;
// Bare workspace in the start view (inside the Iterators frame, on no control), and in the
// view of the middle jump.
const QPoint kBareAtStart = e2e::Screen(QPoint(120, 400), e2e::kStartOffset);
const QPoint kBareInMiddle(900, 600);
} // namespace

class TestE2EPointing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wheelNotches_data();
    void wheelNotches();
    void dragMovesView_data();
    void dragMovesView();

private:
    bool Xdo(const QStringList &args) { return x_.Xdo(args); }
    QImage Shot() { return x_.Shot(); }

    e2e::X11Driver x_;
    QProcess app_;
};

void TestE2EPointing::initTestCase()
{
    const QString missing = e2e::MissingTool({"Xvfb", "xdotool", "import"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
}

void TestE2EPointing::init()
{
    QVERIFY(x_.Start());
    QVERIFY(x_.StartProgram(app_));
}

void TestE2EPointing::cleanup()
{
    Stop(app_);
    x_.Stop();
}

void TestE2EPointing::wheelNotches_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QPoint>("shift"); // of the diagram on screen
    QTest::newRow("down") << 5 << QString() << 2 << QPoint(0, -2 * kNotch);
    QTest::newRow("up") << 4 << QString() << 3 << QPoint(0, 3 * kNotch);
    QTest::newRow("horizontal wheel left") << 6 << QString() << 2 << QPoint(2 * kNotch, 0);
    QTest::newRow("horizontal wheel right") << 7 << QString() << 2 << QPoint(-2 * kNotch, 0);
    QTest::newRow("Shift+down goes right") << 5 << "shift" << 2 << QPoint(-2 * kNotch, 0);
    QTest::newRow("Ctrl+down is left alone") << 5 << "ctrl" << 2 << QPoint();
}

void TestE2EPointing::wheelNotches()
{
    QFETCH(int, button);
    QFETCH(QString, modifier);
    QFETCH(int, notches);
    QFETCH(QPoint, shift);
    QVERIFY(x_.ClickMinimap(kMiddleJump));
    QVERIFY(x_.MoveTo(e2e::kRest, e2e::X11Driver::kSettle));
    E2E_SHOT(before);
    if (!modifier.isEmpty())
        QVERIFY(Xdo({QStringLiteral("keydown"), modifier}));
    for (int i = 0; i < notches; ++i)
        QVERIFY(Xdo({QStringLiteral("click"), QString::number(button)}));
    if (!modifier.isEmpty())
        QVERIFY(Xdo({QStringLiteral("keyup"), modifier}));
    x_.Settle();
    E2E_SHOT(after);
    if (shift.isNull()) {
        QCOMPARE(Differences(before, after, e2e::kViewport), 0);
        return;
    }
    QVERIFY2(
        ShowsSameDiagram(before, after, shift),
        qPrintable(
            QStringLiteral("the diagram did not move by %1,%2").arg(shift.x()).arg(shift.y())));
}

void TestE2EPointing::dragMovesView_data()
{
    QTest::addColumn<bool>("middleView"); // from the middle jump's view, else the start's
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<QPoint>>("path"); // from the press, in screen pixels
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("left, up and to the left")
        << true << 1 << QList<QPoint>{{-50, -30}, {-180, -120}, {-300, -200}} << QPoint(-300, -200);
    QTest::newRow("middle, to the left and down")
        << true << 2 << QList<QPoint>{{-100, 0}, {-250, 40}} << QPoint(-250, 40);
    QTest::newRow("left, without motion") << true << 1 << QList<QPoint>{} << QPoint();
    QTest::newRow("right does not drag") << true << 3 << QList<QPoint>{{-200, -100}} << QPoint();
    // Towards the start the view cannot go: it stays at (-10, -10).
    QTest::newRow("left, towards the start") << false << 1 << QList<QPoint>{{200, 150}} << QPoint();
}

void TestE2EPointing::dragMovesView()
{
    QFETCH(bool, middleView);
    QFETCH(int, button);
    QFETCH(QList<QPoint>, path);
    QFETCH(QPoint, shift);
    if (middleView)
        QVERIFY(x_.ClickMinimap(kMiddleJump));
    const QPoint press = middleView ? kBareInMiddle : kBareAtStart;
    QVERIFY(x_.MoveTo(press, e2e::X11Driver::kSettle));
    E2E_SHOT(before);
    QVERIFY(x_.Press(button));
    for (const QPoint &step : path)
        QVERIFY(x_.MoveTo(press + step, 50));
    QVERIFY(x_.Release(button));
    // Back where the press was, so both shots have the pointer in the same place.
    QVERIFY(x_.MoveTo(press, e2e::X11Driver::kSettle));
    E2E_SHOT(after);
    if (shift.isNull()) {
        QCOMPARE(Differences(before, after, e2e::kViewport), 0);
        return;
    }
    QVERIFY2(
        ShowsSameDiagram(before, after, shift),
        qPrintable(
            QStringLiteral("the diagram did not move by %1,%2").arg(shift.x()).arg(shift.y())));
}

QTEST_MAIN(TestE2EPointing)
#include "tst_e2e_pointing.moc"
