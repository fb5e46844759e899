#pragma once
// A fresh main window for each test, built the way the program builds it, with the pointer
// placed by the test instead of read from a screen.

#include "unit1.h"
#include "mouse.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

class FormFixture {
public:
    explicit FormFixture(bool show = true)
    {
        Unit1::Initialize();
        TLinePKG::Initialize();
        Mouse::SetCursorProvider([this] { return pointer; });
        app = std::make_unique<TApplication>();
        Application = app.get();
        Application->SetTitle(QStringLiteral("Quillmere"));
        Application->Initialize();
        Application->CreateForm(Form1);
        form = Form1;
        if (show) {
            form->ShowAsDesigned();
            if (!QTest::qWaitForWindowExposed(form))
                qWarning("the main window was not exposed");
        }
    }
    ~FormFixture()
    {
        Unit1::Finalize();
        Application->DestroyForms();
        Application = nullptr;
        Form1 = nullptr;
        Mouse::SetCursorProvider({});
    }
    FormFixture(const FormFixture &) = delete;
    FormFixture &operator=(const FormFixture &) = delete;

    // Places the pointer at a point of a control's client area.
    void PointAt(const TControl *c, QPoint p) { pointer = c->ClientOrigin() + p; }
    QPoint Offset() const { return {form->pnlWorkspace->Left(), form->pnlWorkspace->Top()}; }
    void SetOffset(QPoint p)
    {
        form->pnlWorkspace->SetLeft(p.x());
        form->pnlWorkspace->SetTop(p.y());
    }

    std::optional<QPoint> pointer = QPoint(600, 300);
    std::unique_ptr<TApplication> app;
    TForm1 *form = nullptr;
};
