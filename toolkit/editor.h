#pragma once
// The code editor and its Pascal highlighter.

#include "controls.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

class TSynFreePascalSyn : public QsciLexerPascal {
    Q_OBJECT
public:
    explicit TSynFreePascalSyn(QObject *owner);
    void SetIdentifierColor(TColor c) { setColor(ColorToQColor(c), Identifier); }
    void SetKeywordColor(TColor c) { setColor(ColorToQColor(c), Keyword); }
    void SetSymbolColor(TColor c) { setColor(ColorToQColor(c), Operator); }
    // QScintilla's Pascal lexer has no switch for nested comments; the flag is kept so the
    // layout reads the same, and does not change the colouring.
    bool NestedComments = false;
    // Stored as off in the layout; it does not stop the highlighter from colouring.
    bool Enabled = true;
};

class TSynMemo : public QsciScintilla, public TControl {
    Q_OBJECT
public:
    explicit TSynMemo(QWidget *parent);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void SetCodeFont(const QFont &f);
    void SetHighlighter(TSynFreePascalSyn *h);
    // The gutter: its whole width and the code-folding column inside it.
    void SetGutter(int width, int foldingWidth);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QFont font_;
};
