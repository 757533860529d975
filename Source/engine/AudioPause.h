#pragma once

#include <juce_core/juce_core.h>

namespace juce { class AudioProcessor; }

/** Keeps the audio thread out of processBlock for its lifetime, so that lists
    it reads can be swapped. Pauses nest: only the outermost one suspends and
    resumes processing, so an operation made of several steps that each pause
    (a preset: the loop, then the scene strings) pauses the audio thread once.

    Only the message thread, or a host thread that holds it, makes pauses
    (HostCallGuard serialises those), so the depth and count need no lock. */
class AudioPause
{
public:
    /** What one processor's pauses share. */
    struct State
    {
        int depth = 0;   ///< pauses open now
        int begun = 0;   ///< outermost pauses so far: each is one suspension
    };

    AudioPause (juce::AudioProcessor& processorToPause, State& sharedState);
    ~AudioPause();

private:
    juce::AudioProcessor& processor;
    State& state;

    JUCE_DECLARE_NON_COPYABLE (AudioPause)
};
