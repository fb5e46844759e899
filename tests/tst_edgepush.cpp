// The pressure edge's push accounting: a push holds until its motion beyond the edge adds up
// to the threshold, starts anew after the pointer leaves the edge, and holds nothing while the
// window cannot hold (hidden, minimised, inactive) or when the pointer arrives by a warp.
#include "edgepush.h"

#include <QTest>

#include <limits>

class TestEdgePush : public QObject {
    Q_OBJECT
private slots:
    void push_data();
    void push();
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

QTEST_GUILESS_MAIN(TestEdgePush)
#include "tst_edgepush.moc"
