// The Windows build end to end, under Wine: the NSIS installer installs silently into the Wine
// prefix given by WINEPREFIX (a fresh one, made by scripts/windows-test.sh), the installed
// program runs with its bundled DLLs alone on this test's own Xvfb, covers the screen, pans
// from the right screen column, jumps on a minimap click and ends on Esc with exit code 0;
// then the uninstaller removes everything the installer put there.
// The installer comes from QUILLMERE_WINDOWS_SETUP. Wine draws on the X server, so xdotool
// moves the pointer and presses keys, and import reads the screen.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>
#include <tuple>

#include "processes.h"
#include "screenshots.h"

namespace {
using namespace e2e;

const QString kUninstallKey =
    QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmere");
} // namespace

class TestWineE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In order: each step starts from where the one before left the prefix.
    void installsSilently();
    void coversTheScreen();
    void rightColumnPans();
    void minimapClickJumps();
    void escQuitsWithCodeZero();
    void uninstallLeavesNothing();

private:
    bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
             int timeoutMs = 10000);
    bool Wine(const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 180000)
    {
        return Run(QStringLiteral("wine"), args, out, timeoutMs);
    }
    QImage Shot();
    void Settle()
    {
        WaitUntilStill([this] { return Shot(); }, 5000, 100);
    }
    bool Xdo(const QStringList &args) { return Run(QStringLiteral("xdotool"), args); }
    bool MoveTo(QPoint p)
    {
        return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    bool RegistryHas(const QString &key);
    // Polls until test holds, for up to timeoutMs.
    static bool WaitFor(const std::function<bool()> &test, int timeoutMs);

    QProcess xvfb_;
    QProcessEnvironment env_;
    QString installDir_;
    QString startMenuLink_;
    QStringList installedFiles_;
    std::unique_ptr<QProcess> app_;
};

bool TestWineE2E::Run(const QString &program, const QStringList &args, QByteArray *out,
                      int timeoutMs)
{
    return e2e::Run(env_, program, args, out, timeoutMs);
}

QImage TestWineE2E::Shot()
{
    QByteArray png;
    if (!Run(QStringLiteral("import"),
             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}, &png))
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool TestWineE2E::RegistryHas(const QString &key)
{
    return Wine({QStringLiteral("reg"), QStringLiteral("query"), key, QStringLiteral("/reg:64")});
}

bool TestWineE2E::WaitFor(const std::function<bool()> &test, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!test()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(200);
    }
    return true;
}

void TestWineE2E::initTestCase()
{
    const QString missing = MissingTool({"Xvfb", "xdotool", "import", "wine", "wineserver"});
    E2E_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    const QString setup = qEnvironmentVariable("QUILLMERE_WINDOWS_SETUP");
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (setup.isEmpty() || prefix.isEmpty())
        QSKIP("QUILLMERE_WINDOWS_SETUP and WINEPREFIX name the installer and a fresh Wine prefix "
              "(scripts/windows-test.sh sets both)");
    QVERIFY2(QFileInfo::exists(setup), qPrintable(setup));
    QVERIFY2(QFileInfo::exists(prefix + QStringLiteral("/system.reg")),
             "WINEPREFIX is not a Wine prefix (wineboot makes one)");
    installDir_ = prefix + QStringLiteral("/drive_c/Program Files/Quillmere");
    startMenuLink_ =
        prefix
        + QStringLiteral(
            "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmere.lnk");
    QVERIFY2(!QFileInfo::exists(installDir_), "the prefix is not fresh: Quillmere is installed");

    // -displayfd lets Xvfb choose a free display, so parallel runs cannot collide.
    const QString display = e2e::StartServer(
        xvfb_, QStringLiteral("Xvfb"),
        {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
        QProcessEnvironment::systemEnvironment());
    QVERIFY2(!display.isEmpty(), "Xvfb did not start or did not report its display");

    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DISPLAY"), display);
    env_.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Only what the installer put in place may serve the program.
    env_.remove(QStringLiteral("WINEPATH"));
    // A wineserver left from an earlier step still talks to another display.
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, nullptr, 60000));
    // Font smoothing as a Windows desktop has it out of the box (ClearType); a fresh Wine prefix
    // has grey smoothing, which Wine draws aliased and with glyphs cut off.
    for (const auto &[name, type, value] : {std::tuple{"FontSmoothing", "REG_SZ", "2"},
                                            std::tuple{"FontSmoothingType", "REG_DWORD", "2"}})
        QVERIFY(Wine({QStringLiteral("reg"), QStringLiteral("add"),
                      QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                      QLatin1String(name), QStringLiteral("/t"), QLatin1String(type),
                      QStringLiteral("/d"), QLatin1String(value), QStringLiteral("/f")}));
}

void TestWineE2E::cleanupTestCase()
{
    if (app_)
        Stop(*app_);
    Run(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    Stop(xvfb_);
}

void TestWineE2E::installsSilently()
{
    QElapsedTimer t;
    t.start();
    QVERIFY(Wine({qEnvironmentVariable("QUILLMERE_WINDOWS_SETUP"), QStringLiteral("/S")}));
    qInfo("installed in %lld ms", t.elapsed());

    const QDir dir(installDir_);
    for (const char *file :
         {"quillmere.exe", "uninstall.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
          "libqscintilla2_qt6.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll",
          "platforms/qwindows.dll", "licenses/COPYING.txt"})
        QVERIFY2(dir.exists(QLatin1String(file)), file);
    QVERIFY2(QFileInfo::exists(startMenuLink_), "no Start-menu entry named Quillmere");
    QVERIFY2(RegistryHas(kUninstallKey), "no uninstall entry in the registry");
    QDirIterator it(installDir_, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        installedFiles_ << it.next();
}

void TestWineE2E::coversTheScreen()
{
    QVERIFY(!installedFiles_.isEmpty());
    QVERIFY(MoveTo({700, 700}));
    app_ = std::make_unique<QProcess>();
    DieWithParent(*app_);
    app_->setProcessEnvironment(env_);
    app_->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    app_->start(QStringLiteral("wine"),
                {QStringLiteral("C:\\Program Files\\Quillmere\\quillmere.exe")});
    QVERIFY(app_->waitForStarted(10000));
    // Wine starts slowly on a loaded machine: wait for the first frame, not a fixed time.
    QVERIFY2(WaitUntilPainted([this] { return Shot(); }, 120000), "the program did not paint");
    qInfo("first frame after %lld ms", t.elapsed());

    QByteArray out;
    QVERIFY(Run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QStringLiteral("quillmere"),
                 QStringLiteral("getwindowgeometry"), QStringLiteral("%@")},
                &out));
    QVERIFY2(out.contains("Position: 0,0") && out.contains("Geometry: 1280x800"), out.constData());

    // Laid out as on Linux: the minimap panel in the bottom-right corner, the workspace around.
    const QImage s = Shot();
    QVERIFY(!s.isNull());
    QVERIFY2(CountNear(s, kMiniMapClient, kWorkspaceBg, 0)
                 < kMiniMapClient.width() * kMiniMapClient.height() / 2,
             "no minimap in the bottom-right corner");
    QVERIFY(BoundingBox(s, kMiniMapClient, IsMarkerTint).isValid());
    QCOMPARE(s.pixel(640, 400), kWorkspaceBg);
}

void TestWineE2E::rightColumnPans()
{
    QVERIFY(app_);
    QVERIFY(MoveTo({1277, 300}));
    Settle();
    const QImage before = Shot();
    QVERIFY(MoveTo({1279, 300}));
    QTest::qWait(300);
    QVERIFY(MoveTo({1277, 300}));
    Settle();
    const QImage after = Shot();
    QVERIFY2(FindPan(before, after, {-1, 0}), "the view did not pan left in whole 20-pixel steps");
}

void TestWineE2E::minimapClickJumps()
{
    QVERIFY(app_);
    const QImage before = Shot();
    QVERIFY(MoveTo(kMiniMapClient.topLeft() + kZoomJump));
    QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(MoveTo({700, 300}));
    Settle();
    const QImage after = Shot();
    const QString marker = MarkerMismatch(after, kZoomJump);
    QVERIFY2(marker.isEmpty(), qPrintable(marker));
    QVERIFY(Differences(before, after, kViewport) > 0);
    if (const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR"); !dir.isEmpty())
        after.save(QDir(dir).filePath(QStringLiteral("wine-minimap-jump.png")));
}

void TestWineE2E::escQuitsWithCodeZero()
{
    QVERIFY(app_);
    QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(app_->waitForFinished(60000), "Esc did not end the program");
    QCOMPARE(app_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_->exitCode(), 0);
    app_.reset();
}

void TestWineE2E::uninstallLeavesNothing()
{
    QVERIFY(!installedFiles_.isEmpty());
    QElapsedTimer t;
    t.start();
    // The uninstaller copies itself to the temporary folder and runs from there, so that it can
    // delete its own file: the command returns before the work is done.
    QVERIFY(Wine(
        {QStringLiteral("C:\\Program Files\\Quillmere\\uninstall.exe"), QStringLiteral("/S")}));
    QVERIFY2(
        WaitFor([this] { return !QFileInfo::exists(installDir_); }, 120000),
        qPrintable(
            QStringLiteral("left behind: ")
            + QDir(installDir_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
    qInfo("uninstalled in %lld ms", t.elapsed());
    for (const QString &file : std::as_const(installedFiles_))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY2(!QFileInfo::exists(startMenuLink_), "the Start-menu entry is left");
    QVERIFY2(!RegistryHas(kUninstallKey), "the uninstall entry is left in the registry");
}

QTEST_GUILESS_MAIN(TestWineE2E)
#include "tst_wine_e2e.moc"
