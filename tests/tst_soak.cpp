// A long session in one window: a hundred thousand pan ticks with the pointer going from edge
// to edge and resting in between, and a thousand status messages blinking and closing. The
// window must not grow: neither in memory nor in widgets or timers.
#include "formfixture.h"

#include <QAbstractEventDispatcher>
#include <QFile>

namespace {
constexpr int kPanTicks = 100000;
constexpr int kMessages = 1000;
constexpr QSize kWindow(1216, 679);

// Resident memory in kB, as the kernel counts it.
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Sanitizers keep freed memory in quarantine, so resident memory says nothing about leaks
// there; their leak checker covers that instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeaningful = false;
#else
constexpr bool kMemoryMeaningful = true;
#endif
#else
constexpr bool kMemoryMeaningful = true;
#endif

struct Census {
    int widgets = 0;
    int tTimers = 0;
    int runningTTimers = 0;
    int qTimers = 0;
    int activeQTimers = 0;
    int registeredTimers = 0;
    bool operator==(const Census &o) const
    {
        return widgets == o.widgets && tTimers == o.tTimers && runningTTimers == o.runningTTimers
               && qTimers == o.qTimers && activeQTimers == o.activeQTimers
               && registeredTimers == o.registeredTimers;
    }
    QString ToString() const
    {
        return QStringLiteral("widgets %1, TTimers %2 (%3 running), QTimers %4 (%5 active), "
                              "timers registered with the event loop %6")
            .arg(widgets)
            .arg(tTimers)
            .arg(runningTTimers)
            .arg(qTimers)
            .arg(activeQTimers)
            .arg(registeredTimers);
    }
};

Census Count(TForm1 *form)
{
    Census c;
    c.widgets = int(QApplication::allWidgets().size());
    const auto tTimers = form->findChildren<TTimer *>();
    c.tTimers = int(tTimers.size());
    for (TTimer *t : tTimers)
        c.runningTTimers += t->Enabled();
    QList<QTimer *> qTimers = form->findChildren<QTimer *>();
    qTimers += qApp->findChildren<QTimer *>();
    c.qTimers = int(qTimers.size());
    for (QTimer *t : qTimers)
        c.activeQTimers += t->isActive();
    // Timers started on widgets directly (caret blinks, scroll repeats) show up only here.
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance()) {
        QList<QObject *> objects = form->findChildren<QObject *>();
        objects << form << qApp;
        for (QObject *o : objects)
            c.registeredTimers += int(d->registeredTimers(o).size());
    }
    return c;
}
} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void longSession();
};

void TestSoak::longSession()
{
    FormFixture f;
    f.SetWindowSize(kWindow);
    TForm1 *form = f.form;
    // The soak drives the ticks itself, at its own pace.
    const TNotifyEvent panHandler = form->tmrPan->OnTimer;
    const TNotifyEvent msgHandler = form->tmrMsg->OnTimer;
    form->tmrPan->OnTimer = nullptr;
    form->tmrMsg->OnTimer = nullptr;

    // Where the pointer goes, a few hundred ticks at a time: every edge and corner, so the
    // view travels the whole workspace both ways, and the middle, where it rests.
    const int W = kWindow.width(), H = kWindow.height();
    const QPoint stops[] = {{W - 1, H / 2}, {W / 2, H / 2}, {W - 1, H - 1}, {0, H / 3}, {W / 2, 0},
                            {W / 3, H - 1}, {0, 0},         {W / 2, H / 2}, {W - 1, 0}, {0, H - 1}};
    const int ticksPerStop = 250;
    const int ticksPerMessage = kPanTicks / kMessages;
    int messages = 0;
    int moves = 0;
    // What the window did with the messages: each must show its text, then close after its
    // full time (the close comes on the tick after the last counted one).
    int shown = 0;
    int closedOnTime = 0;
    int messageTicks = -1; // ticks of the message showing; -1: none shows
    const auto messageTick = [&] {
        form->tmrMsgTimer(form->tmrMsg);
        if (messageTicks < 0)
            return;
        ++messageTicks;
        if (form->lblMsg->Caption().isEmpty()) {
            closedOnTime += messageTicks == MessageCloseTick + 1;
            messageTicks = -1;
        }
    };
    const auto session = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            const QPoint stop = stops[(i / ticksPerStop) % std::size(stops)];
            f.pointer = form->mapToGlobal(stop);
            const QPoint before = f.Offset();
            form->tmrPanTimer(form->tmrPan);
            moves += f.Offset() != before;
            if (i % ticksPerMessage == 0) {
                // A fresh text each time, so no caption is ever shared with the last one.
                const QString text = QStringLiteral("Status message %1").arg(messages++);
                form->ShowStatusMessage(text);
                shown += form->lblMsg->Caption() == text;
                messageTicks = 0;
            }
            if (form->tmrMsg->Enabled())
                messageTick();
            if (i % 100 == 0)
                QCoreApplication::processEvents(); // paint what moved, as the event loop would
        }
        // Let the last message close, and everything deferred happen.
        while (form->tmrMsg->Enabled())
            messageTick();
        f.pointer = form->mapToGlobal(QPoint(W / 2, H / 2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };

    // Warm-up: one pass over every stop fills the caches the painting keeps.
    session(int(std::size(stops)) * ticksPerStop);
    const long rssBefore = ResidentKb();
    const Census before = Count(form);
    messages = 0;
    moves = 0;
    shown = 0;
    closedOnTime = 0;

    session(kPanTicks);
    const long rssAfter = ResidentKb();
    const Census after = Count(form);

    QCOMPARE(shown, kMessages);
    QCOMPARE(closedOnTime, kMessages);
    // The view really travelled: at every edge stop it moves until the workspace's limit.
    QVERIFY2(moves > kPanTicks / 10,
             qPrintable(QStringLiteral("the view moved on %1 ticks").arg(moves)));
    QCOMPARE(QPoint(form->bvlViewer->Left(), form->bvlViewer->Top()),
             MarkerFromOffset(f.Offset(), form->pnlMiniMap->size(), form->pnlWorkspace->size()));
    QVERIFY2(
        after == before,
        qPrintable(
            QStringLiteral("before: %1\nafter:  %2").arg(before.ToString(), after.ToString())));
    QVERIFY(!form->tmrMsg->Enabled());
    QCOMPARE(form->lblMsg->Caption(), QString());
    QVERIFY(form->tmrPan->Enabled());

    const long growth = rssAfter - rssBefore;
    qInfo("resident memory: %ld kB after warm-up, %ld kB at the end (%+ld kB)", rssBefore, rssAfter,
          growth);
    QVERIFY(rssBefore > 0 && rssAfter > 0);
    if (kMemoryMeaningful)
        QVERIFY2(growth < 1024,
                 qPrintable(QStringLiteral("resident memory grew by %1 kB").arg(growth)));

    form->tmrPan->OnTimer = panHandler;
    form->tmrMsg->OnTimer = msgHandler;
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
