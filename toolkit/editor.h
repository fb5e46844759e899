#pragma once
// The code editor and its Pascal highlighter.

#include "control.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

class TSynFreePascalSyn : public QsciLexerPascal {
    Q_OBJECT
public:
    explicit TSynFreePascalSyn(QObject *owner);
    void SetIdentifierColor(TColor c) { setColor(ColorToQColor(c), Identifier); }
    void SetKeywordColor(TColor c) { setColor(ColorToQColor(c), Keyword); }
    void SetSymbolColor(TColor c) { setColor(ColorToQColor(c), Operator); }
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
