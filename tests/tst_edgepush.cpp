// The pressure edge's push accounting: a push holds until its motion beyond the edge adds up
// to the threshold, starts anew after the pointer leaves the edge, and holds nothing while the
// window cannot hold (hidden, minimised, inactive) or when the pointer arrives by a warp. And
// its geometry: which stretches of a window's edges border another monitor, and whether a
// position lies on such an edge or past it.
#include "edgepush.h"

#include <QTest>

#include <limits>

class TestEdgePush : public QObject {
    Q_OBJECT
private slots:
    void push_data();
    void push();
    void borderingEdges_data();
    void borderingEdges();
    void onAndPastEdge_data();
    void onAndPastEdge();
};

// A script of what the platform reports, one step a word: "b7:8" a motion of push 7 blocked
// 8 pixels beyond the edge, "w7:8" the same arriving by a warp, "leave", "hide" (the window
// cannot hold), "show". A blocked motion ends in "!" where the pointer must be let through.
void TestEdgePush::push_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("pan-minded push stays held") << "b1:8 b1:8 b1:8 b1:2 b1:0 b1:0";
    QTest::newRow("decisive push crosses at the threshold") << "b1:40 b1:40 b1:19.5 b1:0.5! b1:8!";
    QTest::newRow("one big motion crosses at once") << "b1:120!";
    QTest::newRow("just under the threshold holds") << "b1:50 b1:49.9";
    QTest::newRow("leaving starts a new push") << "b1:60 leave b2:60 b2:39 leave b3:99 b3:1!";
    QTest::newRow("a new push id without a leave starts anew") << "b1:90 b2:90 b2:10!";
    QTest::newRow("released until the pointer leaves") << "b1:100! b1:0! leave b2:10";
    QTest::newRow("motion back or along the edge is no push") << "b1:-50 b1:0 b1:90 b1:-30 b1:9";
    QTest::newRow("nothing held while hidden") << "hide b1:1! b1:0! show b1:1";
    QTest::newRow("hiding ends the push in progress") << "b1:90 hide show b1:90 b1:10!";
    QTest::newRow("a warp is never held and never counts") << "w1:5! b1:95 w1:50! b1:4 b1:1!";
    QTest::newRow("not a number is no push") << "b1:nan b1:99 b1:1!";
    QTest::newRow("infinity lets through") << "b1:inf!";
}

void TestEdgePush::push()
{
    QFETCH(QString, script);
    TEdgePush edge;
    int step = 0;
    for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ++step;
        if (word == QLatin1String("leave")) {
            edge.Left();
            continue;
        }
        if (word == QLatin1String("hide") || word == QLatin1String("show")) {
            edge.SetCanHold(word == QLatin1String("show"));
            continue;
        }
        const bool expectRelease = word.endsWith(QLatin1Char('!'));
        const QString body = expectRelease ? word.chopped(1) : word;
        const bool warp = body.startsWith(QLatin1Char('w'));
        const QStringList parts = body.mid(1).split(QLatin1Char(':'));
        QCOMPARE(parts.size(), 2);
        double beyond = parts[1].toDouble();
        if (parts[1] == QLatin1String("nan"))
            beyond = std::numeric_limits<double>::quiet_NaN();
        else if (parts[1] == QLatin1String("inf"))
            beyond = std::numeric_limits<double>::infinity();
        const bool released = edge.Blocked(parts[0].toUInt(), beyond, warp);
        QVERIFY2(released == expectRelease,
                 qPrintable(QStringLiteral("step %1 (%2): %3")
                                .arg(step)
                                .arg(word, released ? QStringLiteral("let through")
                                                    : QStringLiteral("held"))));
    }
}

namespace {
QString Describe(const std::vector<TBorderEdge> &edges)
{
    QStringList words;
    for (const TBorderEdge &e : edges) {
        const char *side = e.side == TEdgeSide::Left    ? "left"
                           : e.side == TEdgeSide::Right ? "right"
                           : e.side == TEdgeSide::Top   ? "top"
                                                        : "bottom";
        words << QStringLiteral("%1 %2,%3-%4,%5")
                     .arg(QLatin1String(side))
                     .arg(e.x1)
                     .arg(e.y1)
                     .arg(e.x2)
                     .arg(e.y2);
    }
    return words.join(QStringLiteral("; "));
}
const QRect kWindow(0, 0, 1280, 800);
} // namespace

// The window covers a 1280x800 monitor at the origin; the other monitors lie around it.
void TestEdgePush::borderingEdges_data()
{
    QTest::addColumn<QList<QRect>>("others");
    QTest::addColumn<QString>("edges");
    QTest::newRow("one monitor") << QList<QRect>{} << QString();
    QTest::newRow("right, same height")
        << QList<QRect>{{1280, 0, 1280, 800}} << "right 1280,0-1280,800";
    QTest::newRow("left") << QList<QRect>{{-1920, 0, 1920, 1080}} << "left 0,0-0,800";
    QTest::newRow("above, offset: only the shared stretch")
        << QList<QRect>{{640, -600, 1024, 600}} << "top 640,0-1280,0";
    QTest::newRow("below, a shorter one")
        << QList<QRect>{{100, 800, 200, 100}} << "bottom 100,800-300,800";
    QTest::newRow("right, taller and lower: the window's rows only")
        << QList<QRect>{{1280, 400, 1280, 1024}} << "right 1280,400-1280,800";
    QTest::newRow("corner only borders nothing")
        << QList<QRect>{{1280, 800, 1280, 800}} << QString();
    QTest::newRow("a pixel apart borders nothing")
        << QList<QRect>{{1281, 0, 1280, 800}} << QString();
    QTest::newRow("overlapping borders nothing") << QList<QRect>{{1279, 0, 1280, 800}} << QString();
    QTest::newRow("two sides") << QList<QRect>{{1280, 0, 1280, 800}, {0, 800, 1280, 800}}
                               << "right 1280,0-1280,800; bottom 0,800-1280,800";
}

void TestEdgePush::borderingEdges()
{
    QFETCH(QList<QRect>, others);
    QFETCH(QString, edges);
    QCOMPARE(Describe(BorderingEdges(kWindow, {others.begin(), others.end()})), edges);
}

// A monitor on the right of the window's lower half: where a pointer sits on that stretch of
// the last column, and where a motion would have taken it past it.
void TestEdgePush::onAndPastEdge_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("past");
    QTest::newRow("last column") << QPointF(1279, 600) << true << false;
    QTest::newRow("last column, right half") << QPointF(1279.5, 600) << true << false;
    QTest::newRow("just short of the first pixel beyond")
        << QPointF(1279.996, 600) << true << false;
    QTest::newRow("first pixel beyond") << QPointF(1280, 600) << false << true;
    QTest::newRow("one column in") << QPointF(1278.99, 600) << false << false;
    QTest::newRow("above the stretch") << QPointF(1279, 399.5) << false << false;
    QTest::newRow("past, above the stretch") << QPointF(1288, 399.5) << false << false;
    QTest::newRow("stretch's first row") << QPointF(1279, 400) << true << false;
    QTest::newRow("stretch's last row") << QPointF(1279, 799.9) << true << false;
    QTest::newRow("below the window") << QPointF(1279, 800) << false << false;
    QTest::newRow("not a number") << QPointF(qQNaN(), 600) << false << false;
    QTest::newRow("infinitely far") << QPointF(qInf(), 600) << false << false;
}

void TestEdgePush::onAndPastEdge()
{
    QFETCH(QPointF, p);
    QFETCH(bool, on);
    QFETCH(bool, past);
    const std::vector<TBorderEdge> edges = BorderingEdges(kWindow, {{1280, 400, 1280, 800}});
    QCOMPARE(edges.size(), size_t(1));
    QCOMPARE(OnEdge(edges[0], kWindow, p), on);
    QCOMPARE(PastEdge(edges[0], kWindow, p), past);
    // Outwards is positive on every side.
    QCOMPARE(BeyondEdge(TEdgeSide::Right, 8, -3), 8.0);
    QCOMPARE(BeyondEdge(TEdgeSide::Left, 8, -3), -8.0);
    QCOMPARE(BeyondEdge(TEdgeSide::Top, 8, -3), 3.0);
    QCOMPARE(BeyondEdge(TEdgeSide::Bottom, 8, -3), -3.0);
}

QTEST_GUILESS_MAIN(TestEdgePush)
#include "tst_edgepush.moc"
