#pragma once
// When a pointer-polling timer has to tick. Such a tick reads the pointer and the controls'
// geometry; while the pointer rests over the window away from its edges, and nothing has
// moved, the tick provably does nothing, so it may wait for the next pointer event. Where
// every pointer move on the screen is heard (raw motion on X11), a tick that found nothing to
// do waits for the next event wherever the pointer is. Elsewhere a slow safety poll covers
// what the window cannot hear: another window above it, or another program's pointer grab.

#include <QPoint>
#include <QSize>
#include <cstdint>

class TPointerWakeRules {
public:
    // tcWhenWoken: no tick until something the rules hear wakes the timer.
    enum TCadence { tcEveryFrame, tcSafetyPoll, tcWhenWoken };

    // A pointer within this many pixels of a window edge may be on the edge line: event
    // positions are rounded, the pointer query is not.
    static constexpr int kEdgeBand = 2;
    // After a pointer event or a change, ticks come at frame rate this long: the position
    // the event carried may not be where the pointer stopped.
    static constexpr std::int64_t kSettleMs = 250;
    // The safety poll's period (two ticks a second).
    static constexpr int kSafetyPollMs = 500;

    // A pointer event over the window, at a position in the window of that size.
    void PointerAt(QPoint windowPos, QSize windowSize, std::int64_t nowMs);
    // The pointer left the window: nothing more is heard until it is back.
    void PointerLeft(std::int64_t nowMs);
    // Something a tick reads changed: a window or control size, a control's place.
    void Disturbed(std::int64_t nowMs);
    // The window took a new size: its edge lines moved.
    void WindowResized(QSize windowSize, std::int64_t nowMs);
    // From now on every pointer move is heard, wherever the pointer is (PointerMoved). The
    // ticks of the settling time that follows find out whether the pointer already rests on
    // an edge: a tick that pans moves the workspace, which keeps them coming.
    void HearEveryMove(std::int64_t nowMs);
    // The pointer moved, somewhere on the screen; where is for the next tick to ask.
    void PointerMoved(std::int64_t nowMs) { Disturbed(nowMs); }

    TCadence CadenceAt(std::int64_t nowMs) const;
    // Until when the cadence stays at every frame even without a new event.
    std::int64_t SettlesAt() const { return settlesAt_; }

    // The monotonic clock the rules are fed with, in milliseconds.
    static std::int64_t NowMs();

private:
    enum TWhere { twUnknown, twInside, twOutside };
    bool NearEdge() const;
    TWhere where_ = twUnknown;
    QPoint pos_;
    QSize size_;
    std::int64_t settlesAt_ = 0;
    bool hearsEveryMove_ = false;
};
