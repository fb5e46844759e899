// Zoom levels: the class picture and labels of each level, the platform sign and the code
// editor at the top level.
#include "unit1.h"

#include "editor.h"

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
// The level, and what it brought into sight: how many of the class's members its labels show
// (keywords and the section heading are not members).
QString LevelSaid(int level)
{
    QString said = QStringLiteral("Zoom level %1 of 3").arg(level + 1);
    const QList<TLabel *> notMembers = {Form1->lblProc,  Form1->lblProc1, Form1->lblProc2,
                                        Form1->lblProc3, Form1->lblFunc,  Form1->lblFunc1,
                                        Form1->lblExpose};
    int members = 0;
    for (TLabel *label : LevelControls[size_t(level)])
        members += label->Visible() && !notMembers.contains(label) ? 1 : 0;
    if (members > 0)
        said += QStringLiteral(". Zoomed class: %1 members").arg(members);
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
