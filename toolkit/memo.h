#pragma once
// Plain text boxes.

#include "control.h"

#include <QPlainTextEdit>
#include <QStringList>

// Plain editable text; keeps every key to itself.
class TMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void SetFont(const QFont &f, TColor color);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    // Qt 6.4 reads the first format of what is pasted or dropped without checking that there
    // is one: a paste from a never-filled Windows clipboard crashed the program.
    void insertFromMimeData(const QMimeData *source) override;
};
