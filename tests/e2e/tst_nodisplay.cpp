// The real program started where no display can be opened: one clear line, exit code 1.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void endsWithOneLine_data();
    void endsWithOneLine();
};

void TestNoDisplay::endsWithOneLine_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("line");
    // The rows that name a display share this ending. The last row has no display to name, so it
    // expects its own line in full.
    const QString tail = QStringLiteral(" (is an X server or Wayland compositor running?)");
    QTest::newRow("no X server at :59")
        << QString() << ":59" << QString() << "quillmere: cannot open display :59" + tail;
    // The same display as above, but with the platform forced to xcb: the line must not depend on
    // how the X platform came to be chosen.
    QTest::newRow("X forced, no X server")
        << "xcb"
        << ":59" << QString() << "quillmere: cannot open display :59" + tail;
    QTest::newRow("compositor gone") << "wayland" << QString() << "wayland-59"
                                     << "quillmere: cannot open Wayland display wayland-59" + tail;
    QTest::newRow("nothing named")
        << QString() << QString() << QString()
        << "quillmere: no display found (DISPLAY is not set); to run without a screen: "
           "xvfb-run -s '-screen 0 1280x800x24' quillmere";
}

void TestNoDisplay::endsWithOneLine()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, line);
    // A fresh, empty runtime directory: Wayland clients look up a socket name such as wayland-59
    // there, so neither it nor a running session's socket can be found.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clear what the tester's own session set, so that the row alone decides which display the
    // program tries.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    // An empty column leaves its variable unset, which is not the same as setting it to an empty
    // string.
    const auto set = [&](const char *name, const QString &value) {
        if (!value.isEmpty())
            env.insert(QString::fromLatin1(name), value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", wayland);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLMERE_PATH), {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The whole of standard error is compared, so an extra warning from a library fails the test
    // too; trimming takes off the final newline.
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()).trimmed(), line);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
