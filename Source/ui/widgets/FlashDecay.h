#pragma once

#include <juce_events/juce_events.h>

/** One animation tick of a flash that fades linearly from 1 to 0: lowers the
    level by `step` and stops the owner's timer once it reaches 0. Message thread. */
inline void dkDecayFlash (float& level, float step, juce::Timer& timer)
{
    level -= step;

    if (level <= 0.0f)
    {
        level = 0.0f;
        timer.stopTimer();
    }
}
