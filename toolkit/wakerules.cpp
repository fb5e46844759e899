/*
 * Keeps a settling deadline, the pointer's last known place and whether all moves are heard, and
 * derives from them how soon the next tick is due.
 */
#include "wakerules.h"

#include <QDeadlineTimer>
#include <algorithm>

std::int64_t TPointerWakeRules::NowMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

void TPointerWakeRules::PointerAt(QPoint windowPos, QSize windowSize, std::int64_t nowMs)
{
    where_ = twInside;
    pos_ = windowPos;
    size_ = windowSize;
    Disturbed(nowMs);
}

void TPointerWakeRules::PointerLeft(std::int64_t nowMs)
{
    where_ = twOutside;
    Disturbed(nowMs);
}

void TPointerWakeRules::Disturbed(std::int64_t nowMs)
{
    // The deadline never moves back: an earlier time cannot shorten a settling period already
    // granted.
    settlesAt_ = std::max(settlesAt_, nowMs + kSettleMs);
}

void TPointerWakeRules::WindowResized(QSize windowSize, std::int64_t nowMs)
{
    size_ = windowSize;
    Disturbed(nowMs);
}

bool TPointerWakeRules::NearEdge() const
{
    // In a window 100 pixels wide, x up to 2 or from 97 counts as near.
    return pos_.x() <= kEdgeBand || pos_.y() <= kEdgeBand
           || pos_.x() >= size_.width() - 1 - kEdgeBand
           || pos_.y() >= size_.height() - 1 - kEdgeBand;
}

void TPointerWakeRules::HearEveryMove(std::int64_t nowMs)
{
    hearsEveryMove_ = true;
    Disturbed(nowMs);
}

TPointerWakeRules::TCadence TPointerWakeRules::CadenceAt(std::int64_t nowMs) const
{
    if (nowMs < settlesAt_ || (where_ == twInside && NearEdge()))
        return tcEveryFrame;
    // Reached only once things have settled away from the edges.
    if (hearsEveryMove_)
        return tcWhenWoken;
    return where_ == twUnknown ? tcEveryFrame : tcSafetyPoll;
}
