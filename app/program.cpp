#include "program.h"

#include "line.h"
#include "unit1.h"

#include <QGuiApplication>

Program::Program()
{
    QGuiApplication::setApplicationName(QStringLiteral("quillmere"));
    // Lets a Wayland compositor match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillmere.Quillmere"));

    // Unit initialisation, in program order: the main form's unit, then the line package.
    Unit1::Initialize();
    TLinePKG::Initialize();

    Application = &app_;
    Application->SetTitle(QStringLiteral("Quillmere"));
    Application->Initialize();
    Application->CreateForm(Form1);
}

Program::~Program()
{
    Unit1::Finalize();
    Application->DestroyForms();
    Application = nullptr;
    Form1 = nullptr;
}

int Program::Run() { return Application->Run(); }
