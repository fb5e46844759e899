#include "label.h"

#include "accessibilityevents.h"

#include <QEvent>
#include <algorithm>

TLabel::TLabel(QWidget *parent) : TGraphicControl(parent) { setFont(DefaultFont()); }

void TLabel::SetCaption(const QString &c)
{
    if (caption_ == c)
        return;
    caption_ = c;
    Relayout();
    update();
    NotifyTextChanged(this, Announces);
    // A reader speaks a status line's change only while it has the focus, which it never has.
    if (Announces && !c.isEmpty())
        Announce(this, c);
}

// The relayout follows from the FontChange event that setFont sends.
void TLabel::SetFont(const QFont &f) { setFont(f); }

void TLabel::changeEvent(QEvent *e)
{
    TGraphicControl::changeEvent(e);
    // Also when Qt sets the font itself (a parent's or the application's font changing), which
    // bypasses SetFont.
    if (e->type() == QEvent::FontChange)
        Relayout();
}

void TLabel::SetFontColor(TColor c)
{
    fontColor_ = c;
    update();
}

void TLabel::SetColor(TColor c)
{
    if (Color() == c)
        return;
    TControl::SetColor(c);
    update();
}

void TLabel::showEvent(QShowEvent *e)
{
    TGraphicControl::showEvent(e);
    // Before the first paint: Qt marks the widget visible before it sends this event.
    SettleSize();
}

void TLabel::Relayout()
{
    lines_.clear();
    for (const QString &line : caption_.split(QStringLiteral("\r\n"))) {
        // Laid out at its first paint: most labels start hidden, and some are never shown.
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        lines_.push_back(text);
    }
    // Sized to the text, unless alignment sets the size.
    if (Align() != alNone)
        return;
    if (isVisible())
        SizeToContent();
    else
        DeferSizeToContent();
}

// The size the label would have been given when its text or font changed: alignment set
// since then starts from it, as it would have.
void TLabel::SizeToContent()
{
    const QFontMetrics fm(font());
    int w = 0;
    for (const QStaticText &line : lines_)
        w = std::max(w, fm.horizontalAdvance(line.text()));
    SetBounds(Left(), Top(), w, fm.height() * int(lines_.size()));
}

void TLabel::Paint()
{
    QPainter &p = *Canvas.Painter();
    if (Color() != clNone)
        p.fillRect(rect(), ColorToQColor(Color()));
    p.setPen(ColorToQColor(fontColor_));
    p.setFont(font());
    const int lineHeight = QFontMetrics(font()).height();
    int y = 0;
    for (const QStaticText &line : lines_) {
        p.drawStaticText(0, y, line);
        y += lineHeight;
    }
}
