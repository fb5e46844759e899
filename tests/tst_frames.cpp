// Frames, group boxes and bordered panels: the same pixels however they were scrolled into
// view, in the shades of the palette.
#include "accessibilityevents.h"
#include "bufferscroll.h"
#include "formfixture.h"

#include <QBackingStore>
#include <QScreen>
#include <cmath>

namespace {
// What the window shows, read back from the platform's copy of the window.
QImage Shown(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Adds up the area of every paint event that reaches the widgets it watches: root and those
// below it, except the subtree of leftOut.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget *root, QWidget *leftOut = nullptr)
    {
        root->installEventFilter(this);
        for (QWidget *w : root->findChildren<QWidget *>())
            if (!leftOut || (w != leftOut && !leftOut->isAncestorOf(w)))
                w->installEventFilter(this);
    }
    qint64 area = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += qint64(r.width()) * r.height();
        return QObject::eventFilter(watched, event);
    }
};

// The pixels of area that differ between a and b, by more than tolerance in the sum of the
// three channels.
QString FirstDifferences(const QImage &a, const QImage &b, const QRegion &area, int tolerance = 0)
{
    QStringList out;
    int count = 0;
    for (const QRect &r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                        + std::abs(qBlue(p) - qBlue(q))
                    <= tolerance)
                    continue;
                if (++count <= 4)
                    out << QStringLiteral("%1,%2 %3 then %4")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(a.pixel(x, y)).name(), QColor(b.pixel(x, y)).name());
            }
        }
    }
    if (count > 4)
        out << QStringLiteral("and %1 more").arg(count - 4);
    return out.join(QStringLiteral("; "));
}
} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void panAndBackLeavesNoTrace_data();
    void panAndBackLeavesNoTrace();
    void shadesComeFromPalette();
    void regionPaintedPieceByPiece_data();
    void regionPaintedPieceByPiece();
    void panStepRepaintsOnlyWhatComesIntoView_data();
    void panStepRepaintsOnlyWhatComesIntoView();
    void pictureLandsAlikeWhereverPainted_data();
    void pictureLandsAlikeWhereverPainted();
    void copiedPansMatchFreshPaint_data();
    void copiedPansMatchFreshPaint();
    void moverFollowsWhatTheStoreDoes_data();
    void moverFollowsWhatTheStoreDoes();
};

void TestFrames::panAndBackLeavesNoTrace_data()
{
    QTest::addColumn<QPoint>("step");
    // Far enough for the "Iterators" frame's top-left corner to leave the view and its
    // bottom-right corner to come back in a strip at the window's edge.
    QTest::newRow("right and back") << QPoint(-20, 0);
    QTest::newRow("down and back") << QPoint(0, -20);
    QTest::newRow("corner and back") << QPoint(-20, -20);
}

void TestFrames::panAndBackLeavesNoTrace()
{
    QFETCH(QPoint, step);
    FormFixture f;
    f.SetWindowSize(QSize(1280, 800));
    f.SetOffset(QPoint(-10, -10));
    f.form->repaint();
    const QImage fresh = Shown(f.form);
    for (int i = 0; i < 40; ++i) {
        f.SetOffset(f.Offset() + step);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 40; ++i) {
        f.SetOffset(f.Offset() - step);
        QCoreApplication::processEvents();
    }
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    const QImage panned = Shown(f.form);
    // The workspace as seen in the viewport, beside the minimap too: a step there repaints a
    // region of two strips, one on each side of it. (The minimap's marker is left where it
    // was: the offset is set directly, not by panning.)
    // Counted in device pixels, so that the check holds at any device pixel ratio.
    const qreal ratio = f.form->devicePixelRatio();
    auto devicePixels = [&](QWidget *w) {
        const QRectF r(w->mapTo(f.form, QPoint()), w->size());
        return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
    };
    const QRegion area = QRegion(devicePixels(f.form->pnlBase).intersected(fresh.rect()))
                         - devicePixels(f.form->pnlMiniMap);
    const QString differences = FirstDifferences(fresh, panned, area);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void TestFrames::shadesComeFromPalette()
{
    FormFixture f;
    QPalette pal = f.form->palette();
    const QColor dark(200, 0, 0), light(0, 200, 0), shadow(0, 0, 200);
    pal.setColor(QPalette::Dark, dark);
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::Shadow, shadow);
    f.form->setPalette(pal);
    f.SetWindowSize(QSize(1280, 800));

    const QImage shown = Shown(f.form);
    // Colour of a pixel of a control, counted from its bottom-right corner when negative.
    auto at = [&](QWidget *w, int x, int y) {
        const QPoint p(x < 0 ? w->width() + x : x, y < 0 ? w->height() + y : y);
        return shown.pixelColor(w->mapTo(f.form, p));
    };
    auto *bevel = f.form->findChild<TBevel *>(QStringLiteral("Bevel1"));
    QVERIFY(bevel);
    QCOMPARE(at(bevel, 10, 0), dark);
    QCOMPARE(at(bevel, 10, 1), light);
    QCOMPARE(at(bevel, -2, -2), dark);
    QCOMPARE(at(bevel, -1, -1), light);

    QWidget *minimap = f.form->pnlMiniMap;
    QCOMPARE(at(minimap, 10, 0), dark);
    QCOMPARE(at(minimap, 10, 1), shadow);
    QCOMPARE(at(minimap, -1, -1), dark);
    QCOMPARE(at(minimap, -2, -2), shadow);

    // The workspace's group-box frame, at its top-left, seen from its designed offset.
    f.SetOffset(QPoint(0, 0));
    const QImage moved = Shown(f.form);
    const QPoint ws = f.form->pnlWorkspace->mapTo(f.form, QPoint());
    const int frameTop = QFontMetrics(f.form->pnlWorkspace->font()).height() / 2;
    QCOMPARE(moved.pixelColor(ws + QPoint(0, frameTop + 10)), dark);
    QCOMPARE(moved.pixelColor(ws + QPoint(1, frameTop + 10)), light);
}

// A pan step moves the pixels that stay in view and repaints only the strip that comes in.
// Nothing the window holds in front of the view may stop that: a sibling overlapping it (the
// screen reader's announcer, one pixel in size) makes Qt repaint the whole view every step.
void TestFrames::panStepRepaintsOnlyWhatComesIntoView_data()
{
    QTest::addColumn<QPoint>("step");
    QTest::newRow("right") << QPoint(-20, 0);
    QTest::newRow("down") << QPoint(0, -20);
    QTest::newRow("corner") << QPoint(-20, -20);
}

void TestFrames::panStepRepaintsOnlyWhatComesIntoView()
{
    QFETCH(QPoint, step);
    FormFixture f;
    f.SetWindowSize(QSize(1280, 800));
    f.SetOffset(QPoint(-10, -10));
    Announce(f.form->pnlWorkspace, QStringLiteral("Press 'Esc' to quit."));
    f.form->repaint();
    QCoreApplication::processEvents();
    // The minimap's marker follows the view at the pan timer's next tick, which may or may
    // not fall inside the step's paint (a tick every millisecond); it is moved within the
    // step here, so no tick has anything left to do, and its repaint is left out.
    f.form->SyncMinimapMarker();
    QCoreApplication::processEvents();
    PaintedArea painted(f.form->pnlBase, f.form->pnlMiniMap);
    f.SetOffset(f.Offset() + step);
    f.form->SyncMinimapMarker();
    QCoreApplication::processEvents();
    // The strips that come in, 20 pixels wide along the 1280x786 view, each painted at most
    // twice (a control and what lies under it); the whole view is over 900 000.
    const qint64 strips = 20 * (step.x() ? 786 : 0) + 20 * (step.y() ? 1280 : 0);
    QVERIFY2(painted.area > 0, "nothing was painted");
    QVERIFY2(painted.area <= 2 * strips,
             qPrintable(QStringLiteral("%1 pixels painted for a step that brings %2 into view")
                            .arg(painted.area)
                            .arg(strips)));
}

// A picture that a pan step paints while it sticks out past the window's top or left edge is
// then moved by whole device pixels; it must end on the device pixels a paint at its final
// place gives it. Between device pixels (an odd place at 1.5) rounding away from zero would
// put the two one pixel apart, and a picture painted partly before and partly after a step
// would be torn.
void TestFrames::pictureLandsAlikeWhereverPainted_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("before");
    QTest::newRow("1.5, across the top edge") << 1.5 << QPoint(0, -1);
    QTest::newRow("1.5, across the left edge") << 1.5 << QPoint(-3, 0);
    QTest::newRow("1.5, across the corner") << 1.5 << QPoint(-5, -7);
    QTest::newRow("1.25, across the corner") << 1.25 << QPoint(-6, -2);
    QTest::newRow("2, across the corner") << 2.0 << QPoint(-1, -1);
}

void TestFrames::pictureLandsAlikeWhereverPainted()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, before);
    // Moved 20 pixels: at 1.25 and 1.5 a whole number of device pixels, as a pan step is.
    const QPoint after = before + QPoint(20, 20);
    QWidget host;
    host.resize(80, 80);
    TImage image(&host);
    QPixmap picture(12, 9);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 12, 1, Qt::black);
        p.fillRect(0, 0, 1, 9, Qt::black);
        p.fillRect(4, 4, 3, 2, Qt::darkBlue);
    }
    image.SetPicture(picture);
    image.setGeometry(QRect(QPoint(), picture.size()));
    auto render = [&](QPoint at) {
        QImage canvas((QSizeF(60, 60) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        image.render(&canvas, at);
        return canvas.convertToFormat(QImage::Format_RGB32);
    };
    const QImage early = render(before), late = render(after);
    // The late paint seen from the step's end, over what the early one kept in view: copies
    // of one scaled picture, so a small tolerance covers any rounding of the blend.
    const QPoint shift = (QPointF(after - before) * ratio).toPoint();
    const QImage lateMoved = late.copy(QRect(shift, late.size()));
    const QString differences = FirstDifferences(
        early, lateMoved, QRect(QPoint(), late.size() - QSize(shift.x(), shift.y())), 6);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void TestFrames::copiedPansMatchFreshPaint_data()
{
    QTest::addColumn<QList<QPoint>>("steps");
    const QPoint right(-20, 0), down(0, -20), corner(-20, -20), left(20, 0), up(0, 20);
    QTest::newRow("right") << QList<QPoint>(12, right);
    QTest::newRow("down") << QList<QPoint>(12, down);
    QTest::newRow("corner, then back")
        << (QList<QPoint>(8, corner) + QList<QPoint>(5, left) + QList<QPoint>(3, up));
}

// Where Qt's backing store cannot scroll (Wayland), the program moves the pixels that stay in
// view itself and repaints the strips that come in: after any number of pan steps the window
// shows what a fresh paint of the same view shows, at whole and fractional ratios alike (run at
// 1.25, 1.5 and 2 too). A copy one device pixel off, or a strip painted a device pixel off the
// place a fresh paint gives it, leaves a seam along every step. Compared within a tolerance of
// 8 in the sum of the channels: both are Qt's painting of the same pixmaps, but a blend may
// round differently where a picture's edge falls between device pixels.
void TestFrames::copiedPansMatchFreshPaint()
{
    QFETCH(QList<QPoint>, steps);
    FormFixture f;
    f.SetWindowSize(QSize(1280, 800));
    f.SetOffset(QPoint(-10, -10));
    f.form->repaint();
    QCoreApplication::processEvents();
    BufferScroll::SetCopyWhereQtScrolls(true);
    const auto restore = qScopeGuard([] { BufferScroll::SetCopyWhereQtScrolls(false); });
    QCOMPARE(BufferScroll::MoverFor(f.form, steps.first()), BufferScroll::Mover::Program);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        f.SetOffset(f.Offset() + steps[i]);
        f.form->SyncMinimapMarker();
        // Now and then two steps reach the same frame.
        if (i % 3 != 1)
            QCoreApplication::processEvents();
    }
    // The strip that came into view is painted at the window's next update request, which
    // Qt sends from a timer: on a loaded machine it came after the first look. Look until the
    // frame matches, for a bound far past any update's delay; pixels the copy put in the wrong
    // place are never painted again, so a wrong copy still fails.
    QString differences;
    const bool matched = QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            // What the window shows: the whole buffer, in device pixels.
            const QImage panned = static_cast<const QImage *>(f.form->backingStore()->paintDevice())
                                      ->convertToFormat(QImage::Format_RGB32);
            QImage fresh(panned.size(), QImage::Format_RGB32);
            fresh.setDevicePixelRatio(f.form->devicePixelRatio());
            fresh.fill(Qt::magenta);
            f.form->render(&fresh);
            differences = FirstDifferences(fresh, panned, QRegion(fresh.rect()), 8);
            return differences.isEmpty();
        },
        2000);
    QVERIFY2(matched, qPrintable(differences));
}

void TestFrames::moverFollowsWhatTheStoreDoes_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::newRow("a pan step") << QPoint(-20, 0);
    QTest::newRow("a pan step, corner") << QPoint(20, -20);
    QTest::newRow("one pixel") << QPoint(1, 0);
    QTest::newRow("three pixels down") << QPoint(0, 3);
}

// Who moves the pixels is what the running store answers: the offscreen store scrolls, so Qt
// does; where the program is made to copy, it copies. A move that falls between device pixels
// (one pixel at 1.25 or 1.5) can be moved by neither: the view is repainted.
void TestFrames::moverFollowsWhatTheStoreDoes()
{
    QFETCH(QPoint, delta);
    FormFixture f;
    f.SetWindowSize(QSize(1280, 800));
    f.form->repaint();
    QCoreApplication::processEvents();
    const qreal ratio = f.form->devicePixelRatio();
    const QPointF device = QPointF(delta) * ratio;
    const bool whole = device == QPointF(device.toPoint());
    QVERIFY(BufferScroll::QtScrolls(f.form));
    QCOMPARE(BufferScroll::MoverFor(f.form, delta),
             whole ? BufferScroll::Mover::Qt : BufferScroll::Mover::Nobody);
    BufferScroll::SetCopyWhereQtScrolls(true);
    const auto restore = qScopeGuard([] { BufferScroll::SetCopyWhereQtScrolls(false); });
    QCOMPARE(BufferScroll::MoverFor(f.form, delta),
             whole ? BufferScroll::Mover::Program : BufferScroll::Mover::Nobody);
    // Nor does the program copy a move it cannot make exactly.
    const QPoint before = f.form->pnlWorkspace->pos();
    QCOMPARE(BufferScroll::MoveChild(f.form->pnlWorkspace, delta), whole);
    if (!whole)
        QCOMPARE(f.form->pnlWorkspace->pos(), before);
}

QTEST_MAIN(TestFrames)
void TestFrames::regionPaintedPieceByPiece_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<qreal>("ratio");
    // A bordered panel with pictures and labels on it, the workspace's group box (its frame
    // and caption), a bevel, and a label with a background.
    for (const char *name : {"pnlMiniMap", "pnlWorkspace", "Bevel1", "Label5"})
        for (const qreal ratio : {1.0, 1.5, 2.0})
            QTest::addRow("%s at %g", name, ratio) << QString::fromLatin1(name) << ratio;
}

void TestFrames::regionPaintedPieceByPiece()
{
    // A repaint of two strips (as a pan step beside the minimap asks for) gives the pixels of
    // a repaint of the whole, in both strips, and leaves nothing in them unpainted.
    QFETCH(QString, control);
    QFETCH(qreal, ratio);
    FormFixture f;
    f.SetWindowSize(QSize(1280, 800));
    auto *w = f.form->findChild<QWidget *>(control);
    QVERIFY(w);
    const QRect area = w->rect() & QRect(0, 0, 300, 200);
    const int strip = area.width() / 4;
    const QRegion strips = QRegion(area.left(), area.top(), strip, area.height())
                           + QRegion(area.right() - strip + 1, area.top(), strip, area.height());
    QCOMPARE(strips.rectCount(), 2);
    auto render = [&](const QRegion &region) {
        QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        w->render(&image, QPoint(), region);
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage whole = render(area);
    const QImage pieces = render(strips);
    // The device pixels wholly inside the strips: at a fractional ratio a pixel that the
    // strip's edge cuts may belong to either side.
    QRegion devicePixels;
    for (const QRect &r : strips) {
        const int left = int(std::ceil(r.left() * ratio)), top = int(std::ceil(r.top() * ratio));
        const int right = int(std::floor((r.right() + 1) * ratio));
        const int bottom = int(std::floor((r.bottom() + 1) * ratio));
        devicePixels += QRect(left, top, right - left, bottom - top).intersected(whole.rect());
    }
    const QString differences = FirstDifferences(whole, pieces, devicePixels);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

#include "tst_frames.moc"
