#include "edgepush.h"

void TEdgePush::Reset()
{
    inPush_ = false;
    released_ = false;
    pushed_ = 0;
}

void TEdgePush::SetCanHold(bool can)
{
    canHold_ = can;
    // Hidden or inactive, a push in progress ends: shown again, the edge holds anew.
    if (!can)
        Reset();
}

bool TEdgePush::Blocked(std::uint32_t push, double beyond, bool warp)
{
    if (!canHold_ || warp)
        return true;
    if (!inPush_ || push != push_) {
        Reset();
        inPush_ = true;
        push_ = push;
    }
    if (released_)
        return true;
    // Motion along the edge or back from it is no push; a value the platform cannot mean
    // (not a number) is none either.
    if (beyond > 0)
        pushed_ += beyond;
    released_ = pushed_ >= threshold_;
    return released_;
}

void TEdgePush::Left() { Reset(); }
