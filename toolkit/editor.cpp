#include "editor.h"

#include "memo.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QWheelEvent>

TSynFreePascalSyn::TSynFreePascalSyn(QObject *owner) : QsciLexerPascal(owner) {}

TSynMemo::TSynMemo(QWidget *parent) : QsciScintilla(parent), TControl(this)
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUtf8(true);
    setPaper(Qt::white);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    NameInnerParts(this, QStringLiteral("Code"));
}

QStringList TSynMemo::Lines() const { return text().split(QLatin1Char('\n')); }

void TSynMemo::SetLines(const QStringList &lines)
{
    pendingText_ = lines.join(QLatin1Char('\n'));
    if (isVisible())
        LoadPendingText();
}

QString TSynMemo::text() const
{
    LoadPendingText();
    return QsciScintilla::text();
}

void TSynMemo::LoadPendingText() const
{
    // What the editor already holds as far as its users can tell.
    auto *self = const_cast<TSynMemo *>(this);
    if (pendingHighlighter_) {
        TSynFreePascalSyn *h = *pendingHighlighter_;
        pendingHighlighter_.reset();
        self->setLexer(h);
    }
    if (pendingText_) {
        const QString text = *std::move(pendingText_);
        pendingText_.reset();
        self->setText(text);
    }
}

void TSynMemo::showEvent(QShowEvent *e)
{
    LoadPendingText();
    QsciScintilla::showEvent(e);
}

void TSynMemo::SetCodeFont(const QFont &f)
{
    font_ = f;
    // Scintilla sizes its styles in points; a font given in pixels would come out tiny.
    if (font_.pixelSize() > 0)
        font_.setPointSizeF(font_.pixelSize() * 72.0 / logicalDpiY());
    setFont(font_);
    if (auto *l = lexer())
        l->setFont(font_);
}

void TSynMemo::SetHighlighter(TSynFreePascalSyn *h)
{
    if (h) {
        h->setDefaultFont(font_);
        h->setFont(font_);
        QFont bold = font_;
        bold.setBold(true);
        h->setFont(bold, QsciLexerPascal::Keyword);
        h->setPaper(Qt::white);
    }
    pendingHighlighter_ = h;
    if (isVisible())
        LoadPendingText();
}

QsciLexer *TSynMemo::lexer() const
{
    LoadPendingText();
    return QsciScintilla::lexer();
}

void TSynMemo::SetGutter(int width, int foldingWidth)
{
    // Margin 0 would show line numbers; the gutter here is the folding column alone.
    setMarginWidth(0, 0);
    setMarginWidth(1, std::max(0, width - foldingWidth));
    setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    setMarginWidth(2, foldingWidth);
}

// The code keeps the wheel, as the description box does (TMemo::wheelEvent).
void TSynMemo::wheelEvent(QWheelEvent *e)
{
    QsciScintilla::wheelEvent(e);
    e->accept();
}

void TSynMemo::keyPressEvent(QKeyEvent *e)
{
    // Tab is text here; Ctrl+Tab leaves.
    if (LeaveOnCtrlTab(this, e))
        return;
    QsciScintilla::keyPressEvent(e);
    // Keys stay with the editor, Esc included.
    e->accept();
}
