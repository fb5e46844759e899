// Zoom levels: the class picture and labels of each level, the platform sign and the code
// editor at the top level.
#include "unit1.h"

#include "editor.h"

#include <algorithm>
#include <utility>
#include <vector>

void TForm1::FillClassPictures() { ClassPictures = {imgClassSmall, imgClassMed, imgClassLarge}; }

void TForm1::SetLevelControls(int Level, const QList<TLabel *> &Labels)
{
    LevelControls[Level] = Labels;
}

void TForm1::FillLevelControls()
{
    SetLevelControls(1, {lblMed1, lblMed2, lblMed3, lblMed4, lblMed5, lblMed6});
    SetLevelControls(2, {lblWin32, lblMac, lblScanner, lblOptions, lblExpose, lblMethod1,
                         lblMethod2, lblMethod3, lblMethod4, lblMethod5, lblProc, lblProc1,
                         lblProc2, lblProc3, lblFunc, lblFunc1});
}

void TForm1::ApplyZoomLevel(int Level)
{
    for (int i = 0; i <= 2; ++i) {
        ClassPictures[i]->SetVisible(i == Level);
        for (TLabel *label : LevelControls[i])
            label->SetVisible(i == Level);
    }
    if (Level == 2) {
        imgWin32->SetVisible(!ShowMacVariant);
        lblWin32->SetVisible(!ShowMacVariant);
        imgMac->SetVisible(ShowMacVariant);
        lblMac->SetVisible(ShowMacVariant);
    } else {
        imgWin32->Hide();
        lblWin32->Hide();
        imgMac->Hide();
        lblMac->Hide();
    }
    UpdateCodeWindow();
}

void TForm1::UpdateCodeWindow()
{
    if (ZoomLevel != 2)
        mmoCodeWindow->Hide();
    else
        mmoCodeWindow->SetVisible(CodeWindowWanted);
}

namespace {
// The level, and what it brought into sight, as a sighted user sees it at a glance: the class has
// no name on screen, so its members are said, counted and the first three read as the rows show
// them from the top (keywords and the section heading are not members); at the top level also
// the platform sign and what a press on "Reset;" does.
QString LevelSaid(int level)
{
    QString said = QStringLiteral("Zoom level %1 of 3").arg(level + 1);
    const QList<TLabel *> notMembers = {Form1->lblProc,  Form1->lblProc1, Form1->lblProc2,
                                        Form1->lblProc3, Form1->lblFunc,  Form1->lblFunc1,
                                        Form1->lblExpose};
    std::vector<TLabel *> members;
    for (TLabel *label : LevelControls[size_t(level)])
        if (label->Visible() && !notMembers.contains(label))
            members.push_back(label);
    std::sort(members.begin(), members.end(), [](const TLabel *a, const TLabel *b) {
        return std::make_pair(a->Top(), a->Left()) < std::make_pair(b->Top(), b->Left());
    });
    if (!members.empty()) {
        constexpr size_t kRead = 3;
        QStringList first;
        for (size_t i = 0; i < std::min(kRead, members.size()); ++i)
            first << members[i]->Caption().trimmed();
        said += QStringLiteral(". Class with %1 members: %2")
                    .arg(members.size())
                    .arg(first.join(QStringLiteral(", ")));
        if (members.size() > kRead)
            said += QStringLiteral(" and %1 more").arg(members.size() - kRead);
    }
    if (level == 2) {
        TImage *sign = ShowMacVariant ? Form1->imgMac : Form1->imgWin32;
        said += QStringLiteral(". %1. Reset; %2 the code editor")
                    .arg(sign->accessibleName(),
                         CodeWindowWanted ? QStringLiteral("closes") : QStringLiteral("opens"));
    }
    return said;
}
} // namespace

void TForm1::Button1Click(TObject *)
{
    if (ZoomLevel != 2) {
        ++ZoomLevel;
        ApplyZoomLevel(ZoomLevel);
        Announce(Button1, LevelSaid(ZoomLevel));
    }
}

void TForm1::Button2Click(TObject *)
{
    if (ZoomLevel != 0) {
        --ZoomLevel;
        ApplyZoomLevel(ZoomLevel);
        Announce(Button2, LevelSaid(ZoomLevel));
    }
}

void TForm1::imgWin32Click(TObject *)
{
    ShowMacVariant = true;
    ApplyZoomLevel(ZoomLevel);
    Announce(imgMac, QStringLiteral("Mac variant: DoLaunchProgram;"));
}

void TForm1::imgMacClick(TObject *)
{
    ShowMacVariant = false;
    ApplyZoomLevel(ZoomLevel);
    Announce(imgWin32, QStringLiteral("Win32 variant: DoShellExecute;"));
}

void TForm1::lblMethod5Click(TObject *)
{
    CodeWindowWanted = !CodeWindowWanted;
    const bool wasVisible = mmoCodeWindow->Visible();
    UpdateCodeWindow();
    if (mmoCodeWindow->Visible() != wasVisible)
        Announce(lblMethod5, wasVisible ? QStringLiteral("Code editor closed")
                                        : QStringLiteral("Code editor opened"));
}
