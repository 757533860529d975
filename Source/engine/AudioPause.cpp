/*
 * Counts open pauses in the shared State: going from 0 to 1 suspends the processor, returning to 0
 * resumes it.
 */
#include "engine/AudioPause.h"

#include "compat/HeadlessProcessors.h"

AudioPause::AudioPause (juce::AudioProcessor& processorToPause, State& sharedState)
    : processor (processorToPause), state (sharedState)
{
    if (state.depth++ == 0)
    {
        processor.suspendProcessing (true);
        ++state.begun;
    }
}

AudioPause::~AudioPause()
{
    if (--state.depth == 0)
        processor.suspendProcessing (false);
}
