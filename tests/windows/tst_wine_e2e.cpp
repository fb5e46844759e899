// The Windows build end to end, under Wine: the NSIS installer installs silently into the Wine
// prefix given by WINEPREFIX (a fresh one, made by scripts/windows-test.sh), the installed
// program runs with its bundled DLLs alone on this test's own Xvfb, covers the screen, pans
// from the right screen column, jumps on a minimap click and ends on Esc with exit code 0;
// then the uninstaller removes everything the installer put there. Then the same by hand: the
// installer's pages stepped through with the pointer up to "Run Quillmere", the program at 144
// and 192 DPI, and the uninstaller's pages.
// The installer comes from QUILLMERE_WINDOWS_SETUP, the helper that reads a Wine window's
// controls and a program's version resource from QUILLMERE_WINDOWS_INSPECT. Wine draws on the
// X server, so xdotool moves the pointer and presses keys, and import reads the screen.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "processes.h"
#include "screenshots.h"

namespace {
using namespace e2e;

const QString kUninstallKey =
    QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmere");
// Wine names a window's X class after its program; the installer's would match "quillmere" too.
const QString kProgramClass = QStringLiteral("^quillmere\\.exe$");
const QString kInstalledProgram = QStringLiteral("C:\\Program Files\\Quillmere\\quillmere.exe");

// A control of a Wine window, as the helper reports it; texts without their & marks.
struct Control {
    QString cls;
    QString text;
    QRect rect;
    bool enabled = false;
    bool checked = false;
};

struct WinWindow {
    QString title;
    QRect rect;
    QList<Control> controls;

    const Control *Find(const QString &text) const
    {
        for (const Control &c : controls)
            if (c.text == text)
                return &c;
        return nullptr;
    }
    const Control *FindClass(const QString &cls) const
    {
        for (const Control &c : controls)
            if (c.cls == cls)
                return &c;
        return nullptr;
    }
};

QString Unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            out += text[i + 1] == u'n' ? QChar(u'\n') : text[i + 1];
            ++i;
        } else if (text[i] != u'&') {
            out += text[i];
        }
    }
    return out;
}

// The helper's lines for the first window it lists.
std::optional<WinWindow> ParseWindow(const QByteArray &out)
{
    std::optional<WinWindow> window;
    // A console program's lines end in \r\n under Wine as on Windows.
    for (const QByteArray &line : out.split('\n')) {
        const QStringList f = QString::fromUtf8(line.trimmed()).split(u'\t');
        const auto rect = [&f](int i) {
            return QRect(f[i].toInt(), f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt());
        };
        if (f.size() == 6 && f[0] == QLatin1String("window")) {
            if (window)
                break;
            window = WinWindow{f[1].trimmed(), rect(2), {}};
        } else if (f.size() == 9 && f[0] == QLatin1String("control") && window) {
            window->controls.append({f[1], Unescape(f[2]), rect(3), f[7] == QLatin1String("1"),
                                     f[8] == QLatin1String("1")});
        }
    }
    return window;
}

// One page of a wizard: the page's heading, the controls it must show (by their texts; a class
// name in brackets stands for a control of that class) and the button the user clicks to leave
// it.
struct Page {
    const char *name;
    const char *heading;
    QStringList controls;
    const char *press;
    // More to check on the page: why it is wrong, or nothing.
    std::function<QString(const WinWindow &)> check = {};
};

// The licence page shows the notice and the GPL as paragraphs the page wraps itself: a text
// hard-wrapped for another width breaks inside sentences, and the page breaks those lines again.
QString LicenceReadsWell(const WinWindow &w)
{
    const Control *text = w.FindClass(QStringLiteral("RichEdit20W"));
    if (!text)
        return QStringLiteral("no licence text");
    if (!text->text.startsWith(QLatin1String("Quillmere for Windows"))
        || !text->text.contains(QLatin1String("GNU GENERAL PUBLIC LICENSE")))
        return QStringLiteral("the licence text is not the notice and the GPL");
    const QRegularExpressionMatch midSentence =
        QRegularExpression(QStringLiteral("[^\\n]{0,40}\\n[a-z]{2}[^\\n]{0,20}")).match(text->text);
    return midSentence.hasMatch() ? QStringLiteral("a line break inside a sentence: \"%1\"")
                                        .arg(midSentence.captured())
                                  : QString();
}

QString RunIsChecked(const WinWindow &w)
{
    const Control *run = w.Find(QStringLiteral("Run Quillmere"));
    return run && run->checked ? QString() : QStringLiteral("\"Run Quillmere\" is not ticked");
}

// The program at a screen DPI: logical pixels are ratio device pixels. Where the logical screen
// is narrower than the designed window, the minimap keeps its designed 284 x 176.
struct DpiGeometry {
    double ratio;
    QSize logical;
    QRect panel;  // the minimap panel, logical
    QRect client; // its client area, device pixels
    QRect view;   // the viewport, device pixels

    explicit DpiGeometry(int dpi) : ratio(dpi / 96.0), logical(int(1280 / ratio), int(800 / ratio))
    {
        const int viewHeight = logical.height() - 14;
        const int width = logical.width() >= 1216 ? logical.width() - 932 : 284;
        panel = QRect(logical.width() - width, viewHeight - 176, width, 176);
        client = Device(panel.adjusted(2, 2, -2, -2));
        view = QRect(0, 0, 1280, int(viewHeight * ratio));
    }
    QPoint Device(QPoint p) const { return (QPointF(p) * ratio).toPoint(); }
    QRect Device(const QRect &r) const
    {
        return QRect(Device(r.topLeft()), (QSizeF(r.size()) * ratio).toSize());
    }
    // Device pixels a logical distance may land off by: truncation and rounding.
    int Slack() const { return int(ratio) + 2; }
};

// Whether after shows the viewport of before moved by shift, outside skip: as
// e2e::ShowsSameDiagram, at any ratio.
bool Shifted(const QImage &before, const QImage &after, QPoint shift, const QRect &view,
             const QRect &skip)
{
    // Up to 40 pixels may differ: edges cut by the screen border are drawn a little differently,
    // while a shift off by a step breaks the match along every drawn edge.
    constexpr int kMaxMismatch = 40;
    int content = 0;
    int mismatch = 0;
    for (int y = view.top(); y <= view.bottom(); ++y) {
        const int y2 = y + shift.y();
        if (y2 < view.top() || y2 > view.bottom())
            continue;
        const auto *lb = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *la = reinterpret_cast<const QRgb *>(after.constScanLine(y2));
        for (int x = view.left(); x <= view.right(); ++x) {
            const int x2 = x + shift.x();
            if (x2 < view.left() || x2 > view.right() || skip.contains(x, y)
                || skip.contains(x2, y2))
                continue;
            if (lb[x] != la[x2] && ++mismatch > kMaxMismatch)
                return false;
            content += lb[x] != kWorkspaceBg ? 1 : 0;
        }
    }
    return content >= 300;
}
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
    // By hand, as a user would.
    void installerPages();
    void finishRunsTheProgram();
    void programCarriesItsVersion();
    void uninstallKeyDescribesTheProgram();
    void highDpi_data();
    void highDpi();
    void uninstallerPages();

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
    QString RegistryValue(const QString &name);
    bool SetDpi(int dpi);
    bool Click(QPoint p)
    {
        return MoveTo(p) && Xdo({QStringLiteral("click"), QStringLiteral("1")});
    }
    // The first visible window whose title starts with title, with its controls.
    std::optional<WinWindow> Window(const QString &title);
    // Steps through a wizard's pages by clicking their buttons, checking each page.
    void WalkPages(const QString &title, const QList<Page> &pages);
    void StartProgram();
    // The program's X window title, found by its class; empty when it shows none.
    QString ProgramTitle();
    void CheckNothingLeft();
    // Polls until test holds, for up to timeoutMs.
    static bool WaitFor(const std::function<bool()> &test, int timeoutMs);

    QProcess xvfb_;
    QProcessEnvironment env_;
    QString installDir_;
    QString startMenuLink_;
    QString inspect_;
    QString version_;
    QStringList installedFiles_;
    std::unique_ptr<QProcess> app_;
    std::unique_ptr<QProcess> wizard_;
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
        QSKIP("QUILLMERE_WINDOWS_SETUP and WINEPREFIX name the installer and a fresh Wine prefix, "
              "QUILLMERE_WINDOWS_INSPECT the test's helper (scripts/windows-test.sh sets them)");
    QVERIFY2(QFileInfo::exists(setup), qPrintable(setup));
    inspect_ = qEnvironmentVariable("QUILLMERE_WINDOWS_INSPECT");
    QVERIFY2(QFileInfo::exists(inspect_),
             "QUILLMERE_WINDOWS_INSPECT names no wininspect.exe (the windows preset builds it)");
    const QRegularExpressionMatch version =
        QRegularExpression(QStringLiteral("quillmere-(.+)-setup\\.exe$")).match(setup);
    QVERIFY2(version.hasMatch(), "the installer's name does not carry the version");
    version_ = version.captured(1);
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
    if (wizard_)
        Stop(*wizard_);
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

void TestWineE2E::StartProgram()
{
    if (app_)
        Stop(*app_);
    app_ = std::make_unique<QProcess>();
    DieWithParent(*app_);
    app_->setProcessEnvironment(env_);
    app_->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    app_->start(QStringLiteral("wine"), {kInstalledProgram});
    QVERIFY(app_->waitForStarted(10000));
    // Wine starts slowly on a loaded machine: wait for the first frame, not a fixed time.
    QVERIFY2(WaitUntilPainted([this] { return Shot(); }, 120000), "the program did not paint");
    qInfo("first frame after %lld ms", t.elapsed());
}

QString TestWineE2E::ProgramTitle()
{
    QByteArray out;
    if (!Run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
              kProgramClass, QStringLiteral("getwindowname"), QStringLiteral("%@")},
             &out))
        return {};
    return QString::fromUtf8(out).trimmed();
}

void TestWineE2E::coversTheScreen()
{
    QVERIFY(!installedFiles_.isEmpty());
    QVERIFY(MoveTo({700, 700}));
    StartProgram();
    if (QTest::currentTestFailed())
        return;

    QByteArray out;
    QVERIFY(
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
             kProgramClass, QStringLiteral("getwindowgeometry"), QStringLiteral("%@")},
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
    // What the task bar and Alt+Tab show.
    QCOMPARE(ProgramTitle(), QStringLiteral("Quillmere"));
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
    CheckNothingLeft();
    qInfo("uninstalled in %lld ms", t.elapsed());
}

void TestWineE2E::CheckNothingLeft()
{
    QVERIFY2(
        WaitFor([this] { return !QFileInfo::exists(installDir_); }, 120000),
        qPrintable(
            QStringLiteral("left behind: ")
            + QDir(installDir_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
    for (const QString &file : std::as_const(installedFiles_))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY2(!QFileInfo::exists(startMenuLink_), "the Start-menu entry is left");
    QVERIFY2(!RegistryHas(kUninstallKey), "the uninstall entry is left in the registry");
}

std::optional<WinWindow> TestWineE2E::Window(const QString &title)
{
    QByteArray out;
    if (!Wine({inspect_, title}, &out, 60000))
        return std::nullopt;
    return ParseWindow(out);
}

void TestWineE2E::WalkPages(const QString &title, const QList<Page> &pages)
{
    const QString shots = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    int number = 0;
    for (const Page &page : pages) {
        ++number;
        std::optional<WinWindow> w;
        QVERIFY2(WaitFor(
                     [&] {
                         w = Window(title);
                         return w && w->Find(QLatin1String(page.heading));
                     },
                     120000),
                 qPrintable(QStringLiteral("no %1 page (\"%2\")").arg(page.name, page.heading)));
        // The page sets its controls' states after it shows them.
        Settle();
        w = Window(title);
        QVERIFY(w);
        QCOMPARE(w->title, title);
        for (const QString &name : page.controls) {
            const Control *c =
                name.startsWith(u'[') ? w->FindClass(name.mid(1, name.size() - 2)) : w->Find(name);
            QVERIFY2(c, qPrintable(QStringLiteral("the %1 page shows no %2").arg(page.name, name)));
        }
        if (page.check) {
            const QString wrong = page.check(*w);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("%1 page: %2").arg(page.name, wrong)));
        }
        const Control *button = w->Find(QLatin1String(page.press));
        QVERIFY2(button && button->enabled,
                 qPrintable(
                     QStringLiteral("the %1 page has no %2 to click").arg(page.name, page.press)));

        // For the record: what the page shows.
        QStringList seen;
        for (const Control &c : std::as_const(w->controls))
            if (!c.text.trimmed().isEmpty())
                seen << QStringLiteral("%1 \"%2\"")
                            .arg(c.cls, c.text.size() > 60 ? c.text.left(57).replace(u'\n', u' ')
                                                                 + QStringLiteral("...")
                                                           : QString(c.text).replace(u'\n', u' '));
        qInfo("page %d, %s, window \"%s\": %s", number, page.name, qPrintable(w->title),
              qPrintable(seen.join(QStringLiteral("; "))));
        if (!shots.isEmpty())
            Shot().copy(w->rect).save(QDir(shots).filePath(
                QStringLiteral("%1-%2-%3.png")
                    .arg(title.section(u' ', 1).toLower())
                    .arg(number)
                    .arg(QString::fromLatin1(page.name).toLower().replace(u' ', u'-'))));
        QVERIFY(Click(button->rect.center()));
    }
}

void TestWineE2E::installerPages()
{
    QVERIFY(!QFileInfo::exists(installDir_));
    wizard_ = std::make_unique<QProcess>();
    DieWithParent(*wizard_);
    wizard_->setProcessEnvironment(env_);
    wizard_->start(QStringLiteral("wine"), {qEnvironmentVariable("QUILLMERE_WINDOWS_SETUP")});
    QVERIFY(wizard_->waitForStarted(10000));
    const QString title = QStringLiteral("Quillmere Setup");
    WalkPages(title, {{"Welcome",
                       "Welcome to Quillmere Setup",
                       {QStringLiteral("Next >"), QStringLiteral("Cancel")},
                       "Next >"},
                      {"Licence",
                       "License Agreement",
                       {QStringLiteral("< Back"), QStringLiteral("I Agree"),
                        QStringLiteral("Cancel"), QStringLiteral("[RichEdit20W]")},
                       "I Agree",
                       LicenceReadsWell},
                      {"Directory",
                       "Choose Install Location",
                       {QStringLiteral("C:\\Program Files\\Quillmere"), QStringLiteral("Browse..."),
                        QStringLiteral("< Back"), QStringLiteral("Install")},
                       "Install"},
                      {"Install",
                       "Installation Complete",
                       {QStringLiteral("Completed"), QStringLiteral("Show details"),
                        QStringLiteral("[msctls_progress32]")},
                       "Next >"},
                      {"Finish",
                       "Completing Quillmere Setup",
                       {QStringLiteral("Run Quillmere"), QStringLiteral("Finish")},
                       "Finish",
                       RunIsChecked}});
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(wizard_->waitForFinished(60000), "the installer did not end on Finish");
    QCOMPARE(wizard_->exitCode(), 0);
    wizard_.reset();
    for (const QString &file : std::as_const(installedFiles_))
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY2(QFileInfo::exists(startMenuLink_), "no Start-menu entry named Quillmere");
}

void TestWineE2E::finishRunsTheProgram()
{
    // "Run Quillmere" was ticked when Finish was clicked: the program comes up, named Quillmere.
    QVERIFY2(WaitFor([this] { return !ProgramTitle().isEmpty(); }, 120000),
             "Finish with \"Run Quillmere\" did not start the program");
    QCOMPARE(ProgramTitle(), QStringLiteral("Quillmere"));
    QVERIFY2(WaitUntilPainted([this] { return Shot(); }, 120000), "the program did not paint");
    QVERIFY(MoveTo({700, 300}));
    QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(WaitFor([this] { return ProgramTitle().isEmpty(); }, 60000), "Esc did not end it");
}

void TestWineE2E::programCarriesItsVersion()
{
    QByteArray out;
    QVERIFY(Wine({inspect_, QStringLiteral("--version"), kInstalledProgram}, &out));
    QMap<QString, QString> values;
    for (const QByteArray &line : out.split('\n'))
        if (const QStringList f = QString::fromUtf8(line).trimmed().split(u'\t'); f.size() == 2)
            values.insert(f[0], f[1]);
    QCOMPARE(values.value(QStringLiteral("ProductName")), QStringLiteral("Quillmere"));
    QCOMPARE(values.value(QStringLiteral("ProductVersion")), version_);
    QCOMPARE(values.value(QStringLiteral("FileVersion")), version_);
    QCOMPARE(values.value(QStringLiteral("FixedFileVersion")), version_ + QStringLiteral(".0"));
    QVERIFY(values.value(QStringLiteral("FileDescription")).startsWith(QLatin1String("Quillmere")));
    QVERIFY(values.value(QStringLiteral("LegalCopyright"))
                .contains(QLatin1String("The Quillmere developers")));
}

QString TestWineE2E::RegistryValue(const QString &name)
{
    QByteArray out;
    if (!Wine({QStringLiteral("reg"), QStringLiteral("query"), kUninstallKey, QStringLiteral("/v"),
               name, QStringLiteral("/reg:64")},
              &out))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\s+%1\\s+REG_\\w+\\s+(.*)$").arg(name),
                           QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

void TestWineE2E::uninstallKeyDescribesTheProgram()
{
    QCOMPARE(RegistryValue(QStringLiteral("DisplayName")), QStringLiteral("Quillmere"));
    QCOMPARE(RegistryValue(QStringLiteral("DisplayVersion")), version_);
    QCOMPARE(RegistryValue(QStringLiteral("Publisher")),
             QStringLiteral("The Quillmere developers"));
    // Settings, Apps shows this size; it is what the files take, in KB.
    bool ok = false;
    const qint64 estimated = RegistryValue(QStringLiteral("EstimatedSize")).toLongLong(&ok, 0);
    QVERIFY2(ok, "no EstimatedSize");
    qint64 bytes = 0;
    QDirIterator it(installDir_, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    qInfo("EstimatedSize %lld KB, the files %lld KB", estimated, bytes / 1024);
    QVERIFY2(qAbs(estimated - bytes / 1024) <= bytes / 1024 / 20,
             "EstimatedSize is off by over 5 %");
}

bool TestWineE2E::SetDpi(int dpi)
{
    // Read when Wine starts: the running Wine processes end first.
    return Wine({QStringLiteral("reg"), QStringLiteral("add"),
                 QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                 QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                 QStringLiteral("/d"), QString::number(dpi), QStringLiteral("/f")})
           && Run(QStringLiteral("wineserver"), {QStringLiteral("-k")})
           && Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, nullptr, 60000);
}

void TestWineE2E::highDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("144 dpi, 150 %") << 144;
    QTest::newRow("192 dpi, 200 %") << 192;
}

void TestWineE2E::highDpi()
{
    QFETCH(int, dpi);
    const DpiGeometry g(dpi);
    const QRect panel = g.Device(g.panel).adjusted(-g.Slack(), -g.Slack(), 0, 0);
    const auto settled = [&] {
        QImage previous;
        for (int i = 0; i < 50; ++i) {
            const QImage s = Shot();
            if (!previous.isNull() && Differences(previous, s, g.view) == 0)
                return s;
            previous = s;
            QTest::qWait(100);
        }
        return previous;
    };
    const auto near = [&g](QPoint found, QPoint expected) {
        return qAbs(found.x() - expected.x()) <= g.Slack()
               && qAbs(found.y() - expected.y()) <= g.Slack();
    };
    QVERIFY(SetDpi(dpi));
    QVERIFY(MoveTo({640, 300}));
    StartProgram();
    if (QTest::currentTestFailed())
        return;
    const QImage start = settled();
    QCOMPARE(BlackEdge(start), QString());

    // The marker shows, at (1, 1) of the minimap's client area for the start offset.
    const QRect marker = BoundingBox(start, g.client, IsMarkerTint);
    QVERIFY2(near(marker.topLeft(), g.client.topLeft() + g.Device(QPoint(1, 1))),
             qPrintable(QStringLiteral("marker at %1 in the minimap %2")
                            .arg(Describe(marker), Describe(g.client))));
    QVERIFY(qAbs(marker.width() - g.Device(QRect(0, 0, 138, 102)).width()) <= g.Slack());
    qInfo("marker at %s in the minimap's client area %s", qPrintable(Describe(marker)),
          qPrintable(Describe(g.client)));

    // A click in the minimap centres the marker on it and moves the view.
    const QPoint click(140, 86);
    QVERIFY(Click(g.client.topLeft() + g.Device(click)));
    QVERIFY(MoveTo({640, 300}));
    const QImage jumped = settled();
    const QRect moved = BoundingBox(jumped, g.client, IsMarkerTint);
    QVERIFY2(near(moved.topLeft(), g.client.topLeft() + g.Device(click - QPoint(69, 51))),
             qPrintable(QStringLiteral("marker at %1 after the click").arg(Describe(moved))));
    QVERIFY(Differences(start, jumped, g.view, {panel}) > 0);
    qInfo("after a click at %s: marker at %s, centred there would be at %s",
          qPrintable(Describe(QRect(g.client.topLeft() + g.Device(click), QSize(1, 1)))),
          qPrintable(Describe(moved)),
          qPrintable(Describe(QRect(g.client.topLeft() + g.Device(click - QPoint(69, 51)),
                                    g.Device(QRect(0, 0, 138, 102)).size()))));
    if (const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR"); !dir.isEmpty())
        jumped.save(QDir(dir).filePath(QStringLiteral("wine-%1dpi-jump.png").arg(dpi)));

    // Each edge pans on its outermost device pixel line; two pixels in, the pointer rests.
    const struct {
        const char *name;
        QPoint on, off, travel;
    } edges[] = {{"right", {1279, 300}, {1277, 300}, {1, 0}},
                 {"bottom", {400, 799}, {400, 797}, {0, 1}},
                 {"left", {0, 300}, {2, 300}, {-1, 0}},
                 {"top", {640, 0}, {640, 2}, {0, -1}}};
    const int step = qRound(kEdgeStep * g.ratio);
    for (const auto &edge : edges) {
        QVERIFY(MoveTo(edge.off));
        const QImage before = settled();
        QImage after = before;
        // Held longer each time until the view moves: Wine's timer ticks come unevenly.
        for (int holdMs = 100; holdMs <= 1600 && Differences(before, after, g.view, {panel}) == 0;
             holdMs *= 2) {
            QVERIFY(MoveTo(edge.on));
            QTest::qWait(holdMs);
            QVERIFY(MoveTo(edge.off));
            after = settled();
        }
        int steps = 0;
        for (int n = 1; n <= 64 && steps == 0; ++n)
            steps = Shifted(before, after, -edge.travel * step * n, g.view, panel) ? n : 0;
        QVERIFY2(steps > 0, qPrintable(QStringLiteral("the %1 edge did not pan in whole %2-pixel "
                                                      "steps")
                                           .arg(QLatin1String(edge.name))
                                           .arg(step)));
        qInfo("%s edge: %d steps of %d device pixels", edge.name, steps, step);
    }

    QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(app_->waitForFinished(60000), "Esc did not end the program");
    QCOMPARE(app_->exitCode(), 0);
    app_.reset();
}

void TestWineE2E::uninstallerPages()
{
    QVERIFY(SetDpi(96));
    QVERIFY(QFileInfo::exists(installDir_));
    wizard_ = std::make_unique<QProcess>();
    DieWithParent(*wizard_);
    wizard_->setProcessEnvironment(env_);
    wizard_->start(QStringLiteral("wine"),
                   {QStringLiteral("C:\\Program Files\\Quillmere\\uninstall.exe")});
    QVERIFY(wizard_->waitForStarted(10000));
    WalkPages(QStringLiteral("Quillmere Uninstall"),
              {{"Confirm",
                "Uninstall Quillmere",
                {QStringLiteral("C:\\Program Files\\Quillmere\\"), QStringLiteral("Uninstall"),
                 QStringLiteral("Cancel")},
                "Uninstall"},
               {"Uninstall",
                "Uninstallation Complete",
                {QStringLiteral("Completed"), QStringLiteral("Show details")},
                "Next >"},
               {"Finish", "Completing Quillmere Uninstall", {QStringLiteral("Finish")}, "Finish"}});
    if (QTest::currentTestFailed())
        return;
    CheckNothingLeft();
    wizard_.reset();
}

QTEST_GUILESS_MAIN(TestWineE2E)
#include "tst_wine_e2e.moc"
