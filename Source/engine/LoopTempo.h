#pragma once

#include "engine/PatternScene.h"

/** The tempo at which the whole loop lasts max(bars, 1) × 4 beats; 120 when the
    loop has no length or no sample rate. Any thread; no allocation. */
inline double loopTempoOf (const SharedAudioSource& source, int bars) noexcept
{
    const auto length = source.buffer.getNumSamples();

    if (source.sampleRate <= 0.0 || length < 1)
        return 120.0;

    return (double) juce::jmax (bars, 1) * 4.0 / ((double) length / source.sampleRate) * 60.0;
}
