// The program with a real screen reader: Orca on a private session bus and accessibility bus,
// in Xvfb under a window manager, driven by the keyboard alone. What Orca says is read from its
// debug log, which has every utterance as a "SPEECH OUTPUT" line even where no sound device
// exists.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "processes.h"
#include "session.h"

using namespace e2e;

class TestE2EOrca : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyboardOnlyWalk();

private:
    // Everything Orca has said so far, one utterance a line.
    QStringList Spoken() const;
    // Waits until Orca says something that matches, after the first `from` utterances;
    // returns the index of the utterance, or -1.
    int WaitForSpeech(const QRegularExpression &what, int from, int timeoutMs = 30000) const;
    bool Key(const QString &keys);
    // Presses keys and waits for Orca to speak the answer; true when it did.
    bool Say(const QString &keys, const QString &pattern);
    // Like Say, for a key that moves the focus: the control that takes it must also lie
    // wholly on the screen, as the accessibility bus reports it.
    bool SayOnScreen(const QString &keys, const QString &pattern);
    // Flat review upwards from the bottom line (NumLock off: KP_Up reads the current line,
    // KP_Home the one above), at most `lines` lines, until every row has been read; returns the
    // rows still unread.
    QStringList ReviewUpwards(const QStringList &rows, int lines);

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess xvfb_, bus_, atspi_, wm_, speech_, orca_, app_;
    QString log_;
    int heard_ = 0;
};

QStringList TestE2EOrca::Spoken() const
{
    QFile f(log_);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    // "SPEECH OUTPUT: 'text'", then voice settings in braces; an utterance of several lines
    // is kept to its first.
    static const QRegularExpression speech(
        QStringLiteral("SPEECH OUTPUT: '(.*?)'?\\s*(\\{.*\\})?$"));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QRegularExpressionMatch m = speech.match(QString::fromUtf8(line));
        if (m.hasMatch())
            lines << m.captured(1);
    }
    return lines;
}

int TestE2EOrca::WaitForSpeech(const QRegularExpression &what, int from, int timeoutMs) const
{
    int found = -1;
    WaitFor(
        [&] {
            const QStringList said = Spoken();
            for (int i = from; i < said.size(); ++i) {
                if (what.match(said[i]).hasMatch()) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool TestE2EOrca::Key(const QString &keys)
{
    return Run(env_, QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool TestE2EOrca::Say(const QString &keys, const QString &pattern)
{
    const int from = Spoken().size();
    if (!Key(keys))
        return false;
    const int at = WaitForSpeech(QRegularExpression(pattern), from);
    if (at < 0) {
        qWarning("after %s Orca said: %s", qPrintable(keys),
                 qPrintable(Spoken().mid(from).join(QStringLiteral(" | "))));
        return false;
    }
    heard_ = at + 1;
    return true;
}

bool TestE2EOrca::SayOnScreen(const QString &keys, const QString &pattern)
{
    if (!Say(keys, pattern))
        return false;
    // The focused object of the program and its extents on the screen, read through the same
    // accessibility bus Orca listens to.
    static const char kFocusedExtents[] =
        "import pyatspi\n"
        "def focused(o):\n"
        "    if o.getState().contains(pyatspi.STATE_FOCUSED):\n"
        "        return o\n"
        "    for child in o:\n"
        "        found = focused(child) if child else None\n"
        "        if found:\n"
        "            return found\n"
        "for app in pyatspi.Registry.getDesktop(0):\n"
        "    if app and app.name.lower() == 'quillmere':\n"
        "        o = focused(app)\n"
        "        if o:\n"
        "            e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)\n"
        "            print(o.name, '|', e.x, e.y, e.width, e.height)\n";
    const QRect screen(0, 0, 1280, 800);
    QRect extents;
    QString name;
    // The focus event reaches Orca before every state has settled: poll briefly.
    const bool onScreen = WaitFor(
        [&] {
            QByteArray out;
            if (!Run(env_, QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(kFocusedExtents)}, &out))
                return false;
            const QString line = QString::fromUtf8(out).trimmed();
            name = line.section(QLatin1Char('|'), 0, 0).trimmed();
            const QStringList v =
                line.section(QLatin1Char('|'), 1).simplified().split(QLatin1Char(' '));
            if (v.size() != 4)
                return false;
            extents = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
            return !extents.isEmpty() && screen.contains(extents);
        },
        15000);
    if (onScreen) {
        qInfo("after %s the focus is on \"%s\" at %d,%d %dx%d", qPrintable(keys), qPrintable(name),
              extents.x(), extents.y(), extents.width(), extents.height());
    } else {
        qWarning("after %s the focused control \"%s\" lies at %d,%d %dx%d, not on the screen",
                 qPrintable(keys), qPrintable(name), extents.x(), extents.y(), extents.width(),
                 extents.height());
    }
    return onScreen;
}

QStringList TestE2EOrca::ReviewUpwards(const QStringList &rows, int lines)
{
    const int from = Spoken().size();
    const auto unread = [&] {
        const QStringList said = Spoken().mid(from);
        QStringList left;
        for (const QString &row : rows) {
            const QRegularExpression re(QRegularExpression::escape(row));
            if (std::none_of(said.begin(), said.end(),
                             [&](const QString &s) { return re.match(s).hasMatch(); }))
                left << row;
        }
        return left;
    };
    // One line a key, each key once Orca has read the line before: on a loaded machine a burst
    // of keys outran Orca, and lines went unread.
    for (int i = 0; i <= lines && !unread().isEmpty(); ++i) {
        const int before = Spoken().size();
        if (!Key(i == 0 ? QStringLiteral("KP_Up") : QStringLiteral("KP_Home")))
            break;
        WaitForSpeech(QRegularExpression(QStringLiteral(".")), before, 10000);
    }
    return unread();
}

void TestE2EOrca::initTestCase()
{
    const QString missing = MissingTool({"Xvfb", "xdotool", "xprop", "dbus-daemon", "dbus-send",
                                         "openbox", "orca", "speech-dispatcher"});
    E2E_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    E2E_REQUIRE_TOOL(QFileInfo(launcher).isExecutable(),
                     QStringLiteral("at-spi2-core is not installed"));
    E2E_REQUIRE_TOOL(Run(QProcessEnvironment::systemEnvironment(),
                         QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"), QStringLiteral("import pyatspi")}),
                     QStringLiteral("python3-pyatspi is not installed"));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    QVERIFY(dir_.isValid());
    dir_.setAutoRemove(qEnvironmentVariableIsEmpty("QUILLMERE_KEEP_LOGS"));
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime)
            && QDir().mkpath(dir_.filePath(QStringLiteral("orca"))));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    env_ = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_ACCESSIBILITY",
          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env_.remove(QLatin1String(name));
    env_.insert(QStringLiteral("HOME"), home);
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString display =
        StartServer(xvfb_, QStringLiteral("Xvfb"),
                    {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                    env_);
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    env_.insert(QStringLiteral("DISPLAY"), display);

    // A session bus of the test's own; it prints its address.
    DieWithParent(bus_);
    bus_.setProcessEnvironment(env_);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QVERIFY(WaitFor([this] { return bus_.canReadLine(); }, 20000,
                    [this] { return bus_.state() == QProcess::Running; })
            || bus_.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not report its address");
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    const auto start = [this](QProcess &p, const QString &program, const QStringList &args) {
        DieWithParent(p);
        p.setProcessEnvironment(env_);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(dir_.filePath(QFileInfo(program).fileName() + ".log"));
        p.start(program, args);
        return p.waitForStarted(10000);
    };
    QVERIFY(start(atspi_, launcher, {QStringLiteral("--launch-immediately")}));
    // Orca reads the accessibility bus from the session bus: wait until that answers.
    QVERIFY2(WaitFor(
                 [this] {
                     return Run(env_, QStringLiteral("dbus-send"),
                                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                 QStringLiteral("--dest=org.a11y.Bus"),
                                 QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.a11y.Bus.GetAddress")});
                 },
                 30000),
             "the accessibility bus did not come up");
    // The window manager has taken the screen once it names itself on the root window. On a
    // loaded machine it was seen to give up once at start: start it again, up to three times.
    const auto managing = [this] {
        QByteArray out;
        return Run(env_, QStringLiteral("xprop"),
                   {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out)
               && out.contains("window id");
    };
    bool wmUp = false;
    for (int attempt = 0; attempt < 3 && !wmUp; ++attempt) {
        QVERIFY(start(wm_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}));
        wmUp = WaitFor(managing, 30000, [this] { return wm_.state() == QProcess::Running; });
        if (!wmUp) {
            QFile log(dir_.filePath(QStringLiteral("openbox.log")));
            qWarning("openbox did not start (%s): %s",
                     wm_.state() == QProcess::Running ? "still running" : "exited",
                     log.open(QIODevice::ReadOnly) ? log.readAll().constData() : "no log");
            Stop(wm_);
        }
    }
    QVERIFY2(wmUp, "openbox did not start");
    // Orca speaks through speech-dispatcher. Left to itself it spawns one and waits for that
    // start, which on a machine without sound fails after trying every audio output (and on
    // a cold machine took longer than the test's patience). The test starts its own first,
    // speaking into ALSA's null device so it runs without sound hardware, and goes on once it
    // listens on its socket, where Orca looks for it (under XDG_RUNTIME_DIR).
    {
        QFile asound(home + QStringLiteral("/.asoundrc"));
        QFile conf(dir_.filePath(QStringLiteral("speechd/speechd.conf")));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("speechd"))));
        QVERIFY(asound.open(QIODevice::WriteOnly)
                && asound.write("pcm.!default { type null }\n") > 0);
        QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write("AudioOutputMethod \"alsa\"\n") > 0);
    }
    const QString speechSocket = runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
    QVERIFY(start(speech_, QStringLiteral("speech-dispatcher"),
                  {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                   QStringLiteral("--config-dir"), dir_.filePath(QStringLiteral("speechd"))}));
    QVERIFY2(WaitFor([&] { return QFileInfo::exists(speechSocket); }, 120000,
                     [this] { return speech_.state() == QProcess::Running; }),
             "speech-dispatcher did not open its socket");

    log_ = dir_.filePath(QStringLiteral("orca-debug.log"));
    // Orca writes its debug log through a buffer of 8 KB: run it with files opened for writing
    // flushed at every line, so each utterance can be read as it is said.
    static const char kLineBuffered[] =
        "import builtins, runpy, sys\n"
        "_open = builtins.open\n"
        "def _lines(file, mode='r', buffering=-1, *args, **kwargs):\n"
        "    if 'w' in mode and 'b' not in mode and buffering == -1:\n"
        "        buffering = 1\n"
        "    return _open(file, mode, buffering, *args, **kwargs)\n"
        "builtins.open = _lines\n"
        "sys.argv = ['/usr/bin/orca'] + sys.argv[1:]\n"
        "runpy.run_path('/usr/bin/orca', run_name='__main__')\n";
    QVERIFY(start(orca_, QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromLatin1(kLineBuffered), QStringLiteral("-u"),
                   dir_.filePath(QStringLiteral("orca")), QStringLiteral("--debug-file=") + log_}));
    // Orca listens to the accessibility bus once it logs that its registry starts; it has
    // greeted by then. Its first start on a machine also writes its settings: wait for the
    // event, not for a time, and fail only when Orca is gone or stays silent far past any
    // start seen.
    const auto orcaLogHas = [this](const char *line) {
        QFile f(log_);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(line);
    };
    QVERIFY2(WaitFor([&] { return orcaLogHas("ORCA: Starting registry"); }, 180000,
                     [this] { return orca_.state() == QProcess::Running; }),
             orca_.state() == QProcess::Running ? "Orca did not finish starting"
                                                : "Orca exited while starting");
    QVERIFY2(WaitForSpeech(QRegularExpression(QStringLiteral(".")), 0, 30000) >= 0,
             "Orca said nothing after starting");
    heard_ = Spoken().size();

    QProcessEnvironment appEnv = env_;
    appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    appEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    DieWithParent(app_);
    app_.setProcessEnvironment(appEnv);
    app_.setProcessChannelMode(QProcess::ForwardedChannels);
    app_.start(QStringLiteral(QUILLMERE_PATH), {});
    QVERIFY(app_.waitForStarted(10000));
}

void TestE2EOrca::cleanupTestCase()
{
    if (!log_.isEmpty()) {
        // The record of the walk, for the reader of the test's output.
        qInfo("Orca said:\n%s", qPrintable(Spoken().join(QLatin1Char('\n'))));
    }
    Stop(app_);
    Stop(orca_);
    Stop(speech_);
    Stop(wm_);
    Stop(atspi_);
    Stop(bus_);
    Stop(xvfb_);
}

void TestE2EOrca::keyboardOnlyWalk()
{
    // The start message, spoken as the window comes up.
    QVERIFY2(WaitForSpeech(QRegularExpression(QStringLiteral("Press 'Esc' to quit")), heard_, 60000)
                 >= 0,
             "the start message was not spoken");
    heard_ = Spoken().size();

    // Flat review at start reads the diagram's classes that lie on screen: it starts on the
    // bottom line (the status line) and goes up a line at a time.
    QStringList unread =
        ReviewUpwards({QStringLiteral("TCharIterator class"), QStringLiteral("TIterator class"),
                       QStringLiteral("Iterators")},
                      25);
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QStringLiteral(", "))));
    heard_ = Spoken().size();

    // TCharIterator takes no focus: a reader reaches it by flat review. Down a line at a time
    // (KP_Page_Up) to its row, whose first item it is; Orca+KP_Begin then presents the object
    // under the review cursor: its name, its group and the class it derives from.
    bool onRow = false;
    for (int i = 0; i < 12 && !onRow; ++i)
        onRow = Say(QStringLiteral("KP_Page_Up"), QStringLiteral("."))
                && Spoken()
                       .mid(heard_ - 1)
                       .join(QLatin1Char(' '))
                       .contains(QLatin1String("TCharIterator class"));
    QVERIFY2(onRow, "flat review did not reach the row of TCharIterator");
    QVERIFY(Say(QStringLiteral("KP_Begin"), QStringLiteral("^TCharIterator class")));
    QVERIFY(Say(QStringLiteral("Insert+KP_Begin"),
                QStringLiteral("TCharIterator, derives from TIterator, in Iterators")));
    heard_ = Spoken().size();

    // Tab through every control the keyboard reaches at zoom level 1 (the first); each is
    // spoken and, once focused, lies on the screen. Tab passes the description box as it passes
    // the other controls.
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator class")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator description")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("simulate zoom in")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("simulate zoom out")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Interfaced class")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Minimap")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator class")));

    // Zoom in twice, with the level spoken.
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator description")));
    QVERIFY(SayOnScreen(QStringLiteral("shift+Tab"), QStringLiteral("TIterator class")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator description")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("simulate zoom in")));
    // Each zoom says what appeared: the class has no name on screen, so its members, and at
    // the top level the platform sign and what "Reset;" does.
    QVERIFY(Say(QStringLiteral("space"),
                QStringLiteral("Zoom level 2 of 3\\. Class with 6 members: TScanner;, TOptions;")));
    QVERIFY(Say(QStringLiteral("space"),
                QStringLiteral("Zoom level 3 of 3\\. Class with 8 members: FScanner: TScanner;.*"
                               "Win32 platform sign\\. Reset; opens the code editor")));

    // The badge, "Reset;", a letter typed, Ctrl+Tab out.
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("simulate zoom out")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Win32 platform sign")));
    QVERIFY(Say(QStringLiteral("space"), QStringLiteral("Mac")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Reset;")));
    QVERIFY(Say(QStringLiteral("space"), QStringLiteral("Code editor opened")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Code editor|procedure Reset")));
    QVERIFY(Key(QStringLiteral("x")));
    // Flat review at the top zoom level reads the class's member rows and its help text too,
    // though they were hidden when Orca first met them.
    unread = ReviewUpwards({QStringLiteral("Cleanup;"), QStringLiteral("DoLaunchProgram;"),
                            QStringLiteral("FScanner: TScanner;"), QStringLiteral("On Max Zoom")},
                           25);
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QStringLiteral(", "))));
    heard_ = Spoken().size();
    QVERIFY(SayOnScreen(QStringLiteral("ctrl+Tab"), QStringLiteral("Interfaced class")));

    // Connect the class, then on to the minimap and round to TIterator to pin it.
    QVERIFY(Say(QStringLiteral("space"), QStringLiteral("connected to the container")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("Minimap")));
    QVERIFY(Say(QStringLiteral("Right"), QStringLiteral("View \\d+% across")));
    QVERIFY(Say(QStringLiteral("Home"), QStringLiteral("View 0% across, 0% down")));
    QVERIFY(SayOnScreen(QStringLiteral("Tab"), QStringLiteral("TIterator class")));
    QVERIFY(Say(QStringLiteral("space"), QStringLiteral("highlight pinned")));
    // Where am I (keypad Enter) on the class: its group, and the classes derived from it.
    QVERIFY(Say(QStringLiteral("KP_Enter"),
                QStringLiteral("In Iterators; TCharIterator, TStringIterator and TObjectIterator "
                               "derive from it")));

    // Esc ends the program, with exit status 0.
    QVERIFY(Key(QStringLiteral("Escape")));
    QVERIFY(app_.waitForFinished(30000));
    QCOMPARE(app_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2EOrca)
#include "tst_e2e_orca.moc"
