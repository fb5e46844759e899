#pragma once
// A fresh main window for each test, built the way the program builds it, with the pointer
// placed by the test instead of read from a screen.

#include "editor.h"
#include "line.h"
#include "mouse.h"
#include "program.h"
#include "unit1.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

// A point of a control's client area (inside its frame), in the control's own coordinates.
inline QPoint ClientToOwn(const TControl *c, QPoint p)
{
    const QMargins inset = c->ClientInset();
    return p + QPoint(inset.left(), inset.top());
}
// A point of a control's client area, as a point of its window.
inline QPoint ClientToWindow(const TControl *c, QPoint p)
{
    return c->Widget()->mapTo(c->Widget()->window(), ClientToOwn(c, p));
}

class FormFixture {
public:
    explicit FormFixture(bool show = true)
    {
        Mouse::SetCursorProvider([this] { return pointer; });
        program = std::make_unique<Program>();
        form = Form1;
        if (show) {
            form->ShowAsDesigned();
            if (!QTest::qWaitForWindowExposed(form))
                qWarning("the main window was not exposed");
        }
    }
    ~FormFixture()
    {
        program.reset();
        Mouse::SetCursorProvider({});
    }
    FormFixture(const FormFixture &) = delete;
    FormFixture &operator=(const FormFixture &) = delete;

    // Places the pointer at a point of a control's client area.
    void PointAt(const TControl *c, QPoint p) { pointer = c->ClientOrigin() + p; }
    // A window of another size than the screen's (the platform would keep a full-screen
    // window at the screen's size).
    void SetWindowSize(QSize size)
    {
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(QRect(QPoint(0, 0), size));
    }
    QPoint Offset() const { return {form->pnlWorkspace->Left(), form->pnlWorkspace->Top()}; }
    void SetOffset(QPoint p)
    {
        form->pnlWorkspace->SetLeft(p.x());
        form->pnlWorkspace->SetTop(p.y());
    }

    std::optional<QPoint> pointer = QPoint(600, 300);
    std::unique_ptr<Program> program;
    TForm1 *form = nullptr;
};

// Drives the form the way a user's pointer does: events go through the window, so the
// pointer grab while a button is held and the enter/leave tracking happen as on screen, and
// PointerPosIn reads the same position the events carry.
class PointerDriver {
public:
    explicit PointerDriver(FormFixture &f) : f_(f) {}

    // A point of the workspace's client area, as a point of the window.
    QPoint WorkspaceToWindow(QPoint ws) const { return ClientToWindow(f_.form->pnlWorkspace, ws); }
    void MoveTo(QPoint ws) { MoveToWindow(WorkspaceToWindow(ws)); }
    void MoveToWindow(QPoint windowPos)
    {
        // QTest reads the point (0, 0) as "the window's centre".
        if (windowPos.isNull())
            qFatal("PointerDriver: (0, 0) cannot be sent through QTest");
        f_.pointer = f_.form->mapToGlobal(windowPos);
        QTest::mouseMove(f_.form->windowHandle(), windowPos);
        pos_ = windowPos;
    }
    void Press(Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(f_.form->windowHandle(), b, {}, pos_);
    }
    void Release(Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(f_.form->windowHandle(), b, {}, pos_);
        QCoreApplication::processEvents();
    }
    void Click(Qt::MouseButton b = Qt::LeftButton)
    {
        Press(b);
        Release(b);
    }

private:
    FormFixture &f_;
    QPoint pos_;
};
