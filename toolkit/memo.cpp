#include "memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent), TControl(this)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An ordinary memo: Tab and Shift+Tab move the focus on, so the keyboard is never caught
    // here; only the code editor keeps Tab as text.
    setTabChangesFocus(true);
    NameInnerParts(this, QStringLiteral("Text"));
}

void NameInnerParts(QAbstractScrollArea *box, const QString &content)
{
    box->viewport()->setAccessibleName(content);
    for (QScrollBar *bar : {box->horizontalScrollBar(), box->verticalScrollBar()}) {
        const QString name = bar == box->horizontalScrollBar()
                                 ? QStringLiteral("Horizontal scroll bar")
                                 : QStringLiteral("Vertical scroll bar");
        bar->setAccessibleName(name);
        // Qt holds each bar in a container of its own.
        if (bar->parentWidget() && bar->parentWidget() != box)
            bar->parentWidget()->setAccessibleName(name);
    }
}

// The wheel scrolls the box's own text, and stays with it once the text is at an end:
// passed on, it would move the view behind the box.
void TMemo::wheelEvent(QWheelEvent *e)
{
    QPlainTextEdit::wheelEvent(e);
    e->accept();
}

QStringList TMemo::Lines() const { return toPlainText().split(QLatin1Char('\n')); }
void TMemo::SetLines(const QStringList &lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void TMemo::SetFont(const QFont &f, TColor color)
{
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ColorToQColor(color));
    setPalette(pal);
}

void TMemo::keyPressEvent(QKeyEvent *e)
{
    // Ctrl+Tab leaves as well, as it leaves the code editor.
    if (LeaveOnCtrlTab(this, e))
        return;
    QPlainTextEdit::keyPressEvent(e);
    e->accept();
}

void TMemo::focusInEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusInEvent(e);
    DispatchFocus(true);
}

void TMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    DispatchFocus(false);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (source && !source->formats().isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
}
