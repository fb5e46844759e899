#pragma once
// Plain text boxes.

#include "control.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QStringList>

// Plain editable text; keeps every key to itself but Tab and Shift+Tab, which move the focus.
class TMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void SetFont(const QFont &f, TColor color);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Qt 6.4 reads the first format of what is pasted or dropped without checking that there
    // is one: a paste from a never-filled Windows clipboard crashed the program.
    void insertFromMimeData(const QMimeData *source) override;
};

// A text box's inner parts (its text area, its scroll bars and their holders), which assistive
// technology lists under the box, named for what they show; the box itself reads the text.
void NameInnerParts(QAbstractScrollArea *box, const QString &content);
