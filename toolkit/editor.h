#pragma once
// The code editor and its Pascal highlighter.

#include "control.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#include <optional>

class TSynFreePascalSyn : public QsciLexerPascal {
    Q_OBJECT
public:
    explicit TSynFreePascalSyn(QObject *owner);
    void SetIdentifierColor(TColor c) { setColor(ColorToQColor(c), Identifier); }
    void SetKeywordColor(TColor c) { setColor(ColorToQColor(c), Keyword); }
    void SetSymbolColor(TColor c) { setColor(ColorToQColor(c), Operator); }
};

// Text and highlighter given to a hidden editor are loaded when the editor is first shown or
// either is asked for: loading them makes Scintilla lay out its styles, which loads the code
// font's faces, and the editor starts hidden.
class TSynMemo : public QsciScintilla, public TControl {
    Q_OBJECT
public:
    explicit TSynMemo(QWidget *parent);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    // The editor's whole text and its highlighter, including those given while hidden and not
    // loaded yet.
    QString text() const;
    QsciLexer *lexer() const;
    void SetCodeFont(const QFont &f);
    void SetHighlighter(TSynFreePascalSyn *h);
    // The gutter: its whole width and the code-folding column inside it.
    void SetGutter(int width, int foldingWidth);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void LoadPendingText() const;
    QFont font_;
    mutable std::optional<QString> pendingText_;
    mutable std::optional<TSynFreePascalSyn *> pendingHighlighter_;
};
