#pragma once

#include <juce_events/juce_events.h>

namespace dalko::test
{
    /** Runs the message loop of the calling (message) thread for about ms milliseconds,
        so that timers and async callbacks fire. */
    inline void runMessageLoopFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
}
