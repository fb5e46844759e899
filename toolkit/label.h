#pragma once
// Caption text.

#include "graphiccontrol.h"

#include <QStaticText>
#include <vector>

// Caption text in its font; sizes itself to the text unless aligned. Transparent until it
// is given a colour.
class TLabel : public TGraphicControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    void SetFont(const QFont &f);
    void SetFontColor(TColor c);
    void SetColor(TColor c) override;
    // A status line: assistive technology announces each new caption.
    bool Announces = false;

protected:
    void Paint() override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void SizeToContent() override;

private:
    // Lays the caption out once per change, not on every paint: labels repaint whenever the
    // workspace moves under them. A label that is not on screen waits until it is shown (or its
    // size is asked for): most start hidden, and measuring their text loads fonts that the
    // first frame does not show.
    void Relayout();
    QString caption_;
    std::vector<QStaticText> lines_;
    TColor fontColor_ = clBlack;
};
