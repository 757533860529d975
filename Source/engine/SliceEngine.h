#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Slicing helpers; static operations only. */
struct SliceEngine
{
    /** Beats of grid division index (clamped to 0..5). */
    static double beatsForDivision (int index);

    /** One low-frequency score 0..1 per slice start. */
    static juce::Array<float> computeSliceScores (const juce::AudioBuffer<float>& buffer,
                                                  const juce::Array<int>& starts, double sampleRate);
};
