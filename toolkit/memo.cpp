#include "memo.h"

#include <QKeyEvent>
#include <QMimeData>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent), TControl(this)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    QPlainTextEdit::keyPressEvent(e);
    e->accept();
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (source && !source->formats().isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
}
