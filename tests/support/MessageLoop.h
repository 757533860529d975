#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
    // JUCE's own per-platform message pump; the plug-in builds without modal
    // loops, so the tests drive the queue through it directly.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace dalko::test
{
    /** Runs the message loop of the calling (message) thread for about ms
        milliseconds, so that timers and async callbacks fire. */
    inline void runMessageLoopFor (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Runs the message loop until the condition holds or ms have passed;
        false when it never held. Windows and menus open asynchronously, and
        a loaded machine can take far longer than usual to show them. */
    inline bool runMessageLoopUntil (const std::function<bool()>& condition, int ms = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        return true;
    }
}
