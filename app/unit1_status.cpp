// Status message: a one-line text at the bottom that blinks during its first second and
// closes after 51 ticks.
#include "unit1.h"

std::uint8_t MessageTicks = 0;
bool MessageBlinkOn = false;
const TColor MessageBlinkColours[2] = {clBtnFace, clSilver};

void TForm1::ShowStatusMessage(const QString &Text)
{
    MessageTicks = 0;
    lblMsg->SetCaption(Text);
    tmrMsg->SetEnabled(true);
}

void TForm1::tmrMsgTimer(TObject *)
{
    if (MessageTicks == MessageCloseTick) {
        MessageTicks = 0;
        lblMsg->SetCaption(QString());
        MessageBlinkOn = false;
        lblMsg->SetColor(Color());
        tmrMsg->SetEnabled(false);
        return;
    }
    ++MessageTicks;
    if (MessageTicks < MessageBlinkTicks) {
        lblMsg->SetColor(MessageBlinkColours[MessageBlinkOn ? 1 : 0]);
        MessageBlinkOn = !MessageBlinkOn;
    }
}
