// The pressure edge's push accounting: a push holds until its motion beyond the edge adds up
// to the threshold, starts anew after the pointer leaves the edge, and holds nothing while the
// window cannot hold (hidden, minimised, inactive) or when the pointer arrives by a warp.
// The edges that hold are those another monitor touches from outside, over the span they share;
// a push let through stays so until the pointer is back on the window, off the edge; and
// whether a fractional position lies on such an edge or past it.
#include "edgepush.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

class TestEdgePush : public QObject {
    Q_OBJECT
private slots:
    void push_data();
    void push();
    void bordering_data();
    void bordering();
    void hold_data();
    void hold();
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

// The window 1280x800 at the origin; each neighbour "x,y wxh"; the edges found as "R0-799"
// (side, then the span it shares).
void TestEdgePush::bordering_data()
{
    QTest::addColumn<QString>("others");
    QTest::addColumn<QString>("edges");
    QTest::newRow("alone") << ""
                           << "";
    QTest::newRow("right") << "1280,0 1280x800"
                           << "R0-799";
    QTest::newRow("left") << "-1920,0 1920x1080"
                          << "L0-799";
    QTest::newRow("below") << "0,800 1280x800"
                           << "B0-1279";
    QTest::newRow("above, narrower") << "200,-600 800x600"
                                     << "T200-999";
    QTest::newRow("right, shifted down: the shared rows only") << "1280,400 1280x800"
                                                               << "R400-799";
    QTest::newRow("right and below") << "1280,0 1280x800;0,800 1280x800"
                                     << "R0-799 B0-1279";
    QTest::newRow("a corner only") << "1280,800 1280x800"
                                   << "";
    QTest::newRow("a gap of one pixel") << "1281,0 1280x800"
                                        << "";
    QTest::newRow("overlapping (mirrored)") << "0,0 1280x800"
                                            << "";
    QTest::newRow("overlapping by a column") << "1279,0 1280x800"
                                             << "";
    QTest::newRow("beside but entirely above") << "1280,-800 1280x800"
                                               << "";
    QTest::newRow("an empty monitor") << "1280,0 0x0"
                                      << "";
}

void TestEdgePush::bordering()
{
    QFETCH(QString, others);
    QFETCH(QString, edges);
    std::vector<QRect> rects;
    static const QRegularExpression form(QStringLiteral("^(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
    for (const QString &o : others.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = form.match(o);
        QVERIFY2(m.hasMatch(), qPrintable(o));
        rects.emplace_back(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4).toInt());
    }
    const QRect window(0, 0, 1280, 800);
    const TBorderingEdges found = BorderingEdges(window, rects);
    QCOMPARE(found.window, window);
    QStringList words;
    for (const TBorderingEdge &e : found.edges)
        words << QStringLiteral("%1%2-%3").arg(QLatin1Char("LRTB"[e.side])).arg(e.from).arg(e.to);
    QCOMPARE(words.join(QLatin1Char(' ')), edges);
}

// The hold of a window 1280x800 at the origin whose right edge a monitor shares from row 400
// down, as the pointer moves. One step a word: "1279,500:8" the pointer at (1279, 500) after a
// motion of 8 to the right, "p1279,500" placed there (absolute input), "release" a placement
// the hold kept from its target, "hide", "show". A step ends in "!" where the pointer is not
// to be held after it.
void TestEdgePush::hold_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("a push that stops holds") << "1200,500:8 1279,500:8 1279,500:80 1279,500:0";
    QTest::newRow("a decisive push lets go until back on the window, off the edge")
        << "1279,500:60 1279,500:40! 1500,500:8! 1279,500:-8! 1278,500:-1 1279,500:99 "
           "1279,500:1!";
    QTest::newRow("moving off the edge starts a new push")
        << "1279,500:90 1270,500:-9 1279,500:9 1279,500:90 1279,500:1!";
    QTest::newRow("rows the other monitor does not share do not count")
        << "1279,100:200 1279,399:200 1279,400:99 1279,400:1!";
    QTest::newRow("the column before the last does not count") << "1278,500:200 1279,500:100!";
    QTest::newRow("motion back from the edge is no push") << "1279,500:-50 1279,500:99 1279,500:1!";
    QTest::newRow("a placement never counts") << "p1279,500 1279,500:90 p1279,500 1279,500:10!";
    QTest::newRow("a placement kept from its target lets go") << "1279,500:8 release! 1000,500:-1";
    QTest::newRow("nothing holds while hidden, and a release is forgotten")
        << "1279,500:100! hide! 1279,500:100! show 1279,500:99 1279,500:1!";
    QTest::newRow("hiding ends the push in progress") << "1279,500:90 hide! show 1279,500:90";
}

void TestEdgePush::hold()
{
    QFETCH(QString, script);
    const QRect window(0, 0, 1280, 800);
    const TBorderingEdges edges = BorderingEdges(window, {QRect(1280, 400, 1280, 800)});
    TEdgeHold hold;
    hold.SetEdges(edges, true);
    QVERIFY(hold.Holding());
    static const QRegularExpression move(QStringLiteral("^(p?)(\\d+),(\\d+)(?::(-?\\d+))?$"));
    int step = 0;
    for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ++step;
        const bool expectHeld = !word.endsWith(QLatin1Char('!'));
        const QString body = expectHeld ? word : word.chopped(1);
        if (body == QLatin1String("hide") || body == QLatin1String("show")) {
            hold.SetEdges(edges, body == QLatin1String("show"));
        } else if (body == QLatin1String("release")) {
            hold.Release();
        } else {
            const QRegularExpressionMatch m = move.match(body);
            QVERIFY2(m.hasMatch(), qPrintable(body));
            hold.Moved(QPoint(m.captured(2).toInt(), m.captured(3).toInt()),
                       m.captured(4).toDouble(), 0, !m.captured(1).isEmpty());
        }
        QVERIFY2(hold.Holding() == expectHeld,
                 qPrintable(QStringLiteral("step %1 (%2): %3")
                                .arg(step)
                                .arg(word, hold.Holding() ? QStringLiteral("held")
                                                          : QStringLiteral("let go"))));
    }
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
    const QRect window(0, 0, 1280, 800);
    const TBorderingEdges found = BorderingEdges(window, {QRect(1280, 400, 1280, 800)});
    QCOMPARE(found.edges.size(), size_t(1));
    QCOMPARE(OnEdge(found.edges[0], window, p), on);
    QCOMPARE(PastEdge(found.edges[0], window, p), past);
    // Outwards is positive on every side.
    QCOMPARE(BeyondEdge(TBorderingEdge::Right, 8, -3), 8.0);
    QCOMPARE(BeyondEdge(TBorderingEdge::Left, 8, -3), -8.0);
    QCOMPARE(BeyondEdge(TBorderingEdge::Top, 8, -3), 3.0);
    QCOMPARE(BeyondEdge(TBorderingEdge::Bottom, 8, -3), -3.0);
}

QTEST_GUILESS_MAIN(TestEdgePush)
#include "tst_edgepush.moc"
