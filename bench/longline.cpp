// Typing into one very long line of the two text boxes: the code editor (QScintilla) and the
// class description (QPlainTextEdit), each inside the real main window. For each box it puts
// one line of --chars characters in, places the caret at its end and types --keys characters,
// each key processed to completion with the repaint it causes. Prints key=value lines:
//   editor_ms_per_key=..  comments_ms_per_key=..
#include "editor.h"
#include "program.h"
#include "unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Sends one typed character the way the platform delivers a key, and lets the box repaint.
void Type(QWidget *target, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// Milliseconds per typed key at the end of a line of `chars` characters.
double MsPerKey(QWidget *box, QWidget *focus, const std::function<void(const QString &)> &setLine,
                int chars, int keys)
{
    // Words of varied length, as code or prose has them: no two stretches of the line alike.
    QString line;
    for (unsigned n = 1; line.size() < chars; ++n)
        line += QString::number(n * 2654435761U, 36) + QLatin1Char(' ');
    line.truncate(chars);
    setLine(line);
    box->show();
    focus->setFocus();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < keys; ++i)
        Type(focus, QLatin1Char('a' + i % 26));
    return double(t.nsecsElapsed()) / 1e6 / keys;
}

} // namespace

int main(int argc, char *argv[])
{
    int chars = 20000;
    int keys = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--chars") == 0)
            chars = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--keys") == 0)
            keys = std::atoi(argv[i + 1]);
    }
    QApplication qtApp(argc, argv);
    const Program program;
    Form1->ShowAsDesigned();
    // Both boxes in view: the editor's place lies far to the right of the start view.
    Form1->pnlWorkspace->SetBounds(-1600, -10, Form1->pnlWorkspace->Width(),
                                   Form1->pnlWorkspace->Height());
    Form1->mmoCodeWindow->SetBounds(600, 80, 224, 160);

    TSynMemo *editor = Form1->mmoCodeWindow;
    const double e = MsPerKey(
        editor, editor->viewport(),
        [editor](const QString &s) {
            editor->setText(s);
            editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        },
        chars, keys);
    TMemo *comments = Form1->mmoComments;
    const double c = MsPerKey(
        comments, comments,
        [comments](const QString &s) {
            comments->setPlainText(s);
            comments->moveCursor(QTextCursor::End);
        },
        chars, keys);
    std::printf("chars=%d\nkeys=%d\neditor_ms_per_key=%.2f\ncomments_ms_per_key=%.2f\n", chars,
                keys, e, c);
    return 0;
}
