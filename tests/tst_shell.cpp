// The window, its start-up state, Esc, and edge panning.
#include "formfixture.h"

#include <QScreen>

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void startState();
};

void TestShell::startState()
{
    FormFixture f;
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    QCOMPARE(f.form->BorderStyle(), bsNone);
    QCOMPARE(f.form->WindowState(), wsMaximized);
    QCOMPARE(f.form->geometry(), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(BaseView, static_cast<TControl *>(f.form->pnlBase));
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
